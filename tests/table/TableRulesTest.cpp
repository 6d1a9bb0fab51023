/*
 * Checks the structure of a HotkeyTable: which slots belong to Fn, which actions refer to a text
 * record, how records are found and released, and what ObeysTableRules accepts. Slots refer to
 * records by an index in Parameter, so the InUse flags, the slot references and NormalCount have
 * to agree with each other. The rule tests build one valid table anew for each case and apply a
 * small mutation, so a failure points at a single rule.
 */
#include "table/HotkeyTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Fills a record without pointing a slot at it. A table that must stay valid also needs exactly
// one slot whose Parameter is this index. The text and its terminator have to fit the record.
void SetRecord(HotkeyTable& table, int index, const char* text)
{
    table.Paths[index].InUse = 1;
    std::strcpy(table.Paths[index].Text, text);
}

// Compares the whole object, so a change in the header, in a slot or in the bytes behind a text's
// terminator shows too.
bool SameBytes(const HotkeyTable& a, const HotkeyTable& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(IsFnSlot, OnlyTheLastFiveSlots)
{
    EXPECT_FALSE(IsFnSlot(-1));
    EXPECT_FALSE(IsFnSlot(0));
    EXPECT_FALSE(IsFnSlot(94));
    EXPECT_TRUE(IsFnSlot(95));
    EXPECT_TRUE(IsFnSlot(99));
    EXPECT_FALSE(IsFnSlot(100));
}

TEST(UsesPathRecord, RunProgramAlwaysRunBrowserOnlyWithUrl)
{
    struct Case {
        uint8_t action;
        int32_t parameter;
        bool uses;
    };
    // The answer rests on the action and the parameter's value, not on the index being valid: -2
    // and 100 with ActRunBrowser still count as using a record. Code that goes on to index Paths
    // has to check the range itself.
    const Case cases[] = {
        {ActRunProgram, 0, true},   {ActRunProgram, -1, true},  {ActRunProgram, 57, true},
        {ActRunBrowser, -1, false}, {ActRunBrowser, 0, true},   {ActRunBrowser, 99, true},
        {ActRunBrowser, -2, true},  {ActRunBrowser, 100, true},
        {ActNone, 0, false},        {ActMoveLeft, 5, false},    {ActRunExplorer, 3, false},
        {30, 4, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.uses, UsesPathRecord(MakeSlot(ModCtrl, 30, c.action, c.parameter)))
            << "action " << int(c.action) << " parameter " << c.parameter;
    }
}

class PathRecordTest : public ::testing::Test {
protected:
    // The fixture is built anew for each test and make_unique value-initialises the table, so a
    // test starts with all records free.
    std::unique_ptr<HotkeyTable> table = std::make_unique<HotkeyTable>();
};

TEST_F(PathRecordTest, FindFreePathRecordGivesLowestFreeIndex)
{
    EXPECT_EQ(0, FindFreePathRecord(*table));
    SetRecord(*table, 0, "a");
    SetRecord(*table, 1, "b");
    SetRecord(*table, 3, "d");
    EXPECT_EQ(2, FindFreePathRecord(*table));
}

TEST_F(PathRecordTest, FindFreePathRecordGivesNoneWhenAllInUse)
{
    for (int i = 0; i < PathRecordCount; ++i)
        SetRecord(*table, i, "x");
    EXPECT_EQ(NoPathRecord, FindFreePathRecord(*table));
    // Freeing the last record proves that the search reaches the end of the array.
    table->Paths[PathRecordCount - 1].InUse = 0;
    EXPECT_EQ(PathRecordCount - 1, FindFreePathRecord(*table));
}

TEST_F(PathRecordTest, ReleaseFreesTheRecordButKeepsItsText)
{
    SetRecord(*table, 7, "C:\\Tools\\edit.exe");
    ReleasePathRecord(*table, MakeSlot(ModCtrl, 30, ActRunProgram, 7));
    EXPECT_EQ(0u, table->Paths[7].InUse);
    EXPECT_STREQ("C:\\Tools\\edit.exe", table->Paths[7].Text);
}

TEST_F(PathRecordTest, ReleaseLeavesTableAloneWithoutAValidRecord)
{
    SetRecord(*table, 0, "kept");
    SetRecord(*table, 1, "kept too");
    const HotkeyTable before = *table;
    // The first two slots use no record, although 1 is the index of one in use. The other three do
    // count as using one, but their index lies outside 0 to PathRecordCount - 1, so the range
    // check has to stop them.
    const HotkeySlot slots[] = {
        MakeSlot(ModCtrl, 30, ActRunBrowser, NoPathRecord),
        MakeSlot(ModCtrl, 30, ActMoveLeft, 1),
        MakeSlot(ModCtrl, 30, ActRunProgram, -2),
        MakeSlot(ModCtrl, 30, ActRunProgram, PathRecordCount),
        MakeSlot(ModCtrl, 30, ActRunBrowser, 1000000),
    };
    for (const HotkeySlot& slot : slots) {
        ReleasePathRecord(*table, slot);
        EXPECT_TRUE(SameBytes(before, *table)) << "parameter " << slot.Parameter;
    }
}

// A table using every kind of slot; each mutation below breaks exactly one rule.
std::unique_ptr<HotkeyTable> MakeValidTable()
{
    auto table = std::make_unique<HotkeyTable>();
    HotkeySlot* s = table->Slots;
    s[0] = MakeSlot(ModCtrl, 30, ActMoveLeft, 10);
    s[4] = MakeSlot(ModAltShift, 59, ActRunProgram, 2);
    s[10] = MakeSlot(ModCtrlAltShift, 88, ActRunBrowser, NoPathRecord);
    s[20] = MakeSlot(ModShift, 30, ActRunBrowser, 0);
    s[30] = MakeSlot(ModCtrlShift, 2, ActShrinkDown, MaxStep);
    s[30].Enabled = 0;
    s[95] = MakeSlot(FnModifier, 30, ActMaximize, 0);
    s[97] = MakeSlot(FnModifier, 31, ActRunProgram, 7);
    // The used normal slots are 0, 4, 10, 20 and 30. Slot 30 counts although it is disabled; the
    // Fn slots 95 and 97 do not count.
    table->Header.NormalCount = 5;
    // Records 0, 2 and 7 match the parameters of slots 20, 4 and 97, one slot for each record.
    SetRecord(*table, 0, "http://example.invalid/");
    SetRecord(*table, 2, "C:\\Tools\\edit.exe");
    SetRecord(*table, 7, "calc.exe");
    // A released record keeps its text; that is fine.
    std::strcpy(table->Paths[9].Text, "left over");
    return table;
}

TEST(ObeysTableRules, AcceptsAValidTable)
{
    EXPECT_TRUE(ObeysTableRules(*MakeValidTable()));
    EXPECT_TRUE(ObeysTableRules(HotkeyTable{}));
}

struct Mutation {
    const char* name;
    // A plain function pointer, so the lambdas in the tables below cannot capture anything.
    void (*apply)(HotkeyTable&);
};

class ObeysTableRulesTest : public ::testing::TestWithParam<Mutation> {};

TEST_P(ObeysTableRulesTest, DetectsTheBrokenRule)
{
    auto table = MakeValidTable();
    GetParam().apply(*table);
    EXPECT_FALSE(ObeysTableRules(*table));
}

// RecordShared points slot 97 at record 2 and also clears record 7, which would otherwise be left
// as an orphan and break a second rule. UncountedSlot leaves the count at 5 with six slots used.
// UnterminatedText fills record 50, which is free, so the terminator rule covers unused records as
// well.
const Mutation brokenRules[] = {
    {"CountTooLow", [](HotkeyTable& t) { t.Header.NormalCount = 4; }},
    {"CountTooHigh", [](HotkeyTable& t) { t.Header.NormalCount = 6; }},
    {"UncountedSlot", [](HotkeyTable& t) { t.Slots[50] = MakeSlot(ModAlt, 40, ActNone, 0); }},
    {"DuplicateNormalKey", [](HotkeyTable& t) { t.Slots[20].Modifier = ModCtrl; }},
    {"DuplicateFnKey", [](HotkeyTable& t) { t.Slots[97].ScanCode = 30; }},
    {"JunkInFreeSlot", [](HotkeyTable& t) { t.Slots[1].Reserved2 = 1; }},
    {"JunkInFreeFnSlot", [](HotkeyTable& t) { t.Slots[99].Enabled = 1; }},
    {"ModifierNotACode", [](HotkeyTable& t) { t.Slots[0].Modifier = 3; }},
    {"FnModifierNotOne", [](HotkeyTable& t) { t.Slots[95].Modifier = ModAlt; }},
    {"ScanCodeZero", [](HotkeyTable& t) { t.Slots[0].ScanCode = 0; }},
    {"FnScanCodeZero", [](HotkeyTable& t) { t.Slots[95].ScanCode = 0; }},
    {"ActionUnassigned", [](HotkeyTable& t) { t.Slots[0].Action = 22; }},
    {"ActionTooHigh", [](HotkeyTable& t) { t.Slots[0].Action = 32; }},
    {"EnabledTwo", [](HotkeyTable& t) { t.Slots[0].Enabled = 2; }},
    {"StepZero", [](HotkeyTable& t) { t.Slots[0].Parameter = 0; }},
    {"StepTooHigh", [](HotkeyTable& t) { t.Slots[30].Parameter = MaxStep + 1; }},
    {"ParameterOnPlainAction", [](HotkeyTable& t) { t.Slots[95].Parameter = 1; }},
    {"RecordIndexNegative", [](HotkeyTable& t) { t.Slots[20].Parameter = -2; }},
    {"RecordIndexTooHigh", [](HotkeyTable& t) { t.Slots[4].Parameter = PathRecordCount; }},
    {"RecordNotInUse", [](HotkeyTable& t) { t.Paths[2].InUse = 0; }},
    {"RecordShared", [](HotkeyTable& t) { t.Slots[97].Parameter = 2; t.Paths[7] = PathRecord{}; }},
    {"OrphanRecord", [](HotkeyTable& t) { t.Paths[9].InUse = 1; }},
    {"InUseTwo", [](HotkeyTable& t) { t.Paths[7].InUse = 2; }},
    {"UnterminatedText", [](HotkeyTable& t) { std::memset(t.Paths[50].Text, 'x', PathTextSize); }},
};

INSTANTIATE_TEST_SUITE_P(Mutations, ObeysTableRulesTest, ::testing::ValuesIn(brokenRules),
                         [](const ::testing::TestParamInfo<Mutation>& testCase) {
                             // The name becomes part of the test's name, so it has to be unique in
                             // the list and made of letters and digits, without spaces.
                             return std::string(testCase.param.name);
                         });

TEST(ObeysTableRules, AllowsWhatNoRuleForbids)
{
    const Mutation allowed[] = {
        {"SameKeyInNormalAndFn",
         [](HotkeyTable& t) {
             // Scan code 31 is also the key of Fn slot 97; duplicates are looked for among normal
             // and Fn slots separately. The count rises to 6 because slot 1 is now used.
             t.Slots[1] = MakeSlot(ModCtrl, 31, ActNone, 0);
             t.Header.NormalCount = 6;
         }},
        {"SameScanCodeOtherModifier",
         [](HotkeyTable& t) {
             t.Slots[1] = MakeSlot(ModAlt, 30, ActNone, 0);
             t.Header.NormalCount = 6;
         }},
        {"ReservedBytesSet",
         [](HotkeyTable& t) {
             // Reserved fields may hold anything in a used slot, whereas JunkInFreeSlot shows that
             // a free one must keep them zero.
             t.Slots[0].Reserved1 = 9;
             t.Slots[0].Reserved2 = 0xFFFFFFFF;
         }},
        {"ScanCodeWithoutName", [](HotkeyTable& t) { t.Slots[0].ScanCode = 200; }},
        {"TextFillsRecord",
         [](HotkeyTable& t) { std::memset(t.Paths[2].Text, 'x', PathTextSize - 1); }},
        {"LastNormalSlotUsed",
         [](HotkeyTable& t) {
             // The slot is moved, not copied: leaving slot 0 filled would give a duplicate key and
             // a sixth used slot against a count of 5.
             t.Slots[94] = t.Slots[0];
             t.Slots[0] = HotkeySlot{};
         }},
    };
    for (const Mutation& m : allowed) {
        auto table = MakeValidTable();
        m.apply(*table);
        EXPECT_TRUE(ObeysTableRules(*table)) << m.name;
    }
}

} // namespace
