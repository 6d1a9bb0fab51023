#include "app/CommandLine.h"

#include <cctype>
#include <string>

namespace {

bool IsNormalSwitch(const std::string& word)
{
    std::string lower;
    for (char c : word)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    return lower == "--normal" || lower == "/normal";
}

} // namespace

bool HasNormalSwitch(const char* commandLine)
{
    if (!commandLine)
        return false;
    std::string word;
    bool quoted = false;
    for (const char* p = commandLine;; ++p) {
        const char c = *p;
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\0' || (!quoted && (c == ' ' || c == '\t'))) {
            if (IsNormalSwitch(word))
                return true;
            word.clear();
            if (c == '\0')
                return false;
        } else {
            word += c;
        }
    }
}
