/*
 * Checks that EncodeHotkeyTable and DecodeHotkeyTable agree on the table's file form and that
 * damaged files are mended or refused. The tests go from a worked example through boundary sizes
 * and one file per kind of damage to thousands of random files. Files for the damage cases are put
 * together by BuildFile, not the encoder, so that an error shared by both directions cannot hide.
 * A file holds a 16-byte header, the normal slots, five Fn slots of 16 bytes each, then texts of
 * 128 bytes. Tables are mostly compared as raw memory, so leftovers in unused places count as
 * differences.
 */
#include "table/TableCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using TablePtr = std::unique_ptr<HotkeyTable>;

// make_unique value-initialises the table, so a test sets just the fields it is about.
TablePtr NewTable()
{
    return std::make_unique<HotkeyTable>();
}

// The record is cleared first, so nothing of an older, longer text stays behind the new one. The
// text must be shorter than PathTextSize: no length is checked, and the zero after it comes from
// the clearing.
void SetRecord(HotkeyTable& table, int index, const std::string& text)
{
    table.Paths[index] = PathRecord{};
    table.Paths[index].InUse = 1;
    std::memcpy(table.Paths[index].Text, text.data(), text.size());
}

TableLoadOutcome Decode(const Bytes& file, HotkeyTable& table)
{
    return DecodeHotkeyTable(file.data(), file.size(), table);
}

// Stricter than comparing fields: reserved fields and the bytes behind a text's end have to match
// too.
bool SameBytes(const HotkeyTable& a, const HotkeyTable& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameSlot(const HotkeySlot& a, const HotkeySlot& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool IsAllZero(const HotkeyTable& table)
{
    return SameBytes(table, HotkeyTable{});
}

// Counts the InUse marks, not the texts, so a record in use with an empty text is included.
int RecordsInUse(const HotkeyTable& table)
{
    int count = 0;
    for (const PathRecord& record : table.Paths)
        count += record.InUse != 0 ? 1 : 0;
    return count;
}

// ---- building files by hand, independent of the encoder ----

void PutU32(Bytes& out, uint32_t value)
{
    // Lowest byte first: 0x00010203 is written as 03 02 01 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// Starts from the highest byte, the last of the four. at() throws beyond the end, so a file that
// is too short fails the test instead of being read out of bounds.
uint32_t GetU32(const Bytes& in, size_t offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | in.at(offset + i);
    return value;
}

// Sixteen bytes in file order: four single bytes, then Reserved2 at 4, Enabled at 8 and Parameter
// at 12. Tests that look at offset 28 read the Parameter of the first slot, 16 + 12.
void PutSlot(Bytes& out, const HotkeySlot& slot)
{
    out.push_back(slot.Modifier);
    out.push_back(slot.ScanCode);
    out.push_back(slot.Action);
    out.push_back(slot.Reserved1);
    PutU32(out, slot.Reserved2);
    PutU32(out, slot.Enabled);
    PutU32(out, static_cast<uint32_t>(slot.Parameter));
}

struct FileContents {
    // Separate from the size of normal, so that a file can claim more slots than it holds.
    uint32_t normalCount;
    std::vector<HotkeySlot> normal;
    std::vector<HotkeySlot> fn;        // padded with free slots to five
    std::vector<std::string> texts;    // each padded with zeros to 128 bytes
};

Bytes BuildFile(const FileContents& contents)
{
    Bytes file;
    PutU32(file, contents.normalCount);
    for (int i = 0; i < 3; ++i)
        PutU32(file, 0);
    for (const HotkeySlot& slot : contents.normal)
        PutSlot(file, slot);
    // Five Fn slots are written whatever the case gives, since the texts are found behind them.
    for (size_t i = 0; i < FnSlotCount; ++i)
        PutSlot(file, i < contents.fn.size() ? contents.fn[i] : HotkeySlot{});
    for (const std::string& text : contents.texts) {
        Bytes record(FileTextSize, 0);
        // A text of 128 characters or more fills its record and leaves no terminating zero in the
        // file.
        std::memcpy(record.data(), text.data(), std::min<size_t>(text.size(), FileTextSize));
        file.insert(file.end(), record.begin(), record.end());
    }
    return file;
}

Bytes Slice(const Bytes& file, size_t offset, size_t count)
{
    return Bytes(file.begin() + offset, file.begin() + offset + count);
}

// The text as the file should hold it; it must not be longer than FileTextSize, as the copy is not
// cut.
Bytes TextBytes(const std::string& text)
{
    Bytes bytes(FileTextSize, 0);
    std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

// ---- the worked example: two normal slots with a gap, one Fn slot, two texts ----

const std::string programPath = "C:\\Program Files\\Editor\\edit.exe";
const std::string browserUrl = "http://intranet.invalid/start";

// The gaps and the order are chosen to show packing and renumbering. Slots 3 and 7 should become
// neighbours in the file, and record 42 should come before record 5 because an earlier slot uses
// it.
TablePtr MakeExampleTable()
{
    auto table = NewTable();
    table->Header.NormalCount = 2;
    // Four different bytes, so a wrong byte order shows.
    table->Header.MainWindow = 0x00010203;
    table->Slots[3] = MakeSlot(ModCtrlAlt, 19, ActRunProgram, 42);
    table->Slots[7] = MakeSlot(ModCtrl, 75, ActMoveLeft, 10);
    // A reserved byte other than zero shows that it is carried along and not cleared.
    table->Slots[7].Reserved1 = 0xAB;
    table->Slots[95] = MakeSlot(FnModifier, 48, ActRunBrowser, 5);
    SetRecord(*table, 42, programPath);
    SetRecord(*table, 5, browserUrl);
    return table;
}

TEST(EncodeHotkeyTable, WritesTheExampleByteForByte)
{
    auto table = MakeExampleTable();
    const Bytes file = EncodeHotkeyTable(*table);

    // 16 for the header, 2 * 16 for the normal slots, 5 * 16 for the Fn slots and 2 * 128 for the
    // texts make 384.
    ASSERT_EQ(384u, file.size());
    EXPECT_EQ(2u, GetU32(file, 0));
    EXPECT_EQ(0x00010203u, GetU32(file, 4));
    // The last four bytes are the parameter: record 42 has become text 0.
    const Bytes slot3 = {0x08, 19, 31, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    // The parameter of a move is a step, so the 10 stays as it is and is not renumbered.
    const Bytes slot7 = {0x01, 75, 1, 0xAB, 0, 0, 0, 0, 1, 0, 0, 0, 10, 0, 0, 0};
    // Record 5 is the second text met, hence parameter 1.
    const Bytes slot95 = {0x01, 48, 21, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(slot3, Slice(file, 16, 16));
    EXPECT_EQ(slot7, Slice(file, 32, 16));
    EXPECT_EQ(slot95, Slice(file, 48, 16));
    // The four free Fn slots, 4 * 16 bytes, fill the space up to the first text at 128.
    EXPECT_EQ(Bytes(64, 0), Slice(file, 64, 64));
    EXPECT_EQ(TextBytes(programPath), Slice(file, 128, 128));
    EXPECT_EQ(TextBytes(browserUrl), Slice(file, 256, 128));
}

TEST(DecodeHotkeyTable, LoadsTheExamplePackedWithRenumberedRecords)
{
    auto original = MakeExampleTable();
    const Bytes file = EncodeHotkeyTable(*original);
    auto table = NewTable();

    ASSERT_EQ(TableLoadOutcome::Clean, Decode(file, *table));
    EXPECT_EQ(2u, table->Header.NormalCount);
    // The expected slots are the originals with the text numbers of the file, 0 and 1, in place of
    // 42 and 5. The normal slots stay packed at 0 and 1, while the Fn slot returns to 95.
    HotkeySlot expected3 = original->Slots[3];
    expected3.Parameter = 0;
    HotkeySlot expected95 = original->Slots[95];
    expected95.Parameter = 1;
    EXPECT_TRUE(SameSlot(expected3, table->Slots[0]));
    EXPECT_TRUE(SameSlot(original->Slots[7], table->Slots[1]));
    EXPECT_TRUE(SameSlot(expected95, table->Slots[95]));
    EXPECT_EQ(programPath, table->Paths[0].Text);
    EXPECT_EQ(browserUrl, table->Paths[1].Text);
    EXPECT_EQ(2, RecordsInUse(*table));
    EXPECT_TRUE(ObeysTableRules(*table));
    // A table just loaded is already packed and numbered in file order, so encoding it again
    // changes nothing.
    EXPECT_EQ(file, EncodeHotkeyTable(*table));
}

TEST(TableFile, EmptyTableIsNinetySixZeroBytesAndLoadsClean)
{
    const Bytes file = EncodeHotkeyTable(HotkeyTable{});
    // 16 bytes of header and five free Fn slots of 16 make the 96.
    EXPECT_EQ(Bytes(TableFileFixedSize, 0), file);

    auto table = NewTable();
    // Clean, not Empty: a file of zeros is a proper table without hotkeys, while Empty is what a
    // file of no bytes gives.
    ASSERT_EQ(TableLoadOutcome::Clean, Decode(file, *table));
    EXPECT_TRUE(IsAllZero(*table));
}

TEST(TableFile, HeaderWindowFieldsTravelAsTheyAre)
{
    auto table = NewTable();
    // The count has to stay 0, as there are no normal slots; the other three fields take values
    // that would show a change of sign or byte order.
    table->Header = {0, 0xDEADBEEF, 0x12345678, 3};
    auto loaded = NewTable();
    ASSERT_EQ(TableLoadOutcome::Clean, Decode(EncodeHotkeyTable(*table), *loaded));
    EXPECT_TRUE(SameBytes(*table, *loaded));
}

TEST(TableFile, RunBrowserWithoutUrlKeepsMinusOneAndHasNoText)
{
    auto table = NewTable();
    table->Header.NormalCount = 1;
    table->Slots[0] = MakeSlot(ModShift, 30, ActRunBrowser, NoPathRecord);
    const Bytes file = EncodeHotkeyTable(*table);

    // Header, one normal slot and five Fn slots: 112 bytes, with no text behind them.
    ASSERT_EQ(TableFileFixedSize + 16, file.size());
    // Offset 28 is the parameter of the first slot, where -1 is stored as four bytes of FF.
    EXPECT_EQ(0xFFFFFFFFu, GetU32(file, 28));
    auto loaded = NewTable();
    ASSERT_EQ(TableLoadOutcome::Clean, Decode(file, *loaded));
    EXPECT_TRUE(SameBytes(*table, *loaded));
}

TEST(EncodeHotkeyTable, WritesFreeFnSlotsAsTheyAre)
{
    // Junk no valid table holds; the encoder still must not give it a text.
    auto table = NewTable();
    // Modifier 0 makes the slot free although its other fields are filled.
    table->Slots[FirstFnSlot + 2] = MakeSlot(0, 7, ActRunProgram, 3);
    SetRecord(*table, 3, "not written");
    const Bytes file = EncodeHotkeyTable(*table);

    ASSERT_EQ(TableFileFixedSize, file.size());
    // Parameter 3 is not renumbered to 0, since a free slot takes no part in collecting the texts.
    const Bytes junk = {0, 7, 31, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0};
    EXPECT_EQ(junk, Slice(file, 16 + 2 * 16, 16));
}

TEST(EncodeHotkeyTable, RecordIndexOutsideTheArrayGivesAnEmptyText)
{
    // Just below the array, the first index beyond it, and one far outside. For a program -1 has
    // no special meaning, unlike for the browser.
    for (int32_t index : {-1, -2, PathRecordCount, 100000}) {
        auto table = NewTable();
        table->Header.NormalCount = 1;
        table->Slots[0] = MakeSlot(ModCtrl, 30, ActRunProgram, index);
        const Bytes file = EncodeHotkeyTable(*table);

        // 96 + 16 + 128 = 240 bytes: the slot still gets a text, so that its parameter 0 points at
        // something.
        ASSERT_EQ(TableFileFixedSize + 16 + FileTextSize, file.size()) << index;
        EXPECT_EQ(0u, GetU32(file, 28)) << index;
        const Bytes text = Slice(file, TableFileFixedSize + 16, FileTextSize);
        EXPECT_EQ(Bytes(FileTextSize, 0), text) << index;
    }
}

TEST(TableFile, TextsKeepAtMost128Characters)
{
    // The lengths lie on both sides of the 128-character limit of the file; the last is the
    // longest that leaves SetRecord room for a terminating zero.
    const size_t lengths[] = {0, 1, 127, 128, 129, 200, PathTextSize - 1};
    for (size_t length : lengths) {
        SCOPED_TRACE("text length " + std::to_string(length));
        const std::string text(length, 'p');
        auto table = NewTable();
        table->Slots[FirstFnSlot] = MakeSlot(FnModifier, 2, ActRunProgram, 99);
        SetRecord(*table, 99, text);
        auto loaded = NewTable();

        ASSERT_EQ(TableLoadOutcome::Clean, Decode(EncodeHotkeyTable(*table), *loaded));
        // At 128 characters the file has no terminating zero, so this also shows that the loaded
        // text is ended properly. A text of 129 or 200 comes back as its first 128.
        EXPECT_EQ(text.substr(0, FileTextSize), loaded->Paths[0].Text);
        EXPECT_TRUE(ObeysTableRules(*loaded));
    }
}

TEST(DecodeHotkeyTable, TrailingPartialTextIsIgnored)
{
    auto table = MakeExampleTable();
    const Bytes file = EncodeHotkeyTable(*table);
    auto expected = NewTable();
    ASSERT_EQ(TableLoadOutcome::Clean, Decode(file, *expected));

    // From one byte to one short of a whole text, so none of these tails may be taken for a third
    // record.
    for (size_t extra : {size_t{1}, size_t{50}, size_t{FileTextSize - 1}}) {
        Bytes longer = file;
        longer.insert(longer.end(), extra, 'z');
        auto loaded = NewTable();
        EXPECT_EQ(TableLoadOutcome::Clean, Decode(longer, *loaded)) << extra;
        EXPECT_TRUE(SameBytes(*expected, *loaded)) << extra;
    }
}

TEST(DecodeHotkeyTable, NoBytesGiveEmptyAndClearTheTable)
{
    // The table starts out filled, to show that loading clears it instead of leaving the old
    // hotkeys.
    auto table = MakeExampleTable();
    EXPECT_EQ(TableLoadOutcome::Empty, DecodeHotkeyTable(nullptr, 0, *table));
    EXPECT_TRUE(IsAllZero(*table));
}

TEST(DecodeHotkeyTable, CountAbove95IsRejectedAndLeavesTheTableEmpty)
{
    // 96 is the first count refused; the two large ones would turn negative if the count were read
    // as signed, and so slip past a plain upper limit.
    for (uint32_t count : {96u, 100u, 0x80000000u, 0xFFFFFFFFu}) {
        auto valid = MakeExampleTable();
        Bytes file = EncodeHotkeyTable(*valid);
        // Only the four count bytes change, lowest first; the rest of the file stays valid, so the
        // count alone causes the refusal.
        file[0] = static_cast<uint8_t>(count);
        file[1] = static_cast<uint8_t>(count >> 8);
        file[2] = static_cast<uint8_t>(count >> 16);
        file[3] = static_cast<uint8_t>(count >> 24);
        auto table = MakeExampleTable();
        EXPECT_EQ(TableLoadOutcome::Rejected, Decode(file, *table)) << count;
        EXPECT_TRUE(IsAllZero(*table)) << count;
    }
}

TEST(DecodeHotkeyTable, FileEndingInsideTheSlotsKeepsWhatIsThere)
{
    const HotkeySlot first = MakeSlot(ModCtrl, 30, ActMinimize, 0);
    // Enabled is 0 here, so that the zeros read in place of the lost bytes give back the very same
    // slot.
    const HotkeySlot second = MakeSlot(ModAlt, 31, ActMaximize, 0, 0);
    Bytes file = BuildFile({2, {first, second}, {}, {}});
    // Cut inside the second slot, after its action byte: the zeros that stand in
    // for Enabled and Parameter are what the slot held anyway.
    file.resize(16 + 16 + 4);
    auto table = NewTable();

    ASSERT_EQ(TableLoadOutcome::Clean, Decode(file, *table));
    EXPECT_EQ(2u, table->Header.NormalCount);
    EXPECT_TRUE(SameSlot(first, table->Slots[0]));
    EXPECT_TRUE(SameSlot(second, table->Slots[1]));
}

TEST(DecodeHotkeyTable, FileEndingBeforeCountedSlotsIsRecounted)
{
    const HotkeySlot only = MakeSlot(ModCtrl, 30, ActMinimize, 0);
    Bytes file = BuildFile({5, {only}, {}, {}});
    // Only the header and one slot remain. The other four counted slots read as zeros, thus as
    // free, and the count has to drop from 5 to 1, which makes this a repair.
    file.resize(16 + 16);
    auto table = NewTable();

    ASSERT_EQ(TableLoadOutcome::Repaired, Decode(file, *table));
    EXPECT_EQ(1u, table->Header.NormalCount);
    EXPECT_TRUE(SameSlot(only, table->Slots[0]));
    EXPECT_TRUE(ObeysTableRules(*table));
}

TEST(DecodeHotkeyTable, FileEndingInsideTheHeader)
{
    auto table = NewTable();
    // The count and the two lower bytes of the next field; its missing upper bytes read as zero,
    // which gives 7.
    const Bytes shortHeader = {0, 0, 0, 0, 7, 0};
    ASSERT_EQ(TableLoadOutcome::Clean, Decode(shortHeader, *table));
    EXPECT_EQ(7u, table->Header.MainWindow);
    EXPECT_TRUE(ObeysTableRules(*table));
}

// ---- one damaged file per kind of repair ----

struct DamageCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the list.
    const char* name;
    FileContents contents;
    // A plain function pointer: the lambdas below can capture nothing and reach ctrlA and altB as
    // constants of this file.
    void (*check)(const HotkeyTable&);
};

class RepairTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(RepairTest, MendsTheFileIntoATableThatObeysTheRules)
{
    auto table = NewTable();
    // Repaired is required, not just a table in order: Clean would mean that the damage went
    // unnoticed. The ASSERT ends the test before the case's own check looks at a table that did
    // not load.
    ASSERT_EQ(TableLoadOutcome::Repaired, Decode(BuildFile(GetParam().contents), *table));
    EXPECT_TRUE(ObeysTableRules(*table));
    GetParam().check(*table);
}

// Two valid slots that serve as undamaged neighbours. They must be defined before damageCases,
// which copies them, as such objects are initialised in the order of the file.
const HotkeySlot ctrlA = MakeSlot(ModCtrl, 30, ActMinimize, 0);
const HotkeySlot altB = MakeSlot(ModAlt, 48, ActMaximize, 0);

// Each case lists the count, the normal slots, the Fn slots and the texts, followed by the check
// of what is left after loading.
const DamageCase damageCases[] = {
    {"BadNormalModifierFreesSlot",
     {2, {MakeSlot(3, 30, ActMinimize, 0), ctrlA}, {}, {}},
     [](const HotkeyTable& t) {
         // The slot with modifier 3 is gone, and ctrlA has moved from 1 to 0 to close the gap.
         EXPECT_EQ(1u, t.Header.NormalCount);
         EXPECT_TRUE(SameSlot(ctrlA, t.Slots[0]));
     }},
    {"BadFnModifierFreesSlot",
     {0, {}, {MakeSlot(ModAlt, 59, ActMinimize, 0), MakeSlot(128, 60, ActNone, 0)}, {}},
     [](const HotkeyTable& t) { EXPECT_TRUE(IsAllZero(t)); }},
    {"ScanCodeZeroFreesSlot",
     {2, {MakeSlot(ModCtrl, 0, ActMinimize, 0), altB}, {MakeSlot(FnModifier, 0, ActNone, 0)}, {}},
     [](const HotkeyTable& t) {
         EXPECT_EQ(1u, t.Header.NormalCount);
         EXPECT_TRUE(SameSlot(altB, t.Slots[0]));
         EXPECT_FALSE(IsSlotUsed(t.Slots[FirstFnSlot]));
     }},
    {"UnknownActionBecomesNone",
     {2,
      {MakeSlot(ModCtrl, 30, 25, 9), MakeSlot(ModCtrl, 31, 255, -1)},
      {MakeSlot(FnModifier, 5, 32, 3)},
      {}},
     [](const HotkeyTable& t) {
         // The key and the Enabled mark survive; only the action and its parameter are reset, so
         // the user's combination is not lost.
         for (int i : {0, 1, FirstFnSlot}) {
             EXPECT_EQ(ActNone, t.Slots[i].Action) << i;
             EXPECT_EQ(0, t.Slots[i].Parameter) << i;
             EXPECT_EQ(1u, t.Slots[i].Enabled) << i;
         }
     }},
    {"StepClampedIntoRange",
     {3,
      {MakeSlot(ModCtrl, 30, ActMoveLeft, 0), MakeSlot(ModCtrl, 31, ActShrinkDown, 51),
       MakeSlot(ModCtrl, 32, ActExtendUp, -7)},
      {MakeSlot(FnModifier, 5, ActMoveUp, 0x7FFFFFFF)},
      {}},
     [](const HotkeyTable& t) {
         // 0 and -7 are raised to 1, while 51 and 0x7FFFFFFF come down to MaxStep.
         EXPECT_EQ(1, t.Slots[0].Parameter);
         EXPECT_EQ(MaxStep, t.Slots[1].Parameter);
         EXPECT_EQ(1, t.Slots[2].Parameter);
         EXPECT_EQ(MaxStep, t.Slots[FirstFnSlot].Parameter);
     }},
    {"ParameterOfPlainActionZeroed",
     {2, {MakeSlot(ModCtrl, 30, ActNone, 4), MakeSlot(ModCtrl, 31, ActRunExplorer, -1)}, {}, {}},
     [](const HotkeyTable& t) {
         // Neither action takes a parameter, so 4 and -1 both become 0.
         EXPECT_EQ(0, t.Slots[0].Parameter);
         EXPECT_EQ(0, t.Slots[1].Parameter);
     }},
    {"EnabledBecomesOne",
     {1,
      {MakeSlot(ModCtrl, 30, ActMinimize, 0, 7)},
      {MakeSlot(FnModifier, 5, ActNone, 0, 0x80000000)},
      {}},
     [](const HotkeyTable& t) {
         // 7 and 0x80000000 both count as switched on; a 0 would stay 0.
         EXPECT_EQ(1u, t.Slots[0].Enabled);
         EXPECT_EQ(1u, t.Slots[FirstFnSlot].Enabled);
     }},
    {"RunProgramWithMissingTextGetsEmptyRecord",
     // The later slot names text 0, so the fresh record must not take it.
     {2,
      {MakeSlot(ModCtrl, 30, ActRunProgram, 4), MakeSlot(ModCtrl, 31, ActRunProgram, 0)},
      {},
      {"kept.exe"}},
     [](const HotkeyTable& t) {
         // The file has a single text, so text 4 is missing and slot 0 gets a new, empty record 1.
         EXPECT_EQ(1, t.Slots[0].Parameter);
         EXPECT_EQ(ActRunProgram, t.Slots[0].Action);
         EXPECT_STREQ("", t.Paths[1].Text);
         EXPECT_EQ(0, t.Slots[1].Parameter);
         EXPECT_STREQ("kept.exe", t.Paths[0].Text);
         EXPECT_EQ(2, RecordsInUse(t));
     }},
    {"RunProgramWithNegativeIndexGetsEmptyRecord",
     {0, {}, {MakeSlot(FnModifier, 5, ActRunProgram, -1)}, {}},
     [](const HotkeyTable& t) {
         // A program slot has to own a record, so an empty one is made; a browser slot would keep
         // -1 instead.
         EXPECT_EQ(0, t.Slots[FirstFnSlot].Parameter);
         EXPECT_EQ(1u, t.Paths[0].InUse);
         EXPECT_STREQ("", t.Paths[0].Text);
     }},
    {"RunBrowserWithMissingTextLosesUrl",
     {1,
      {MakeSlot(ModCtrl, 30, ActRunBrowser, 1)},
      {MakeSlot(FnModifier, 5, ActRunBrowser, 100000)},
      {"only text"}},
     [](const HotkeyTable& t) {
         // Index 1 is the first beyond the only text. The action stays and the URL is dropped; as
         // no slot names text 0, that record is freed as well.
         EXPECT_EQ(ActRunBrowser, t.Slots[0].Action);
         EXPECT_EQ(NoPathRecord, t.Slots[0].Parameter);
         EXPECT_EQ(NoPathRecord, t.Slots[FirstFnSlot].Parameter);
         EXPECT_EQ(0, RecordsInUse(t));
     }},
    {"SharedTextIsCopied",
     {2, {MakeSlot(ModCtrl, 30, ActRunProgram, 0), MakeSlot(ModCtrl, 31, ActRunBrowser, 0)},
      {MakeSlot(FnModifier, 5, ActRunProgram, 0)}, {"shared"}},
     [](const HotkeyTable& t) {
         // The first user keeps record 0 and the later two receive copies in 1 and 2, so that each
         // slot owns its text and changing one leaves the others alone.
         EXPECT_EQ(0, t.Slots[0].Parameter);
         EXPECT_EQ(1, t.Slots[1].Parameter);
         EXPECT_EQ(2, t.Slots[FirstFnSlot].Parameter);
         for (int i = 0; i < 3; ++i)
             EXPECT_STREQ("shared", t.Paths[i].Text) << i;
         EXPECT_EQ(3, RecordsInUse(t));
     }},
    {"DuplicateKeyFreesTheLaterSlot",
     {3, {MakeSlot(ModCtrl, 30, ActMinimize, 0), altB, MakeSlot(ModCtrl, 30, ActRunProgram, 0)},
      {MakeSlot(FnModifier, 5, ActNone, 0), MakeSlot(FnModifier, 5, ActMaximize, 0)}, {"dropped"}},
     [](const HotkeyTable& t) {
         // The first slot with a key wins. The third slot repeats Ctrl with scan code 30 and goes,
         // taking its text along, so no record remains in use.
         EXPECT_EQ(2u, t.Header.NormalCount);
         EXPECT_EQ(ActMinimize, t.Slots[0].Action);
         EXPECT_TRUE(SameSlot(altB, t.Slots[1]));
         EXPECT_FALSE(IsSlotUsed(t.Slots[2]));
         EXPECT_EQ(ActNone, t.Slots[FirstFnSlot].Action);
         EXPECT_FALSE(IsSlotUsed(t.Slots[FirstFnSlot + 1]));
         EXPECT_EQ(0, RecordsInUse(t));
     }},
    {"JunkInFreeSlotIsZeroed",
     {0, {}, {ctrlA, MakeSlot(0, 0, 0, 0, 1), MakeSlot(0, 7, ActRunProgram, 0)}, {"junk"}},
     [](const HotkeyTable& t) {
         // ctrlA is valid here because ModCtrl and FnModifier are both stored as 1. The two slots
         // behind it have modifier 0 and are cleared, and a free slot's parameter does not keep a
         // text in use.
         EXPECT_TRUE(SameSlot(ctrlA, t.Slots[FirstFnSlot]));
         EXPECT_FALSE(IsAllZero(t));
         EXPECT_EQ(0, RecordsInUse(t));
     }},
    {"UnreferencedTextIsFreed",
     {1, {MakeSlot(ModCtrl, 30, ActRunProgram, 1)}, {}, {"orphan", "used", "orphan too"}},
     [](const HotkeyTable& t) {
         // Loading frees texts 0 and 2 but leaves the used one at 1; renumbering is left to the
         // encoder.
         EXPECT_EQ(1, t.Slots[0].Parameter);
         EXPECT_STREQ("used", t.Paths[1].Text);
         EXPECT_STREQ("", t.Paths[0].Text);
         EXPECT_STREQ("", t.Paths[2].Text);
         EXPECT_EQ(1, RecordsInUse(t));
     }},
    {"FreeSlotsInsideTheCountArePackedOut",
     {4, {HotkeySlot{}, ctrlA, HotkeySlot{}, altB}, {}, {}},
     [](const HotkeyTable& t) {
         // The count falls from 4 to 2, and the used slots move together in their old order.
         EXPECT_EQ(2u, t.Header.NormalCount);
         EXPECT_TRUE(SameSlot(ctrlA, t.Slots[0]));
         EXPECT_TRUE(SameSlot(altB, t.Slots[1]));
         EXPECT_FALSE(IsSlotUsed(t.Slots[2]));
         EXPECT_FALSE(IsSlotUsed(t.Slots[3]));
     }},
};

INSTANTIATE_TEST_SUITE_P(DamagedFiles, RepairTest, ::testing::ValuesIn(damageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

TEST(DecodeHotkeyTable, ReservedBytesAreKeptAsLoaded)
{
    HotkeySlot slot = MakeSlot(ModCtrl, 30, ActMinimize, 0);
    slot.Reserved1 = 0x5A;
    slot.Reserved2 = 0xCAFEF00D;
    auto table = NewTable();
    // Clean, since unusual values in the reserved fields are not damage.
    ASSERT_EQ(TableLoadOutcome::Clean, Decode(BuildFile({1, {slot}, {}, {}}), *table));
    EXPECT_TRUE(SameSlot(slot, table->Slots[0]));
}

// ---- arbitrary input: fixed seed, so failures reproduce ----

// Every slot kind, texts of several lengths and every normal slot in use.
TablePtr MakeFullTable()
{
    auto table = NewTable();
    const uint8_t modifiers[] = {ModCtrl, ModAlt, ModShift, ModCtrlAlt,
                                 ModAltShift, ModCtrlShift, ModCtrlAltShift};
    // The action repeats every seven slots and so does the modifier, which gives seven fixed
    // pairs.
    const uint8_t actions[] = {ActNone, ActMoveLeft, ActShrinkDown, ActMinimize, ActRunExplorer,
                               ActRunBrowser, ActRunProgram};
    for (int i = 0; i < SlotCount; ++i) {
        bool fn = IsFnSlot(i);
        uint8_t action = actions[i % 7];
        // 1 + i % MaxStep stays within 1 and MaxStep, the range the table rules allow.
        int32_t parameter = IsStepAction(action) ? 1 + i % MaxStep : 0;
        // Browser slots alternate: slot 5 is odd and gets no URL, slot 12 is even and gets one.
        if (action == ActRunProgram || (action == ActRunBrowser && i % 2 == 0)) {
            // Records are handed out from the end downwards, one per slot, so the encoder has to
            // renumber them all.
            parameter = PathRecordCount - 1 - i;
            // The lengths pass the file's limit: slot 20 gets 140 characters, of which the file
            // keeps 128.
            const size_t length = static_cast<size_t>(i * 7 % PathTextSize);
            SetRecord(*table, parameter, std::string(length, static_cast<char>('a' + i % 26)));
        } else if (action == ActRunBrowser) {
            parameter = NoPathRecord;
        }
        uint8_t modifier = fn ? FnModifier : modifiers[i % 7];
        // Scan codes start at 1 and differ from slot to slot, so no slot counts as free or as a
        // duplicate.
        uint8_t scanCode = static_cast<uint8_t>(1 + i);
        table->Slots[i] = MakeSlot(modifier, scanCode, action, parameter, i % 3 != 0);
    }
    table->Header.NormalCount = NormalSlotCount;
    return table;
}

// Half of the bytes come from a list of edge values, such as 31 and 32 around the last known
// action or 95 and 96 around the largest count, which evenly spread bytes would seldom hit.
uint8_t InterestingByte(std::mt19937& rng)
{
    const uint8_t values[] = {0, 1, 2, 3, 4, 21, 31, 32, 50, 51, 64, 95, 96, 0x7F, 0x80, 0xFF};
    return (rng() % 2) ? values[rng() % sizeof values] : static_cast<uint8_t>(rng());
}

Bytes MutatedFile(const Bytes& valid, std::mt19937& rng)
{
    // One to eight bytes are changed, which leaves most of a valid file intact and so reaches the
    // finer repairs. The file must not be empty, as its size is the divisor.
    Bytes file = valid;
    int edits = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < edits; ++i)
        file[rng() % file.size()] = InterestingByte(rng);
    switch (rng() % 4) {
    // The 1 added lets the new length be anything from nothing to the whole file. One time in four
    // it is cut here, one in four it grows by up to 399 equal bytes, and otherwise it keeps its
    // size.
    case 0: file.resize(rng() % (file.size() + 1)); break;
    case 1: file.insert(file.end(), rng() % 400, InterestingByte(rng)); break;
    default: break;
    }
    return file;
}

Bytes RandomFile(std::mt19937& rng)
{
    Bytes file(rng() % 2000);
    for (uint8_t& byte : file)
        byte = InterestingByte(rng);
    // Mostly keep the count plausible so the slots get looked at.
    if (file.size() >= 4 && rng() % 8 != 0) {
        // 0 to 99, so a few counts still lie above the limit of 95. Four random bytes would nearly
        // always give a count that is refused at once.
        file[0] = static_cast<uint8_t>(rng() % 100);
        file[1] = file[2] = file[3] = 0;
    }
    return file;
}

TEST(DecodeHotkeyTable, AnyBytesGiveATableThatObeysTheRules)
{
    auto full = MakeFullTable();
    // The starting table must itself be in order, or the changed files would not differ from a
    // valid one by the edits alone.
    ASSERT_TRUE(ObeysTableRules(*full));
    const Bytes valid = EncodeHotkeyTable(*full);
    std::mt19937 rng(20240611);
    auto table = NewTable();
    auto reloaded = NewTable();

    for (int round = 0; round < 4000; ++round) {
        // Even rounds change a valid file, odd rounds use random bytes, 2000 of each.
        const Bytes file = round % 2 ? RandomFile(rng) : MutatedFile(valid, rng);
        // The same table is loaded into again and again, so anything left from the round before
        // would break the rules or the zero check.
        TableLoadOutcome outcome = Decode(file, *table);
        ASSERT_TRUE(ObeysTableRules(*table)) << "round " << round;
        if (outcome == TableLoadOutcome::Empty || outcome == TableLoadOutcome::Rejected) {
            ASSERT_TRUE(IsAllZero(*table)) << "round " << round;
            continue;
        }
        // Whatever was mended is written out as a file that loads clean.
        const Bytes rewritten = EncodeHotkeyTable(*table);
        // Mending has to be complete in one pass: the rewritten file needs no repair, and encoding
        // it again gives the same bytes.
        ASSERT_EQ(TableLoadOutcome::Clean, Decode(rewritten, *reloaded)) << "round " << round;
        ASSERT_EQ(rewritten, EncodeHotkeyTable(*reloaded)) << "round " << round;
    }
}

TEST(DecodeHotkeyTable, FullTableRoundTripsClean)
{
    auto full = MakeFullTable();
    const Bytes file = EncodeHotkeyTable(*full);
    auto table = NewTable();
    ASSERT_EQ(TableLoadOutcome::Clean, Decode(file, *table));
    // The files are compared, not the tables: long texts have been cut and records renumbered, so
    // the loaded table differs from the original in memory.
    EXPECT_EQ(file, EncodeHotkeyTable(*table));
}

} // namespace
