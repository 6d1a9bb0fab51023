// A settings file's text in the form Windows' own settings files take:
// "[Section]" lines, "Name=value" lines, ";" or "#" comments. Pure text
// work, no Win32: read a value, set one. Setting keeps every other line
// as it was (comments, blank lines, unknown sections and names, a byte
// order mark, the line ends), so that what a user or a later version wrote
// is never lost.
#pragma once

#include <string>
#include <vector>

// The value of Name in [Section], spaces around it trimmed; names and
// sections compare without case. False when there is none (the first of
// two lines of the same name counts).
bool IniValue(const std::string& text, const std::string& section, const std::string& name, std::string& value);

// The text with Name in [Section] set to value: its first line rewritten
// in place, else a line added at the end of the section, else the section
// added at the end of the text. New lines take the text's line end (CRLF
// for an empty text).
std::string WithIniValue(const std::string& text, const std::string& section, const std::string& name,
                         const std::string& value);

// One line of a section that is neither blank nor a comment: its number in
// the file (from 1) and, when it reads "Name=value", both, trimmed.
struct IniLine {
    int Number = 0;
    bool HasValue = false;
    std::string Name, Value, Text;
};
// The lines of [Section] (the first of that name), in their order.
std::vector<IniLine> IniSectionLines(const std::string& text, const std::string& section);

// The text with one more "Name=value" line at the end of [Section] (the
// section added when there is none), every other line kept.
std::string WithIniLineAdded(const std::string& text, const std::string& section, const std::string& name,
                             const std::string& value);
// The text without the lines "Name=value" of [Section] whose value is this
// one (without case), every other line kept.
std::string WithoutIniLine(const std::string& text, const std::string& section, const std::string& name,
                           const std::string& value);
