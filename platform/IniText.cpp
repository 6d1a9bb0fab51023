/*
 * Reads and edits INI text held in one string, scanning it anew at each call; an edit returns a
 * changed copy. LinesOf turns the text into offsets and the edits cut and join at those offsets,
 * so comments, blank lines and unrelated entries keep their exact bytes. Find serves the lookup of
 * one value and the insertions, while ForEachLineOfSection serves the listing and the removal.
 * Both use just the first section of a given name, and names match without regard to case.
 */
#include "platform/IniText.h"

#include <cctype>
#include <vector>

namespace {

// Offsets into the whole text. For "a=1\r\nb" the first line has Start 0, End 3 and Next 5, and
// the second has 5, 6 and 6, as no line end follows it.
struct Line {
    size_t Start;  // of its text
    size_t End;    // of its text, before the line end
    size_t Next;   // of the next line
};

std::vector<Line> LinesOf(const std::string& text)
{
    std::vector<Line> lines;
    // A UTF-8 byte order mark is skipped, or the first line would not be recognised as a heading.
    // It stays in the text, since the offsets count from the true beginning.
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos)
            end = text.size();
        // The carriage return belongs to the line end, not to the text, so both "\r\n" and "\n"
        // files give the same line texts.
        if (end > start && text[end - 1] == '\r')
            --end;
        lines.push_back({start, end, next});
        start = next;
    }
    return lines;
}

std::string Trimmed(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    // The cast is needed because isspace is undefined for negative values, which bytes above 127
    // are where char is signed.
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

bool SameWord(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// "[Name]" gives Name; any other line gives false.
bool SectionHeading(const std::string& line, std::string& section)
{
    const std::string trimmed = Trimmed(line);
    // The closing bracket must be the last character, so "[A] x" is no heading. "[]" is one, with
    // an empty name.
    if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']')
        return false;
    section = Trimmed(trimmed.substr(1, trimmed.size() - 2));
    return true;
}

bool IsComment(const std::string& trimmed)
{
    return !trimmed.empty() && (trimmed[0] == ';' || trimmed[0] == '#');
}

// "Name=value" gives both, trimmed; comments and lines without "=" give false.
bool NameAndValue(const std::string& line, std::string& name, std::string& value)
{
    const std::string trimmed = Trimmed(line);
    const size_t equals = trimmed.find('=');
    // A line such as "=5" has no name and is refused. The name and value passed in stay untouched
    // when the result is false.
    if (IsComment(trimmed) || equals == std::string::npos || equals == 0)
        return false;
    name = Trimmed(trimmed.substr(0, equals));
    // The first "=" separates, so later ones belong to the value: "a = b=c" gives "a" and "b=c".
    value = Trimmed(trimmed.substr(equals + 1));
    return true;
}

// Where the name's line lies, and where a new line of the section would go.
struct Place {
    bool SectionFound = false;
    bool NameFound = false;
    Line NameLine{0, 0, 0};
    size_t SectionEnd = 0;  // after the section's last line that is not blank
    std::string Value;
};

// Finds the value and the insertion point in one pass. In "[A]\r\nx=1\r\n\r\n[B]" section A gets
// SectionEnd 10, after "x=1" and its line end, so a new line goes before the blank one that sets
// off [B].
Place Find(const std::string& text, const std::string& section, const std::string& name)
{
    Place place;
    bool inSection = false;
    for (const Line& line : LinesOf(text)) {
        const std::string content = text.substr(line.Start, line.End - line.Start);
        std::string heading;
        if (SectionHeading(content, heading)) {
            // Once SectionFound is set, a later heading of the same name no longer opens the
            // section, so its entries are neither read nor counted for SectionEnd.
            inSection = SameWord(heading, section) && !place.SectionFound;
            if (inSection) {
                place.SectionFound = true;
                // Starting right after the heading gives a section without entries an insertion
                // point too.
                place.SectionEnd = line.Next;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!Trimmed(content).empty())
            place.SectionEnd = line.Next;
        std::string lineName;
        std::string value;
        // The first line of that name wins, yet the loop goes on, because SectionEnd must still
        // reach the section's last line.
        if (!place.NameFound && NameAndValue(content, lineName, value) && SameWord(lineName, name)) {
            place.NameFound = true;
            place.NameLine = line;
            place.Value = value;
        }
    }
    return place;
}

std::string LineEndOf(const std::string& text)
{
    // The first line end decides for the whole text, so that added lines match the file. A text
    // without one gets "\r\n".
    const size_t newline = text.find('\n');
    if (newline == std::string::npos)
        return "\r\n";
    return newline > 0 && text[newline - 1] == '\r' ? "\r\n" : "\n";
}

}  // namespace

bool IniValue(const std::string& text, const std::string& section, const std::string& name, std::string& value)
{
    const Place place = Find(text, section, name);
    // The caller's value is left alone when the name is missing, so it can hold a default
    // beforehand.
    if (place.NameFound)
        value = place.Value;
    return place.NameFound;
}

namespace {

// The text with a new line at the end of the section that `place` found,
// or with the section and the line at the end of the text.
std::string WithLineAtSectionEnd(const std::string& text, const Place& place, const std::string& section,
                                 const std::string& line)
{
    const std::string end = LineEndOf(text);
    if (place.SectionFound) {
        std::string before = text.substr(0, place.SectionEnd);
        // A last line without its line end gets one first.
        if (!before.empty() && before.back() != '\n')
            before += end;
        return before + line + end + text.substr(place.SectionEnd);
    }
    std::string result = text;
    // Without this the new heading would be joined to an unfinished last line and not be
    // recognised.
    if (!result.empty() && result.back() != '\n')
        result += end;
    return result + "[" + section + "]" + end + line + end;
}

}  // namespace

std::string WithIniValue(const std::string& text, const std::string& section, const std::string& name,
                         const std::string& value)
{
    const Place place = Find(text, section, name);
    const std::string line = name + "=" + value;
    // Only the span from Start to End is replaced, so the line keeps its own line end. Its
    // indentation and the blanks around "=" go, and the name takes the caller's spelling.
    if (place.NameFound)
        return text.substr(0, place.NameLine.Start) + line + text.substr(place.NameLine.End);
    return WithLineAtSectionEnd(text, place, section, line);
}

namespace {

// Calls visit(line, its text, its number from 1) for each line of [Section]
// (the first section of that name) but its heading.
template <typename Visit>
void ForEachLineOfSection(const std::string& text, const std::string& section, const Visit& visit)
{
    bool inSection = false, seen = false;
    int number = 0;
    for (const Line& line : LinesOf(text)) {
        // Lines outside the section are counted as well, so the number is the line's place in the
        // whole text.
        ++number;
        const std::string content = text.substr(line.Start, line.End - line.Start);
        std::string heading;
        if (SectionHeading(content, heading)) {
            inSection = SameWord(heading, section) && !seen;
            // seen stays set after the section ends, which keeps a second section of the same name
            // from being visited.
            seen = seen || inSection;
        } else if (inSection) {
            visit(line, content, number);
        }
    }
}

}  // namespace

std::vector<IniLine> IniSectionLines(const std::string& text, const std::string& section)
{
    std::vector<IniLine> lines;
    ForEachLineOfSection(text, section, [&](const Line&, const std::string& content, int number) {
        const std::string trimmed = Trimmed(content);
        if (trimmed.empty() || IsComment(trimmed))
            return;
        IniLine entry;
        entry.Number = number;
        entry.Text = trimmed;
        // A line without "=" is still listed: HasValue is false, Name and Value keep their initial
        // state, and Text holds the line.
        entry.HasValue = NameAndValue(content, entry.Name, entry.Value);
        lines.push_back(entry);
    });
    return lines;
}

std::string WithIniLineAdded(const std::string& text, const std::string& section, const std::string& name,
                             const std::string& value)
{
    // The line is added even if the name already exists, so a name can occur several times with
    // different values. From Find only the section's place is used here.
    return WithLineAtSectionEnd(text, Find(text, section, name), section, name + "=" + value);
}

std::string WithoutIniLine(const std::string& text, const std::string& section, const std::string& name,
                           const std::string& value)
{
    std::string result;
    // kept marks the start of the text not yet copied. Removing "a=1" from "[A]\na=1\nb=2\n"
    // copies bytes 0 to 3, moves kept to 8, and the final step adds "b=2\n".
    size_t kept = 0;
    ForEachLineOfSection(text, section, [&](const Line& line, const std::string& content, int) {
        std::string lineName, lineValue;
        // Name and value must both match, the value without regard to case too. Each matching line
        // goes, not just the first; with no match the text comes back unchanged.
        if (NameAndValue(content, lineName, lineValue) && SameWord(lineName, name) && SameWord(lineValue, value)) {
            result += text.substr(kept, line.Start - kept);
            // Going on from Next takes the line end away with the line, so no blank line is left
            // behind.
            kept = line.Next;
        }
    });
    return result + text.substr(kept);
}
