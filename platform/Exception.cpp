/*
 * Converts decimal text to an int through strtol and raises EConvertError, quoting the text, when
 * it is not wholly a number within int's range.
 */
#include "platform/Exception.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

int StrToInt(const std::string& text)
{
    const std::string complaint = "'" + text + "' is not a valid integer value";
    if (text.empty() || text.front() == ' ' || text.back() == ' ')
        throw EConvertError(complaint);
    char* end = nullptr;
    // strtol reports overflow through errno and does not clear it on success, so an older error
    // would otherwise count against this text.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        throw EConvertError(complaint);
    return static_cast<int>(value);
}
