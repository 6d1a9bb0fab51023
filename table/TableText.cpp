/*
 * Writes a hotkey table as readable lines, one per used slot, and reads such lines back into a
 * table. Writing walks the slots and joins five columns, plus a sixth when reserved fields are not
 * zero. Reading settles the file's encoding, demands the format line, then passes each remaining
 * line that is neither blank nor a comment through LineSplitter, which parts and unquotes the
 * fields, and LineParser, which checks them and stores the slot. SeenKeys lives across the lines
 * to catch repeats. A rejected line adds an error and does not change the table.
 */
#include "table/TableText.h"

#include "table/TableTextCodePage.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

const char* const TableTextFormatLine = "# HotkeyTable text, format 1";

namespace {

const char* const EncodingLine = "# UTF-8 text; the table keeps its texts in the ANSI code page";
const char* const ByteOrderMark = "\xEF\xBB\xBF";
const char* const ColumnsLine = "# slot     key                       action                    parameter  state";
const char* const FnPrefix = "Fn+";
const char* const NoParameter = "-";
constexpr char Quote = '"';
constexpr char Escape = '^';
constexpr size_t MaxLineLength = 4096;   // far above any line this format writes

// ---- small text helpers ----

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Only A to Z are folded, independent of the locale; bytes above 0x7F must match exactly.
bool SameName(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

// A whole decimal number without sign or leading junk; false when it is not one.
bool ParseNumber(const std::string& text, long& value)
{
    // Nine digits at most keep the value at or below 999999999, which fits a 32-bit long, so the
    // loop below cannot overflow.
    if (text.empty() || text.size() > 9)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

bool ParseHex(const std::string& text, size_t digits, unsigned long& value)
{
    // The digit count must match exactly, not just at most: with digits 2, "0x1F" gives 1 * 16 +
    // 15 = 31, while "0xF" and "0x01F" are refused.
    if (text.size() != digits + 2 || text[0] != '0' || LowerAscii(text[1]) != 'x')
        return false;
    value = 0;
    for (size_t i = 2; i < text.size(); ++i) {
        const char c = LowerAscii(text[i]);
        const int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (digit < 0)
            return false;
        value = value * 16 + unsigned(digit);
    }
    return true;
}

std::string PadRight(const std::string& text, size_t width)
{
    // A text wider than its column is never cut, since the column widths are for the eye and the
    // reader needs the whole field.
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// ---- names ----

// The first scan code whose name this is; 0 when none.
int ScanCodeNamed(const std::string& name)
{
    // Starts at 1 because scan code 0 is no key and doubles as the "not found" result. Gaps are
    // skipped so that an empty name does not match them.
    for (int code = 1; code < KeyNameCount; ++code) {
        if (KeyNameTable[code][0] != '\0' && SameName(name, KeyNameTable[code]))
            return code;
    }
    return 0;
}

// A key is written by name only when the name leads back to it ("Shift" is
// two keys, some keys have no name): else as # and its scan code.
std::string KeyText(unsigned scanCode)
{
    const char* name = KeyName(scanCode);
    // Scan codes 42 and 54 are both named "Shift". The search finds 42 first, so 42 is written as
    // "Shift" and 54 as "#54"; otherwise 54 would come back as 42.
    if (*name != '\0' && ScanCodeNamed(name) == int(scanCode))
        return name;
    return "#" + std::to_string(scanCode);
}

bool ParseKey(const std::string& text, uint8_t& scanCode)
{
    long code = 0;
    // A # with something other than a number after it falls through to the name search, which
    // fails because no key name begins with #.
    if (text.size() > 1 && text[0] == '#' && ParseNumber(text.substr(1), code)) {
        if (code < 1 || code > 255)
            return false;
        scanCode = uint8_t(code);
        return true;
    }
    scanCode = uint8_t(ScanCodeNamed(text));
    return scanCode != 0;
}

// Not found is -1 here, since 0 is the valid action "None". The unassigned codes have empty names
// and are skipped, or an empty field would select one.
int ActionCodeNamed(const std::string& name)
{
    for (int code = 0; code < ActionNameCount; ++code) {
        if (ActionNameTable[code][0] != '\0' && SameName(name, ActionNameTable[code]))
            return code;
    }
    return -1;
}

// The prefix includes its last plus and must have the modifiers in the order ModifierPrefix
// writes: "Ctrl+Alt+" is known, "Alt+Ctrl+" is not and gives 0.
int ModifierCodeWithPrefix(const std::string& prefix)
{
    static const uint8_t codes[] = {ModCtrl,     ModAlt,       ModShift,       ModCtrlAlt,
                                    ModAltShift, ModCtrlShift, ModCtrlAltShift};
    for (uint8_t code : codes) {
        if (SameName(prefix, ModifierPrefix(code)))
            return code;
    }
    return 0;
}

// ---- quoted texts ----

// A text whose bytes are letters of the code page is written in UTF-8;
// one that holds a byte standing for no letter writes each byte above 0x7F
// as ^ and two hex digits, so every table comes back byte for byte.
std::string QuotedText(const char* text, size_t size, const TextCodePage& codePage)
{
    static const char hex[] = "0123456789ABCDEF";
    const std::string ansi(text, strnlen(text, size));
    std::string utf8, back, missing;
    // Converting there and back must give the same bytes; a conversion that merely succeeds could
    // still have replaced a byte by a similar letter. The choice holds for the whole text, so
    // letters and high-byte escapes are not mixed.
    const bool letters = codePage.ToUtf8(ansi, utf8) && codePage.FromUtf8(utf8, back, missing) && back == ansi;
    const std::string& shown = letters ? utf8 : ansi;
    std::string out(1, Quote);
    for (char byte : shown) {
        const unsigned char c = static_cast<unsigned char>(byte);
        // The quote and the caret have a meaning inside a quoted text, so they are doubled to
        // stand for themselves.
        if (c == Quote) {
            out += "\"\"";
        } else if (c == Escape) {
            // Control characters are escaped in either form, which keeps a line break in a text
            // from splitting the line: a tab becomes ^09. When the bytes are not letters, 0xE9
            // becomes ^E9.
            out += "^^";
        } else if (c < 0x20 || c == 0x7F || (!letters && c >= 0x80)) {
            out += Escape;
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += byte;
        }
    }
    out += Quote;
    return out;
}

// A piece of a quoted text: letters as the line has them, or one byte
// given by an escape, which is already a byte of the table.
struct TextPart {
    bool Escaped = false;
    std::string Bytes;
};

// Text serves messages and plain comparisons. Parts keeps the letters apart from the raw bytes,
// which is needed because only the letters may be converted to the code page.
struct Field {
    std::string Text;   // a quoted field without its quotes, escapes undone
    bool Quoted = false;
    std::vector<TextPart> Parts;   // the same, for a quoted field
};

// Fields are parted by a tab or by two or more blanks, so a single space can stay inside one, as
// in "Move Window To Left". The line is held by reference and must outlive the splitter.
class LineSplitter {
public:
    explicit LineSplitter(const std::string& line) : line_(line) {}

    // False with a reason when the line cannot be parted into fields.
    bool Split(std::vector<Field>& fields, std::string& reason)
    {
        // Blanks are skipped before the loop and after every field, so a field starts on a
        // character that is not blank and each round moves pos_ forward.
        SkipBlanks();
        while (pos_ < line_.size()) {
            Field field;
            if (line_[pos_] == Quote) {
                if (!ReadQuoted(field, reason))
                    return false;
                field.Quoted = true;
                if (pos_ < line_.size() && !AtSeparator()) {
                    reason = "a quoted text must be followed by two spaces or the end of the line";
                    return false;
                }
            } else {
                field.Text = ReadPlain();
            }
            fields.push_back(std::move(field));
            SkipBlanks();
        }
        return true;
    }

private:
    bool IsBlank(size_t at) const { return at < line_.size() && (line_[at] == ' ' || line_[at] == '\t'); }

    // Reads line_[pos_] directly, so callers first make sure that pos_ is inside the line.
    bool AtSeparator() const { return line_[pos_] == '\t' || (line_[pos_] == ' ' && IsBlank(pos_ + 1)); }

    void SkipBlanks()
    {
        while (IsBlank(pos_))
            ++pos_;
    }

    std::string ReadPlain()
    {
        const size_t start = pos_;
        while (pos_ < line_.size() && !AtSeparator())
            ++pos_;
        std::string text = line_.substr(start, pos_ - start);
        // A lone space at the end of the line is no separator and was taken into the field; it is
        // dropped so that "on " still reads as "on".
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }

    static void Append(Field& field, bool escaped, const std::string& bytes)
    {
        field.Text += bytes;
        // Neighbouring bytes of the same kind are gathered in one part. A UTF-8 letter of several
        // bytes arrives here byte by byte and must reach the conversion whole.
        if (field.Parts.empty() || field.Parts.back().Escaped != escaped)
            field.Parts.push_back(TextPart{escaped, ""});
        field.Parts.back().Bytes += bytes;
    }

    bool ReadEscape(Field& field, std::string& reason)
    {
        // The doubled caret is tested before the hex form and counts as an ordinary letter.
        if (pos_ + 1 < line_.size() && line_[pos_ + 1] == Escape) {
            Append(field, false, std::string(1, Escape));
            pos_ += 2;
            return true;
        }
        unsigned long code = 0;
        // ^E9 gives the byte 0xE9 and moves on by 3. Values from 0x80 up are kept as raw table
        // bytes, lower ones join the letters as ASCII. 00 is refused because a text ends at its
        // first zero byte.
        if (pos_ + 2 < line_.size() && ParseHex("0x" + line_.substr(pos_ + 1, 2), 2, code) && code != 0) {
            Append(field, code >= 0x80, std::string(1, char(code)));
            pos_ += 3;
            return true;
        }
        reason = "^ in a text must be followed by ^ or two hex digits (not 00)";
        return false;
    }

    // Expects pos_ on the opening quote and leaves it just behind the closing one.
    bool ReadQuoted(Field& field, std::string& reason)
    {
        ++pos_;
        while (pos_ < line_.size()) {
            const char c = line_[pos_];
            if (c == Quote) {
                // Two quotes in a row are one quote of the text, a single one ends it: "a""b"
                // reads as a"b.
                if (pos_ + 1 < line_.size() && line_[pos_ + 1] == Quote) {
                    Append(field, false, std::string(1, Quote));
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return true;
            }
            if (c == Escape) {
                if (!ReadEscape(field, reason))
                    return false;
                continue;
            }
            Append(field, false, std::string(1, c));
            ++pos_;
        }
        reason = "a quoted text has no closing quote";
        return false;
    }

    const std::string& line_;
    size_t pos_ = 0;
};

// ---- formatting ----

std::string SlotText(int slotIndex)
{
    // The number is the index in the whole table, so the first Fn slot is "fn 95".
    return (IsFnSlot(slotIndex) ? "fn " : "normal ") + std::to_string(slotIndex);
}

std::string HotkeyText(const HotkeySlot& slot, bool fnSlot)
{
    return (fnSlot ? FnPrefix : ModifierPrefix(slot.Modifier)) + KeyText(slot.ScanCode);
}

std::string ParameterText(const HotkeyTable& table, const HotkeySlot& slot, const TextCodePage& codePage)
{
    if (IsStepAction(slot.Action))
        return std::to_string(slot.Parameter);
    // The slot's record index is used unchecked, so the table must already keep the rule that it
    // lies inside the array. UsesPathRecord has ruled out the -1 of Run Browser.
    if (UsesPathRecord(slot))
        return QuotedText(table.Paths[slot.Parameter].Text, FileTextSize, codePage);
    return NoParameter;
}

std::string ReservedText(const HotkeySlot& slot)
{
    // The sixth field appears only when there is something to keep, so ordinary lines have five.
    // Its fixed widths of 2 and 8 hex digits are what ParseReserved demands.
    if (slot.Reserved1 == 0 && slot.Reserved2 == 0)
        return "";
    char text[40];
    std::snprintf(text, sizeof text, "  reserved 0x%02X 0x%08lX", unsigned(slot.Reserved1),
                  static_cast<unsigned long>(slot.Reserved2));
    return text;
}

std::string SlotLine(const HotkeyTable& table, int slotIndex, const TextCodePage& codePage)
{
    const HotkeySlot& slot = table.Slots[slotIndex];
    // Two spaces follow each padded column even when its text overruns the width, because the
    // splitter needs them to see where the field ends. ReservedText brings its own two.
    std::string line = PadRight(SlotText(slotIndex), 9) + "  ";
    line += PadRight(HotkeyText(slot, IsFnSlot(slotIndex)), 24) + "  ";
    line += PadRight(ActionName(slot.Action), 24) + "  ";
    line += PadRight(ParameterText(table, slot, codePage), 9) + "  ";
    line += slot.Enabled ? "on" : "off";
    return line + ReservedText(slot) + "\n";
}

// ---- parsing ----

// Where each slot and each hotkey was first given, to name the earlier line
// of a repeat.
struct SeenKeys {
    std::map<int, int> SlotLines;
    // Fn slots carry the modifier code 1, as Ctrl does: the kind parts them.
    std::map<std::pair<bool, int>, int> KeyLines;   // (Fn, modifier and scan code) -> line
};

// How the letters of a text are read: UTF-8 (converted to the code page)
// or, in a legacy file that is not UTF-8, the code page's own bytes.
struct TextReading {
    // Held by reference: the code page must live as long as the reading does.
    const TextCodePage& CodePage;
    bool Utf8;
};

// Takes one line, so a new object is made for each. The fields fill slot_ step by step, and only
// Store, reached when all of them were accepted, writes to the table and to the seen keys.
class LineParser {
public:
    LineParser(HotkeyTable& table, SeenKeys& seen, int lineNumber, const TextReading& reading)
        : table_(table), seen_(seen), lineNumber_(lineNumber), reading_(reading)
    {
    }

    // Empty when the line was taken, else the reason.
    std::string Parse(const std::vector<Field>& fields)
    {
        if (fields.size() != 5 && fields.size() != 6)
            return "expected slot, key, action, parameter and on/off, parted by two or more spaces or a tab; found " +
                   std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields");
        for (size_t i = 0; i < fields.size(); ++i) {
            // Elsewhere quotes are refused, so that a quoted "on" or key name is not taken for the
            // plain word.
            if (fields[i].Quoted && i != 3)
                return "only the parameter may be a quoted text";
        }
        // The order matters: the slot's group decides how the hotkey is read, and the action
        // decides what the parameter may be. The first reason found ends the work on the line.
        std::string reason = ParseSlot(fields[0].Text);
        if (reason.empty())
            reason = ParseHotkey(fields[1].Text);
        if (reason.empty())
            reason = ParseAction(fields[2].Text);
        if (reason.empty())
            reason = ParseParameter(fields[3]);
        if (reason.empty())
            reason = ParseState(fields[4].Text);
        if (reason.empty() && fields.size() == 6)
            reason = ParseReserved(fields[5].Text);
        if (reason.empty())
            reason = Store();
        return reason;
    }

private:
    std::string ParseSlot(const std::string& text)
    {
        const size_t space = text.find(' ');
        const std::string kind = text.substr(0, space);
        long index = -1;
        // The missing space is tested first, since space + 1 would otherwise wrap round to 0 and
        // the whole text would be read as the number.
        if (space == std::string::npos || !ParseNumber(text.substr(space + 1), index))
            return "the line must start with \"normal N\" or \"fn N\"";
        if (SameName(kind, "normal")) {
            // No test for a negative index is needed, because ParseNumber accepts no sign.
            if (index >= NormalSlotCount)
                return "a normal slot is 0 to 94, not " + std::to_string(index);
        } else if (SameName(kind, "fn")) {
            if (index < FirstFnSlot || index >= SlotCount)
                return "an Fn slot is 95 to 99, not " + std::to_string(index);
        } else {
            return "unknown kind \"" + kind + "\" (normal or fn)";
        }
        slotIndex_ = int(index);
        return "";
    }

    std::string ParseHotkey(const std::string& text)
    {
        // Splits at the last plus: "Ctrl+Alt+R" gives the prefix "Ctrl+Alt+" and the key "R". This
        // works because no key name contains a plus.
        const size_t plus = text.rfind('+');
        if (plus == std::string::npos || plus + 1 == text.size())
            return "the hotkey \"" + text + "\" needs modifiers and a key, such as Ctrl+Alt+R or Fn+1";
        const std::string prefix = text.substr(0, plus + 1);
        const std::string key = text.substr(plus + 1);
        // Depends on slotIndex_ from ParseSlot. Fn and Ctrl share a modifier code, so a wrong
        // prefix must be refused here, where the words can still be told apart.
        if (IsFnSlot(slotIndex_)) {
            if (!SameName(prefix, FnPrefix))
                return "an Fn hotkey is written Fn+key, not \"" + text + "\"";
            slot_.Modifier = FnModifier;
        } else {
            slot_.Modifier = uint8_t(ModifierCodeWithPrefix(prefix));
            if (slot_.Modifier == 0)
                return "unknown modifiers \"" + prefix + "\"";
        }
        if (!ParseKey(key, slot_.ScanCode))
            return "unknown key \"" + key + "\" (a key name or # and a scan code 1 to 255)";
        return "";
    }

    std::string ParseAction(const std::string& text)
    {
        const int code = ActionCodeNamed(text);
        if (code < 0)
            return "unknown action \"" + text + "\"";
        slot_.Action = uint8_t(code);
        return "";
    }

    std::string ParseStep(const Field& field)
    {
        long step = 0;
        // The tests run from left to right: step is compared only after the number was read.
        if (field.Quoted || !ParseNumber(field.Text, step) || step < 1 || step > MaxStep)
            return "the step of \"" + std::string(ActionName(slot_.Action)) + "\" must be a number 1 to 50";
        slot_.Parameter = int32_t(step);
        return "";
    }

    // The letters as the code page's bytes; false with the letter it lacks.
    bool ToCodePage(const Field& field, std::string& ansi, std::string& missing) const
    {
        ansi.clear();
        for (const TextPart& part : field.Parts) {
            std::string converted;
            // Escaped bytes are already in the code page, and so are the letters of a legacy file;
            // converting either again would change them.
            if (part.Escaped || !reading_.Utf8)
                converted = part.Bytes;
            else if (!reading_.CodePage.FromUtf8(part.Bytes, converted, missing))
                return false;
            ansi += converted;
        }
        return true;
    }

    std::string MissingLetterReason(const std::string& missing) const
    {
        std::string reason = "the letter \"" + missing + "\" (" + CodePointName(missing) +
                             ") cannot be kept in the table's code page (" + reading_.CodePage.Name + ")";
        if (slot_.Action == ActRunProgram)
            reason += ", and the program has no short (8.3) name that it can hold";
        return reason;
    }

    std::string ParseText(const Field& field)
    {
        std::string ansi;
        std::string missing;
        // When a letter is lacking, a program can still be kept under its short name. With no such
        // name, or with a browser address, the line is refused and the message names the letter.
        if (!ToCodePage(field, ansi, missing)) {
            // A program is named by its short name, as Browse names it.
            ansi = slot_.Action == ActRunProgram ? reading_.CodePage.ShortName(field.Text) : std::string();
            if (ansi.empty())
                return MissingLetterReason(missing);
        }
        // Measured after conversion, so the limit is on the bytes the table would hold and not on
        // the longer UTF-8 form.
        if (ansi.size() > size_t(FileTextSize))
            return "the text has " + std::to_string(ansi.size()) + " characters; at most 128 are kept";
        // The text is only remembered here. A record is claimed in Store, so a line refused later,
        // for its state or as a repeat, takes none.
        hasText_ = true;
        text_ = ansi;
        return "";
    }

    std::string ParseParameter(const Field& field)
    {
        if (IsStepAction(slot_.Action))
            return ParseStep(field);
        if (slot_.Action == ActRunProgram) {
            if (!field.Quoted)
                return "\"Run Program\" needs the program in quotes";
            return ParseText(field);
        }
        // An empty quoted text and - differ: "" takes a path record with an empty text, while -
        // takes no record and is stored as -1.
        if (slot_.Action == ActRunBrowser) {
            if (field.Quoted)
                return ParseText(field);
            if (field.Text != NoParameter)
                return "\"Run Browser\" needs an address in quotes or - for none";
            slot_.Parameter = NoPathRecord;
            return "";
        }
        // The other actions leave Parameter at the 0 it was created with, the value the table
        // rules ask of them.
        if (field.Quoted || field.Text != NoParameter)
            return "\"" + std::string(ActionName(slot_.Action)) + "\" takes no parameter: write -";
        return "";
    }

    std::string ParseState(const std::string& text)
    {
        if (!SameName(text, "on") && !SameName(text, "off"))
            return "the state must be on or off, not \"" + text + "\"";
        slot_.Enabled = SameName(text, "on") ? 1 : 0;
        return "";
    }

    std::string ParseReserved(const std::string& text)
    {
        const size_t first = text.find(' ');
        const size_t second = first == std::string::npos ? first : text.find(' ', first + 1);
        unsigned long byte = 0;
        unsigned long word = 0;
        // In "reserved 0x01 0x00000002" the spaces are at 8 and 13, so the first number is the 4
        // characters from 9 on. A missing second space ends the test before either substr is
        // reached.
        if (!SameName(text.substr(0, first), "reserved") || second == std::string::npos ||
            !ParseHex(text.substr(first + 1, second - first - 1), 2, byte) ||
            !ParseHex(text.substr(second + 1), 8, word))
            return "the last field may only be \"reserved 0xNN 0xNNNNNNNN\"";
        slot_.Reserved1 = uint8_t(byte);
        slot_.Reserved2 = uint32_t(word);
        return "";
    }

    std::string Repeated(const std::string& what, int earlierLine)
    {
        return what + " is already given on line " + std::to_string(earlierLine);
    }

    std::string Store()
    {
        // Both repeat checks come before either map is written, so a refused line reserves neither
        // its slot nor its hotkey, and the line given first stays in force.
        const auto slotSeen = seen_.SlotLines.find(slotIndex_);
        if (slotSeen != seen_.SlotLines.end())
            return Repeated("slot " + std::to_string(slotIndex_), slotSeen->second);
        // Ctrl+Esc packs to 1 * 256 + 1 = 257, and so does Fn+Esc; the flag in front keeps them
        // from being reported as repeats.
        const std::pair<bool, int> key(IsFnSlot(slotIndex_), slot_.Modifier << 8 | slot_.ScanCode);
        const auto keySeen = seen_.KeyLines.find(key);
        if (keySeen != seen_.KeyLines.end())
            return Repeated("the hotkey " + HotkeyText(slot_, IsFnSlot(slotIndex_)), keySeen->second);
        seen_.SlotLines[slotIndex_] = lineNumber_;
        seen_.KeyLines[key] = lineNumber_;
        // Must come before the slot is copied to the table, because StoreText puts the record's
        // index into slot_.Parameter.
        if (hasText_)
            StoreText();
        table_.Slots[slotIndex_] = slot_;
        return "";
    }

    // At most 100 slots exist, so a record is always free.
    void StoreText()
    {
        const int record = FindFreePathRecord(table_);
        // Released records may still hold old text. Clearing first leaves zeros behind the copied
        // bytes, which end a shorter text.
        table_.Paths[record] = PathRecord{};
        table_.Paths[record].InUse = 1;
        std::memcpy(table_.Paths[record].Text, text_.data(), text_.size());
        slot_.Parameter = record;
    }

    HotkeyTable& table_;
    SeenKeys& seen_;
    int lineNumber_;
    const TextReading& reading_;
    int slotIndex_ = 0;
    HotkeySlot slot_{};
    bool hasText_ = false;
    std::string text_;
};

// Only the format this reader knows is read: a later format may mean
// something else by the same words.
std::string CheckFormatLine(const std::string& line)
{
    // Compared exactly, so a change of case or a trailing space makes it a different format.
    if (line == TableTextFormatLine)
        return "";
    return "the first line must be \"" + std::string(TableTextFormatLine) + "\"";
}

std::string LineReason(const std::string& line, HotkeyTable& table, SeenKeys& seen, int lineNumber,
                       const TextReading& reading)
{
    if (line.size() > MaxLineLength)
        return "the line is too long";
    // Names and texts are handled as C strings further on, where a zero byte would silently cut
    // off the rest.
    if (line.find('\0') != std::string::npos)
        return "the line holds a zero byte";
    std::vector<Field> fields;
    std::string reason;
    if (!LineSplitter(line).Split(fields, reason))
        return reason;
    return LineParser(table, seen, lineNumber, reading).Parse(fields);
}

bool IsBlankOrComment(const std::string& line)
{
    // Only a # that comes first on the line makes a comment; one inside a hotkey such as Ctrl+#40
    // does not.
    const size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos || line[first] == '#';
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // Empty lines are kept so that an index plus 1 is the line number shown in messages. A final
    // line break adds no extra line, and a carriage return before a break is dropped.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

} // namespace

std::string FormatTableText(const HotkeyTable& table, const TextCodePage& codePage)
{
    std::string text = std::string(TableTextFormatLine) + "\n" + EncodingLine + "\n" + ColumnsLine + "\n";
    // Free slots are left out, and each line carries its slot number, so gaps between slots
    // survive. The header's count is not written; reading counts anew.
    for (int i = 0; i < SlotCount; ++i) {
        if (IsSlotUsed(table.Slots[i]))
            text += SlotLine(table, i, codePage);
    }
    return text;
}

bool ParseTableText(const std::string& file, HotkeyTable& table, std::vector<std::string>& errors,
                    const TextCodePage& codePage)
{
    // Starts from an empty table, whose free path records the parser hands out. On errors the
    // lines that were accepted stay in it, so a caller must look at the result before using the
    // table.
    table = HotkeyTable{};
    errors.clear();
    // A byte order mark says UTF-8; without one, a file that is not valid
    // UTF-8 is a legacy one in the code page itself.
    const bool marked = file.compare(0, 3, ByteOrderMark) == 0;
    // The mark is removed before the lines are split, or it would become part of the first line
    // and the format check would fail.
    const std::string text = marked ? file.substr(3) : file;
    const TextReading reading{codePage, marked || IsValidUtf8(text)};
    const std::vector<std::string> lines = SplitLines(text);
    SeenKeys seen;
    bool formatSeen = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int lineNumber = int(i) + 1;
        std::string reason;
        if (!formatSeen) {
            // Blank lines may precede the format line, but comments may not: that line itself
            // starts with #, so any other one is taken as a wrong format.
            if (lines[i].find_first_not_of(" \t") == std::string::npos)
                continue;
            reason = CheckFormatLine(lines[i]);
            formatSeen = reason.empty();
        } else if (!IsBlankOrComment(lines[i])) {
            reason = LineReason(lines[i], table, seen, lineNumber, reading);
        }
        if (!reason.empty())
            errors.push_back("line " + std::to_string(lineNumber) + ": " + reason);
        // A wrong format line ends the reading with that one error. Later faults do not stop the
        // loop, so all bad lines are reported together.
        if (!formatSeen)
            break;
    }
    // Reached with no errors when the file is empty or holds nothing but blank lines.
    if (!formatSeen && errors.empty())
        errors.push_back("line 1: the first line must be \"" + std::string(TableTextFormatLine) + "\"");
    // Counted once all lines are in, so the header matches the slots that were stored, even after
    // errors.
    table.Header.NormalCount = static_cast<uint32_t>(CountUsedNormalSlots(table));
    return errors.empty();
}
