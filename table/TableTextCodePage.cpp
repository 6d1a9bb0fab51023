/*
 * Converts text between Windows-1252 bytes and UTF-8 by table and bit arithmetic alone, with no
 * system call. All reading of UTF-8 goes through DecodeLetter, where a length of 0 marks a bad
 * sequence and must be tested before moving on. Both conversions stop at the first letter they
 * cannot carry over and return false, leaving the output partly filled. Windows1252CodePage hands
 * them out in one shared constant whose short-name function gives "" for every path.
 */
#include "table/TableTextCodePage.h"

#include <cstdint>
#include <cstdio>

namespace {

// Lies above 0x10FFFF, the highest value DecodeLetter accepts, so it can never be mistaken for a
// decoded letter.
constexpr uint32_t NoLetter = 0xFFFFFFFF;

// Windows-1252 from 0x80 to 0x9F; the five holes stand for no letter.
const uint32_t High1252[32] = {
    0x20AC, NoLetter, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, NoLetter, 0x017D, NoLetter, NoLetter, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, NoLetter, 0x017E, 0x0178,
};

uint32_t LetterOf1252(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return High1252[byte - 0x80];
    return byte;
}

// The byte for a letter; -1 when Windows-1252 has none.
int ByteOf1252(uint32_t letter)
{
    if (letter < 0x80 || (letter >= 0xA0 && letter <= 0xFF))
        return int(letter);
    // Only the 32 bytes from 0x80 need a search: 0x20AC is found at index 0 and gives 0x80.
    // NoLetter must not be passed in, since it would match the hole at index 1 and give 0x81.
    for (int i = 0; i < 32; ++i) {
        if (High1252[i] == letter)
            return 0x80 + i;
    }
    return -1;
}

void AppendUtf8(uint32_t letter, std::string& out)
{
    if (letter < 0x80) {
        out += char(letter);
    } else if (letter < 0x800) {
        // Six bits go into each following byte: 0x416 gives 0xC0 | 0x10 = 0xD0, then 0x80 | 0x16 =
        // 0x96.
        out += char(0xC0 | (letter >> 6));
        out += char(0x80 | (letter & 0x3F));
    } else if (letter < 0x10000) {
        out += char(0xE0 | (letter >> 12));
        out += char(0x80 | ((letter >> 6) & 0x3F));
        out += char(0x80 | (letter & 0x3F));
    } else {
        out += char(0xF0 | (letter >> 18));
        out += char(0x80 | ((letter >> 12) & 0x3F));
        out += char(0x80 | ((letter >> 6) & 0x3F));
        out += char(0x80 | (letter & 0x3F));
    }
}

// The letter at `at` and its length; length 0 when no valid letter starts there.
uint32_t DecodeLetter(const std::string& text, size_t at, size_t& length)
{
    length = 0;
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    size_t count = 0;
    uint32_t letter = 0;
    uint32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        // least is the smallest value that needs this many bytes. The bytes C0 80 decode to 0,
        // which is below 0x80, and are refused below as an overlong form.
        count = 2, letter = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 3, letter = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 4, letter = lead & 0x07, least = 0x10000;
    } else {
        return NoLetter;
    }
    // Checked before the loop, so that a sequence cut off by the end of the text is never read
    // past it.
    if (at + count > text.size())
        return NoLetter;
    for (size_t i = 1; i < count; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return NoLetter;
        letter = letter << 6 | (next & 0x3F);
    }
    if (letter < least || letter > 0x10FFFF || (letter >= 0xD800 && letter <= 0xDFFF))
        return NoLetter;
    length = count;
    return letter;
}

bool AnsiToUtf8(const std::string& ansi, std::string& utf8)
{
    // Cleared before ansi is read, so the two arguments must not be the same string.
    utf8.clear();
    for (char c : ansi) {
        const uint32_t letter = LetterOf1252(static_cast<unsigned char>(c));
        if (letter == NoLetter)
            return false;
        AppendUtf8(letter, utf8);
    }
    return true;
}

bool Utf8ToAnsi(const std::string& utf8, std::string& ansi, std::string& missing)
{
    ansi.clear();
    for (size_t at = 0; at < utf8.size();) {
        size_t length = 0;
        const uint32_t letter = DecodeLetter(utf8, at, length);
        const int byte = letter == NoLetter ? -1 : ByteOf1252(letter);
        if (byte < 0) {
            // A bad sequence has length 0, so its first byte alone is reported.
            missing = utf8.substr(at, length ? length : 1);
            return false;
        }
        ansi += char(byte);
        at += length;
    }
    return true;
}

}  // namespace

const TextCodePage& Windows1252CodePage()
{
    static const TextCodePage codePage{AnsiToUtf8, Utf8ToAnsi, [](const std::string&) { return std::string(); },
                                       "Windows-1252"};
    return codePage;
}

bool IsValidUtf8(const std::string& text)
{
    for (size_t at = 0; at < text.size();) {
        size_t length = 0;
        DecodeLetter(text, at, length);
        // Stopping here also keeps the loop from standing still, as at would not advance by a
        // length of 0.
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

size_t Utf8LetterLength(const std::string& text, size_t at)
{
    size_t length = 0;
    DecodeLetter(text, at, length);
    return length ? length : 1;
}

std::string CodePointName(const std::string& letter)
{
    if (letter.empty())
        return "";
    size_t length = 0;
    const uint32_t code = DecodeLetter(letter, 0, length);
    char name[16];
    if (length == 0)
        std::snprintf(name, sizeof name, "byte 0x%02X", unsigned(static_cast<unsigned char>(letter[0])));
    else
        std::snprintf(name, sizeof name, "U+%04X", unsigned(code));
    return name;
}
