// A settings file's text in the form Windows' own settings files take:
// "[Section]" lines, "Name=value" lines, ";" or "#" comments. Pure text
// work, no Win32: read a value, set one. Setting keeps every other line
// as it was (comments, blank lines, unknown sections and names, a byte
// order mark, the line ends), so that what a user or a later version wrote
// is never lost.
#pragma once

#include <string>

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
