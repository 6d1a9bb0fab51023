/*
 * Keeps the owner tree in step with object lifetimes: construction enters the owner's list,
 * destruction leaves it.
 */
#include "platform/TComponent.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) : owner_(owner)
{
    if (owner_)
        owner_->components_.push_back(this);
}

TComponent::~TComponent()
{
    FreeComponents();
    if (owner_)
        owner_->Remove(this);
}

void TComponent::Free()
{
    // Must precede delete: inside a destructor, virtual calls no longer reach the derived class.
    BeforeDestruction();
    delete this;
}

void TComponent::FreeComponents()
{
    while (!components_.empty())
        components_.back()->Free();  // removes itself from the list
}

void TComponent::Remove(TComponent* component)
{
    components_.erase(std::remove(components_.begin(), components_.end(), component), components_.end());
}
