/*
 * Checks the text form of a hotkey table in both directions: FormatTableText writes it and
 * ParseTableText reads it back or reports faults by line. Tables are put together by hand from
 * slots and PutText, then closed with Finish, which sets the count and checks the rules before
 * anything is formatted. Round trips compare the encoded file bytes and the text written a second
 * time, so a loss in either direction shows. The reading tests feed hand-written text, covering
 * loose spacing and case, letters outside ASCII and exact error messages.
 */
#include "table/TableCodec.h"
#include "table/TableText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using TablePtr = std::unique_ptr<HotkeyTable>;

TablePtr NewTable()
{
    return std::make_unique<HotkeyTable>();
}

// Stores the text in the lowest free record and returns its index, ready to be a slot's Parameter.
// It needs a free record and a text of at most 128 bytes. No terminator is copied: the zero after
// the text comes from the value-initialised table.
int PutText(HotkeyTable& table, const std::string& text)
{
    const int record = FindFreePathRecord(table);
    table.Paths[record].InUse = 1;
    std::memcpy(table.Paths[record].Text, text.data(), text.size());
    return record;
}

// Call this after the last slot is set, since the count is taken from the slots as they are now.
// The function returns void because ASSERT_TRUE needs that; a failure leaves this function but not
// the calling test.
void Finish(HotkeyTable& table)
{
    table.Header.NormalCount = static_cast<uint32_t>(CountUsedNormalSlots(table));
    ASSERT_TRUE(ObeysTableRules(table));
}

// The file bytes a table gives, header bytes 4..15 (values of a run) aside.
std::vector<uint8_t> FileOf(const HotkeyTable& table)
{
    std::vector<uint8_t> bytes = EncodeHotkeyTable(table);
    // The end is exclusive, so this clears the twelve bytes 4 to 15. Without it two equal tables
    // could give different files.
    std::fill(bytes.begin() + 4, bytes.begin() + 16, 0);
    return bytes;
}

// Uses EXPECT and not ASSERT because a function that returns a value cannot hold an ASSERT. After
// a failed parse the test is marked as failed but still gets a table, so callers need no null
// check.
TablePtr ParseOk(const std::string& text)
{
    auto table = NewTable();
    std::vector<std::string> errors;
    EXPECT_TRUE(ParseTableText(text, *table, errors)) << (errors.empty() ? "" : errors[0]);
    EXPECT_TRUE(ObeysTableRules(*table));
    return table;
}

// The byte comparison finds anything the text form drops or changes. The second comparison demands
// that writing is stable: a table read from text gives that same text again.
void ExpectRoundTrip(const HotkeyTable& table)
{
    const std::string text = FormatTableText(table);
    auto again = ParseOk(text);
    EXPECT_EQ(FileOf(table), FileOf(*again)) << text;
    EXPECT_EQ(text, FormatTableText(*again));
}

std::vector<std::string> Errors(const std::string& body)
{
    auto table = NewTable();
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseTableText(std::string(TableTextFormatLine) + "\n" + body, *table, errors)) << body;
    return errors;
}

// ---- writing ----

TEST(TableTextFormat, WritesOneAlignedLinePerUsedSlotInSlotOrder)
{
    auto table = NewTable();
    // This slot is set first but has to be written last, as the output follows slot numbers and
    // not the order of filling.
    table->Slots[95] = MakeSlot(FnModifier, 2, ActMoveLeft, 10);
    table->Slots[3] = MakeSlot(ModCtrlAlt, 19, ActRunProgram, PutText(*table, "C:\\Tools\\x.exe"), 0);
    table->Slots[4] = MakeSlot(ModShift, 42, ActRunBrowser, NoPathRecord);
    // Scan codes 42 and 54 share one name. Writing the second as #54 keeps the text unambiguous;
    // as "Shift" it would be read back as 42.
    table->Slots[5] = MakeSlot(ModAlt, 54, ActMinimize, 0);   // the second "Shift"
    table->Slots[6] = MakeSlot(ModCtrl, 40, ActNone, 0);      // a key without a name
    Finish(*table);

    EXPECT_EQ(FormatTableText(*table),
              "# HotkeyTable text, format 1\n"
              "# UTF-8 text; the table keeps its texts in the ANSI code page\n"
              "# slot     key                       action                    parameter  state\n"
              "normal 3   Ctrl+Alt+R                Run Program               \"C:\\Tools\\x.exe\"  off\n"
              "normal 4   Shift+Shift               Run Browser               -          on\n"
              "normal 5   Alt+#54                   Minimize Window           -          on\n"
              "normal 6   Ctrl+#40                  None                      -          on\n"
              "fn 95      Fn+1                      Move Window To Left       10         on\n");
}

TEST(TableTextFormat, TextsKeepQuotesCaretsControlAndHighBytesReadably)
{
    // Inside quotes a quote and a caret are doubled, and a control byte becomes ^ and two hex
    // digits, so a tab is ^09. The byte E9 is written as the UTF-8 letter C3 A9, but in the last
    // case the neighbouring 81 turns it into ^E9.
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {"a \"b\" ^c\td\x7f\xe9", "\"a \"\"b\"\" ^^c^09d^7F\xc3\xa9\""},   // letters in UTF-8
        {"Jos\xe9 \x80", "\"Jos\xc3\xa9 \xe2\x82\xac\""},
        // 0x81 is no letter of the code page: every high byte as its value.
        {"\x81\xe9^\"", "\"^81^E9^^\"\"\""},
    };
    for (const auto& c : cases) {
        auto table = NewTable();
        table->Slots[0] = MakeSlot(ModCtrl, 30, ActRunProgram, PutText(*table, c.text));
        Finish(*table);
        EXPECT_NE(FormatTableText(*table).find(c.written), std::string::npos) << FormatTableText(*table);
    }
}

// ---- the round trip ----

TEST(TableTextRoundTrip, EveryActionModifierAndTextShapeComesBackByteForByte)
{
    auto table = NewTable();
    const uint8_t modifiers[] = {ModCtrl, ModAlt, ModShift, ModCtrlAlt, ModAltShift, ModCtrlShift, ModCtrlAltShift};
    int slot = 0;
    for (uint8_t action = 0; action <= ActRunBrowser; ++action) {
        // Step actions are 1 to 12, so the steps run from 4 to 48 and stay inside the allowed 1 to
        // 50.
        const int32_t parameter = IsStepAction(action) ? action * 4 : 0;
        // Slot number plus one gives a scan code that is never zero and differs from slot to slot,
        // so no hotkey repeats while the modifiers cycle. The last argument turns every second
        // slot off.
        table->Slots[slot] = MakeSlot(modifiers[slot % 7], uint8_t(slot + 1), action,
                                      action == ActRunBrowser ? NoPathRecord : parameter, slot % 2);
        ++slot;
    }
    // Holds the shapes that could confuse the reader: an empty text, the full 128 characters,
    // quotes and carets that need doubling, control bytes, bytes with and without a letter in the
    // code page, and double spaces, which outside quotes would part two fields.
    const std::string texts[] = {"", std::string(128, 'x'), "C:\\Program Files\\a b\\run.exe",
                                 "\"quoted\"", "^^^", std::string("\x01\x1f\x7f\x80\xff"), "Jos\xe9", "\x81\xe9\x9d", "  two  spaces  ",
                                 "http://host.invalid/?a=1&b=\"2\""};
    for (const std::string& text : texts) {
        table->Slots[slot] = MakeSlot(ModCtrlAltShift, uint8_t(slot + 1), ActRunProgram, PutText(*table, text));
        ++slot;
    }
    // The loops above filled slots 0 to 31, so this is slot 32. Its reserved values are not zero
    // and have to survive the trip through the text as well.
    table->Slots[slot] = MakeSlot(ModAlt, 88, ActRunBrowser, PutText(*table, "http://a.invalid"));
    table->Slots[slot].Reserved1 = 0xAB;
    table->Slots[slot].Reserved2 = 0x12345678;
    table->Slots[99] = MakeSlot(FnModifier, 6, ActShrinkDown, 50, 0);
    table->Slots[97] = MakeSlot(FnModifier, 255, ActRunProgram, PutText(*table, "fn.exe"));
    Finish(*table);
    ExpectRoundTrip(*table);
}

TEST(TableTextRoundTrip, EveryScanCodeComesBackUnderEveryModifier)
{
    const uint8_t modifiers[] = {ModCtrl, ModAlt, ModShift, ModCtrlAlt, ModAltShift, ModCtrlShift, ModCtrlAltShift};
    for (uint8_t modifier : modifiers) {
        // A table has 95 normal slots, so the 255 codes are split into runs starting at 1, 96 and
        // 191; the last run has 65 codes.
        for (int first = 1; first <= 255; first += NormalSlotCount) {
            auto table = NewTable();
            for (int code = first; code <= 255 && code < first + NormalSlotCount; ++code)
                table->Slots[code - first] = MakeSlot(modifier, uint8_t(code), ActMaximize, 0);
            // The five Fn slots take the first codes of the run: 1 to 5, 96 to 100 and 191 to 195.
            // They may repeat the normal slots' scan codes.
            for (int fn = 0; fn < FnSlotCount; ++fn)
                table->Slots[FirstFnSlot + fn] = MakeSlot(FnModifier, uint8_t(first + fn), ActRestore, 0);
            Finish(*table);
            ExpectRoundTrip(*table);
        }
    }
}

TEST(TableTextRoundTrip, AnEmptyTableIsTheHeaderAlone)
{
    auto table = NewTable();
    ExpectRoundTrip(*table);
    // With no text in use the file has just its fixed part.
    EXPECT_EQ(FileOf(*table).size(), TableFileFixedSize);
}

// ---- reading what people write ----

TEST(TableTextRead, TakesTabsCarriageReturnsCommentsAndAnyCaseOfNames)
{
    // A blank line may come before the format line. A tab or two spaces end a field, while a
    // single space belongs to it, as in "NORMAL 7" and "caps lock".
    auto table = ParseOk("\n# HotkeyTable text, format 1\r\n"
                         "# my keys\r\n"
                         "\r\n"
                         "NORMAL 7\tctrl+alt+right\tmove window to right\t10\tOn\r\n"
                         "  Fn 99    FN+caps lock   Run Browser   \"http://a.invalid\"   OFF   \r\n");
    // The text has two hotkeys, but the one in Fn slot 99 is not counted.
    EXPECT_EQ(table->Header.NormalCount, 1u);
    const HotkeySlot& normal = table->Slots[7];
    EXPECT_EQ(normal.Modifier, ModCtrlAlt);
    EXPECT_EQ(normal.ScanCode, 77);
    EXPECT_EQ(normal.Action, ActMoveRight);
    EXPECT_EQ(normal.Parameter, 10);
    EXPECT_EQ(normal.Enabled, 1u);
    const HotkeySlot& fn = table->Slots[99];
    EXPECT_EQ(fn.ScanCode, 58);
    EXPECT_EQ(fn.Enabled, 0u);
    // Has to stop the test on failure, because the next line uses Parameter as an index into
    // Paths.
    ASSERT_TRUE(UsesPathRecord(fn));
    EXPECT_STREQ(table->Paths[fn.Parameter].Text, "http://a.invalid");
}

// ---- letters beyond ASCII ----

const std::string JoseUtf8 = "C:\\Users\\Jos\xc3\xa9\\x.exe";
const std::string JoseAnsi = "C:\\Users\\Jos\xe9\\x.exe";
const std::string CyrillicUtf8 = "C:\\\xd0\x96\xd1\x83\xd0\xba\\x.exe";   // "Жук"

// A code page whose file system gives one file a short name.
TextCodePage WithShortNames()
{
    // Starts from the Windows-1252 code page and replaces only the short-name lookup. The path
    // arrives as UTF-8, and an empty result means that there is no short name.
    TextCodePage codePage = Windows1252CodePage();
    codePage.ShortName = [](const std::string& path) {
        return path == CyrillicUtf8 ? std::string("C:\\8D3F~1\\x.exe") : std::string();
    };
    return codePage;
}

TEST(TableTextRead, TakesUtf8WithOrWithoutAMarkAndLegacyAnsiText)
{
    const std::string line = "normal 0  Ctrl+A  Run Program  \"";
    const std::string format = std::string(TableTextFormatLine) + "\n";
    // The first two files differ only in the byte order mark. In the third, E9 followed by a
    // backslash is no valid UTF-8, so the byte is kept as it stands. The fourth mixes a letter and
    // a caret code: the euro sign becomes 80 and ^81 becomes 81. The last has letters the code
    // page lacks, so the short name is stored instead.
    const struct {
        std::string file;
        std::string stored;
    } cases[] = {
        {"\xEF\xBB\xBF" + format + line + JoseUtf8 + "\"  on\n", JoseAnsi},
        {format + line + JoseUtf8 + "\"  on\n", JoseAnsi},
        {format + line + JoseAnsi + "\"  on\n", JoseAnsi},   // not UTF-8: the code page's own bytes
        {format + line + "\xe2\x82\xac^81\"  on\n", "\x80\x81"},
        {format + line + CyrillicUtf8 + "\"  on\n", "C:\\8D3F~1\\x.exe"},
    };
    for (const auto& c : cases) {
        auto table = NewTable();
        std::vector<std::string> errors;
        ASSERT_TRUE(ParseTableText(c.file, *table, errors, WithShortNames())) << errors[0];
        EXPECT_STREQ(table->Paths[table->Slots[0].Parameter].Text, c.stored.c_str()) << c.file;
    }
}

TEST(TableTextRead, RefusesALetterTheCodePageLacksWithTheLineAndTheLetter)
{
    std::string eAcute128;
    // 129 letters take 258 bytes in UTF-8, yet the expected message says 129: the limit applies to
    // characters of the code page, not to bytes of the file.
    for (int i = 0; i < 129; ++i)
        eAcute128 += "\xc3\xa9";
    // The note about a short name belongs to Run Program alone, since a web address is not a file
    // path. Only the first letter that cannot be kept is named.
    const struct {
        std::string line;
        std::string reason;
    } cases[] = {
        {"normal 0  Ctrl+A  Run Program  \"" + CyrillicUtf8 + "\"  on",
         "line 2: the letter \"\xd0\x96\" (U+0416) cannot be kept in the table's code page (Windows-1252), and the "
         "program has no short (8.3) name that it can hold"},
        {"fn 95  Fn+1  Run Browser  \"http://\xe4\xbe\x8b.invalid\"  on",
         "line 2: the letter \"\xe4\xbe\x8b\" (U+4F8B) cannot be kept in the table's code page (Windows-1252)"},
        {"normal 0  Ctrl+A  Run Program  \"" + eAcute128 + "\"  on",
         "line 2: the text has 129 characters; at most 128 are kept"},
    };
    for (const auto& c : cases) {
        auto table = NewTable();
        std::vector<std::string> errors;
        EXPECT_FALSE(ParseTableText(std::string(TableTextFormatLine) + "\n" + c.line + "\n", *table, errors));
        EXPECT_EQ(errors, std::vector<std::string>{c.reason});
    }
}

// Kept at namespace scope because BadLine stores just the pointer from c_str(), which has to stay
// valid while the tests run.
const std::string TooLongTextLine = "normal 1  Ctrl+B  Run Program  \"" + std::string(129, 'x') + "\"  on";

struct BadLine {
    const char* line;
    const char* reason;
};

class TableTextRefusal : public testing::TestWithParam<BadLine> {};

TEST_P(TableTextRefusal, NamesTheLineAndTheFault)
{
    const std::vector<std::string> errors = Errors(std::string("normal 0  Ctrl+A  None  -  on\n") + GetParam().line);
    // Exactly one error is allowed, so a fault must not set off further messages for the same
    // line. The assertion also guards the access to errors[0].
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], std::string("line 3: ") + GetParam().reason);
}

// Each pair holds a line and its full message after the line number. Names are matched in any case
// but reported in their standard form, so ctrl+a clashes as Ctrl+A, while the order of modifiers
// is fixed and Alt+Ctrl+ is unknown. ^00 is refused because a zero byte would end the stored text
// early. With single spaces throughout, the whole line counts as one field.
INSTANTIATE_TEST_SUITE_P(
    EachRule, TableTextRefusal,
    testing::Values(
        BadLine{"normal 95  Ctrl+B  None  -  on", "a normal slot is 0 to 94, not 95"},
        BadLine{"fn 94  Fn+1  None  -  on", "an Fn slot is 95 to 99, not 94"},
        BadLine{"super 1  Ctrl+B  None  -  on", "unknown kind \"super\" (normal or fn)"},
        BadLine{"normal x  Ctrl+B  None  -  on", "the line must start with \"normal N\" or \"fn N\""},
        BadLine{"normal 0  Ctrl+B  None  -  on", "slot 0 is already given on line 2"},
        BadLine{"normal 1  ctrl+a  Restore  -  on", "the hotkey Ctrl+A is already given on line 2"},
        BadLine{"normal 1  B  None  -  on",
                "the hotkey \"B\" needs modifiers and a key, such as Ctrl+Alt+R or Fn+1"},
        BadLine{"normal 1  Win+B  None  -  on", "unknown modifiers \"Win+\""},
        BadLine{"normal 1  Alt+Ctrl+B  None  -  on", "unknown modifiers \"Alt+Ctrl+\""},
        BadLine{"normal 1  Fn+B  None  -  on", "unknown modifiers \"Fn+\""},
        BadLine{"fn 95  Ctrl+B  None  -  on", "an Fn hotkey is written Fn+key, not \"Ctrl+B\""},
        BadLine{"normal 1  Ctrl+Banana  None  -  on",
                "unknown key \"Banana\" (a key name or # and a scan code 1 to 255)"},
        BadLine{"normal 1  Ctrl+#256  None  -  on",
                "unknown key \"#256\" (a key name or # and a scan code 1 to 255)"},
        BadLine{"normal 1  Ctrl+#0  None  -  on",
                "unknown key \"#0\" (a key name or # and a scan code 1 to 255)"},
        BadLine{"normal 1  Ctrl+B  Fly Away  -  on", "unknown action \"Fly Away\""},
        BadLine{"normal 1  Ctrl+B  Move Window To Left  0  on",
                "the step of \"Move Window To Left\" must be a number 1 to 50"},
        BadLine{"normal 1  Ctrl+B  Shrink Window From Below  51  on",
                "the step of \"Shrink Window From Below\" must be a number 1 to 50"},
        BadLine{"normal 1  Ctrl+B  Move Window To Up  \"5\"  on",
                "the step of \"Move Window To Up\" must be a number 1 to 50"},
        BadLine{"normal 1  Ctrl+B  Run Program  -  on", "\"Run Program\" needs the program in quotes"},
        BadLine{"normal 1  Ctrl+B  Run Browser  x  on", "\"Run Browser\" needs an address in quotes or - for none"},
        BadLine{"normal 1  Ctrl+B  Reboot  0  on", "\"Reboot\" takes no parameter: write -"},
        BadLine{TooLongTextLine.c_str(), "the text has 129 characters; at most 128 are kept"},
        BadLine{"normal 1  Ctrl+B  Run Program  \"C:\\x.exe  on", "a quoted text has no closing quote"},
        BadLine{"normal 1  Ctrl+B  Run Program  \"C:\\x.exe\"on",
                "a quoted text must be followed by two spaces or the end of the line"},
        BadLine{"normal 1  Ctrl+B  Run Program  \"a^0\"  on",
                "^ in a text must be followed by ^ or two hex digits (not 00)"},
        BadLine{"normal 1  Ctrl+B  Run Program  \"a^00\"  on",
                "^ in a text must be followed by ^ or two hex digits (not 00)"},
        BadLine{"normal 1  \"Ctrl+B\"  None  -  on", "only the parameter may be a quoted text"},
        BadLine{"normal 1  Ctrl+B  None  -  yes", "the state must be on or off, not \"yes\""},
        BadLine{"normal 1  Ctrl+B  None  -",
                "expected slot, key, action, parameter and on/off, parted by two or more spaces or a tab; found 4 "
                "fields"},
        BadLine{"normal 1 Ctrl+B None - on",
                "expected slot, key, action, parameter and on/off, parted by two or more spaces or a tab; found 1 "
                "field"},
        BadLine{"normal 1  Ctrl+B  None  -  on  reserved 0x1 0x0",
                "the last field may only be \"reserved 0xNN 0xNNNNNNNN\""}));

TEST(TableTextRead, ReportsEveryFaultyLineAndKeepsNothing)
{
    auto table = NewTable();
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseTableText("# HotkeyTable text, format 1\n"
                                "normal 0  Ctrl+A  None  -  on\n"
                                "normal 1  Ctrl+B  Run  -  on\n"
                                "fn 95  Fn+1  Restore  -  on\n"
                                "fn 96  Fn+1  Restore  -  on\n",
                                *table, errors));
    EXPECT_EQ(errors, (std::vector<std::string>{"line 3: unknown action \"Run\"",
                                                "line 5: the hotkey Fn+1 is already given on line 4"}));
}

TEST(TableTextRead, OnlyTheKnownFormatIsRead)
{
    // An empty text, a missing format line and another format number all give the same single
    // error. The valid hotkey line in the second text adds no message of its own.
    const char* const texts[] = {"", "normal 0  Ctrl+A  None  -  on\n", "# HotkeyTable text, format 2\n"};
    for (const char* text : texts) {
        auto table = NewTable();
        std::vector<std::string> errors;
        EXPECT_FALSE(ParseTableText(text, *table, errors)) << text;
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], "line 1: the first line must be \"# HotkeyTable text, format 1\"");
    }
}

TEST(TableTextRead, AHundredTextsFitTheRecords)
{
    std::string text = std::string(TableTextFormatLine) + "\n";
    // Scan codes run from 1 to 95 so that no hotkey repeats; number 0 would be refused.
    for (int i = 0; i < NormalSlotCount; ++i)
        text += "normal " + std::to_string(i) + "  Ctrl+#" + std::to_string(i + 1) + "  Run Program  \"p" +
                std::to_string(i) + "\"  on\n";
    // The five Fn slots all carry the text "u", yet each needs a record of its own: 95 + 5 texts
    // use up the 100 records, as the last check shows.
    for (int i = FirstFnSlot; i < SlotCount; ++i)
        text += "fn " + std::to_string(i) + "  Fn+#" + std::to_string(i) + "  Run Browser  \"u\"  on\n";
    auto table = ParseOk(text);
    EXPECT_EQ(table->Header.NormalCount, 95u);
    EXPECT_EQ(FindFreePathRecord(*table), NoPathRecord);
}

} // namespace
