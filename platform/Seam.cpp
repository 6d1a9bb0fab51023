/*
 * Keeps the list of living seams, which RestoreAllSeams walks.
 */
#include "platform/Seam.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<SeamBase*>& AllSeams()
{
    // Built on first use, because seams in other files may be constructed before this file's own
    // statics.
    static std::vector<SeamBase*> seams;
    return seams;
}

}  // namespace

SeamBase::SeamBase()
{
    AllSeams().push_back(this);
}

SeamBase::~SeamBase()
{
    auto& seams = AllSeams();
    seams.erase(std::remove(seams.begin(), seams.end(), this), seams.end());
}

void RestoreAllSeams()
{
    for (SeamBase* seam : AllSeams())
        seam->Restore();
}
