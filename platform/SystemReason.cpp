/*
 * Turns an error code into one line of text, or into its number when the system has no words for
 * it.
 */
#include "platform/SystemReason.h"

#include "platform/FilePaths.h"

std::string SystemReasonText(DWORD error)
{
    wchar_t buffer[512] = {};
    // No arguments are passed, so placeholders such as %1 must be left as they stand.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        buffer, sizeof buffer / sizeof buffer[0], nullptr);
    std::string reason = Utf8Path(std::wstring(buffer, length));
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    if (reason.empty())
        reason = "System error " + std::to_string(error) + ".";
    return reason;
}
