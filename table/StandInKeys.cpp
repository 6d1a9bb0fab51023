/*
 * Looks the lowercased word up in a fixed list of key names first and reads it as a number only
 * when no name matches, so 0 is left to mean "no such key".
 */
#include "table/StandInKeys.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

struct NamedKey {
    const char* Name;
    unsigned VirtualKey;
};

const NamedKey StandInNames[] = {
    {"apps", 0x5D},  {"lwin", 0x5B},   {"rwin", 0x5C},  {"rctrl", 0xA3},
    {"ralt", 0xA5},  {"scroll", 0x91}, {"pause", 0x13}, {"capslock", 0x14},
};

std::string Lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

unsigned VirtualKeyNumber(const std::string& text)
{
    // The digit test keeps out signs and leading blanks, which strtoul would accept: "-1" and "
    // 93" both give 0.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
        return 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (*end != '\0' || value < 1 || value > 254)
        return 0;
    return unsigned(value);
}

}  // namespace

unsigned StandInKeyFromText(const std::string& text)
{
    const std::string name = Lowered(text);
    for (const NamedKey& key : StandInNames)
        if (name == key.Name)
            return key.VirtualKey;
    return VirtualKeyNumber(text);
}
