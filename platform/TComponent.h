// Base of every component: an owner that frees what it owns, a tag, and a
// hook that runs while the object is still whole, just before it goes.
#pragma once

#include <vector>

class TObject {
public:
    virtual ~TObject() = default;
};

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::vector<TComponent*>& Components() const { return components_; }

    // Runs BeforeDestruction on the whole object, then deletes it; owned
    // components go the same way, the last created first.
    void Free();

    int Tag = 0;

protected:
    virtual void BeforeDestruction() {}
    void FreeComponents();

private:
    void Remove(TComponent* component);

    TComponent* owner_;
    std::vector<TComponent*> components_;
};
