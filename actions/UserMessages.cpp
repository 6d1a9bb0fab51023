/*
 * Passes warnings and questions to callbacks once CanShow agrees; Warn and Ask must be set with
 * it.
 */
#include "actions/UserMessages.h"

UserMessages ActionMessages;

namespace {
bool CanTellUser()
{
    return ActionMessages.CanShow && ActionMessages.CanShow();
}
}  // namespace

void WarnUser(const std::string& text)
{
    if (CanTellUser())
        ActionMessages.Warn(text);
}

bool AskUser(const std::string& question)
{
    return CanTellUser() && ActionMessages.Ask(question);
}
