// The block through which the main window tells the key source which slots
// are armed: what a reader sees, whole records under concurrent writes, and
// the hooks of the real main window writing it.
#include "Hotkey/Hotkey.h"
#include "actions/KeySource.h"
#include "actions/KeySourceBlock.h"
#include "actions/TableFile.h"
#include "platform/TComboBox.h"
#include "platform/TListView.h"
#include "tests/support/MainFormHarness.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <atomic>
#include <map>
#include <thread>

namespace {

// Two test runs at once get different blocks through the process id, and the tests within one run
// get different blocks through the hint, so no writer takes over slots that another test is
// reading.
std::string PrivateBlockName(const char* hint)
{
    return std::string("Local\\HotkeyKeySourceSlots.") + hint + "." + std::to_string(GetCurrentProcessId());
}

// slot index -> {Modifier, ScanCode} of every armed record.
std::map<int, std::pair<int, int>> ArmedIn(const KeySourceBlock& block)
{
    std::map<int, std::pair<int, int>> armed;
    int misnamed = 0;
    // Unarmed slots are left out of the map, so an empty map means that nothing is armed. Wrongly
    // numbered records are counted and checked once after the loop, which gives one failure
    // instead of one for each slot.
    for (int i = 0; i < SlotCount; ++i) {
        const SlotRecord record = block.Record(i);
        misnamed += record.SlotIndex == i ? 0 : 1;
        if (record.Armed)
            armed[i] = {record.Modifier, record.ScanCode};
    }
    EXPECT_EQ(misnamed, 0) << "every record names its own slot";
    return armed;
}

// The desktop window exists for the whole test and needs no cleanup, which suits tests that only
// compare the handle stored in the block.
HWND SomeWindow()
{
    return GetDesktopWindow();
}

std::string UserSid()
{
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    // The SID that TOKEN_USER points to lies in this same buffer, so the buffer must live until
    // the conversion to text is done. The token itself can be closed earlier, because the query
    // has copied the data.
    unsigned char buffer[256] = {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
    CloseHandle(token);
    char* sid = nullptr;
    if (!ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid))
        return "";
    const std::string text = sid;
    LocalFree(sid);
    return text;
}

// A program running as administrator makes its objects for administrators
// by default; the block names the user, so that the user's key source
// running without can open it, from the medium integrity level up.
TEST(KeySourceBlockTest, TheBlockIsMadeForTheSameUserAtAnyIntegrityLevelFromMediumUp)
{
    const std::string name = PrivateBlockName("access");
    KeySourceBlock writer = KeySourceBlock::Publish(name, SomeWindow());
    ASSERT_TRUE(writer.IsOpen());
    // READ_CONTROL is enough to read the security descriptor; the contents of the block are not
    // mapped here.
    HANDLE mapping = OpenFileMappingA(READ_CONTROL, FALSE, name.c_str());
    ASSERT_NE(mapping, nullptr);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetSecurityInfo(mapping, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION,
                              nullptr, nullptr, nullptr, nullptr, &descriptor),
              DWORD(ERROR_SUCCESS));
    char* text = nullptr;
    ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorA(
        descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION, &text, nullptr));
    // Owner and group were not requested, so the text starts with the access list. The check below
    // uses rfind at position 0 as a prefix test, so an integrity label after the list does not
    // fail it.
    const std::string sddl = text;
    LocalFree(text);
    LocalFree(descriptor);
    CloseHandle(mapping);
    // Wine keeps no integrity labels; the list of who may open it is kept.
    EXPECT_EQ(sddl.rfind("D:(A;;GA;;;" + UserSid() + ")(A;;GA;;;SY)", 0), 0u) << sddl;
}

TEST(KeySourceBlockTest, AReaderSeesOnlyAPublishedBlockAndEveryChangeInIt)
{
    const std::string name = PrivateBlockName("changes");
    EXPECT_FALSE(KeySourceBlock::Open(name).IsOpen()) << "no program: nothing to read";

    KeySourceBlock writer = KeySourceBlock::Publish(name, SomeWindow());
    ASSERT_TRUE(writer.IsOpen());
    const KeySourceBlock reader = KeySourceBlock::Open(name);
    ASSERT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.MainWindow(), SomeWindow());
    EXPECT_TRUE(ArmedIn(reader).empty());

    // Read before both Arm calls, so the later comparison shows that the counter rose over the two
    // together, not after each one.
    uint32_t generation = reader.Generation();
    writer.Arm(3, ModCtrlAlt, 19);
    writer.Arm(97, FnModifier, 72);
    EXPECT_EQ(ArmedIn(reader), (std::map<int, std::pair<int, int>>{{3, {ModCtrlAlt, 19}}, {97, {FnModifier, 72}}}));
    EXPECT_GT(reader.Generation(), generation) << "the reader learns that it must look again";

    generation = reader.Generation();
    // These are just below the first slot, just past the last one, and the largest value a byte
    // can hold. An unchanged generation shows that such a call does not even make readers look
    // again.
    for (int outside : {-1, 100, 255})
        writer.Arm(outside, ModCtrl, 30);
    EXPECT_EQ(reader.Generation(), generation) << "slot indexes outside the table change nothing";

    writer.Disarm(3);
    EXPECT_EQ(ArmedIn(reader), (std::map<int, std::pair<int, int>>{{97, {FnModifier, 72}}}));
    EXPECT_GT(reader.Generation(), generation);
}

TEST(KeySourceBlockTest, ANewProgramTakesOverABlockLeftBehindWithNothingArmed)
{
    const std::string name = PrivateBlockName("left-behind");
    // Unlike the desktop window, this one can be destroyed, which lets the test leave a dead
    // handle in the block.
    HWND firstWindow = CreateWindowExA(0, "STATIC", "first", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    KeySourceBlock first = KeySourceBlock::Publish(name, firstWindow);
    first.Arm(5, ModShift, 30);
    // Must be opened before the first writer lets go: a named mapping lasts only while something
    // holds it, and without this reader the second Publish would start with a new block instead of
    // the old one.
    const KeySourceBlock reader = KeySourceBlock::Open(name);  // the key source keeps the block alive
    first = KeySourceBlock{};                                   // ended without disarming
    DestroyWindow(firstWindow);
    EXPECT_FALSE(IsWindow(reader.MainWindow())) << "the reader can tell the block's window is gone";

    // Slot 5 is still marked armed at this point, so Publish has to clear the old records as well
    // as replace the window. The reader sees both without opening the block again.
    const KeySourceBlock second = KeySourceBlock::Publish(name, SomeWindow());
    ASSERT_TRUE(second.IsOpen());
    EXPECT_EQ(reader.MainWindow(), SomeWindow());
    EXPECT_TRUE(ArmedIn(reader).empty());
}

TEST(KeySourceBlockTest, AReaderNeverSeesHalfOfOneRecordAndHalfOfAnother)
{
    const std::string name = PrivateBlockName("torn");
    KeySourceBlock writer = KeySourceBlock::Publish(name, SomeWindow());
    const KeySourceBlock reader = KeySourceBlock::Open(name);
    ASSERT_TRUE(reader.IsOpen());
    std::atomic<bool> done{false};
    // The two records differ in both modifier and scan code, so a mixture such as ModCtrl with
    // 0xF0 matches neither and is counted as torn.
    std::thread writing([&] {
        for (int i = 0; i < 200000; ++i) {
            if (i % 2)
                writer.Arm(7, ModCtrl, 0x10);
            else
                writer.Arm(7, ModCtrlAltShift, 0xF0);
        }
        // Disarming comes before done is set, so the reader may also meet the change from armed to
        // unarmed. An unarmed record counts as whole only if its modifier and scan code are both
        // zero.
        writer.Disarm(7);
        done = true;
    });
    int torn = 0, reads = 0;
    while (!done) {
        const SlotRecord r = reader.Record(7);
        const bool whole = (!r.Armed && r.Modifier == 0 && r.ScanCode == 0) ||
                           (r.Armed && r.Modifier == ModCtrl && r.ScanCode == 0x10) ||
                           (r.Armed && r.Modifier == ModCtrlAltShift && r.ScanCode == 0xF0);
        torn += whole ? 0 : 1;
        ++reads;
    }
    writing.join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
}

// Slots 0, 2 and 95 are enabled while 1 and 96 are not, so each kind has a slot that must stay out
// of the block at the start. NormalCount covers slots 0 to 2 only; the Fn slots keep their fixed
// indexes.
std::vector<uint8_t> ArmingTable()
{
    return TableFileBytes([](HotkeyTable& t) {
        PutSlot(t, 0, ModCtrlAlt, 19, ActMoveLeft, 5, 1);
        PutSlot(t, 1, ModShift, 32, ActMoveUp, 5, 0);
        PutSlot(t, 2, ModCtrl, 75, ActMaximize, 0, 1);
        t.Header.NormalCount = 3;
        PutSlot(t, 95, FnModifier, 72, ActMinimize, 0, 1);
        PutSlot(t, 96, FnModifier, 30, ActMaximize, 0, 0);
    });
}

class MainWindowBlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the table must be on disk before the harness loads it, and the main
        // window must have published its block before the reader can open it.
        const std::string folder = MakeScratchFolder("block");
        WriteWholeFile(folder + "Hotkey.tbl", ArmingTable());
        harness_ = std::make_unique<MainFormHarness>(folder);
        reader_ = KeySourceBlock::Open(KeySourceBlockName.Get());
    }

    std::map<int, std::pair<int, int>> Armed() const { return ArmedIn(reader_); }

    std::unique_ptr<MainFormHarness> harness_;
    KeySourceBlock reader_;
};

TEST_F(MainWindowBlockTest, TheBlockNamesTheMainWindowAndTheEnabledSlotsFromTheStart)
{
    ASSERT_TRUE(reader_.IsOpen());
    EXPECT_NE(KeySourceBlockName.Get().find("test"), std::string::npos) << "never the session's real block";
    EXPECT_EQ(reader_.MainWindow(), harness_->Form()->Handle());
    EXPECT_EQ(Armed(), (std::map<int, std::pair<int, int>>{
                           {0, {ModCtrlAlt, 19}}, {2, {ModCtrl, 75}}, {95, {FnModifier, 72}}}));
    // The reader's own hold keeps the block readable after the run has ended.
    harness_->Finish();
    EXPECT_TRUE(Armed().empty()) << "the end of the run disarms everything";
}

TEST_F(MainWindowBlockTest, CheckBoxesAndCommandsArmAndDisarmInTheBlock)
{
    THotkeyForm* form = harness_->Form();
    harness_->ShowAndActivate();
    form->FnHotkeyTableListView->Items[0]->SetChecked(false);  // slot 95
    EXPECT_EQ(Armed().count(95), 0u);
    EXPECT_TRUE(ObeysTableRules(*Table));

    form->HotkeyKindComboBox->SetItemIndex(1);  // the normal kind
    // Only the listed kind is enabled: slot 1, disabled in the table, becomes armed, while 95
    // stays off after its box was cleared and 96 stays off as the table left it.
    form->EnableAllButtonClick(nullptr);
    EXPECT_EQ(Armed(), (std::map<int, std::pair<int, int>>{
                           {0, {ModCtrlAlt, 19}}, {1, {ModShift, 32}}, {2, {ModCtrl, 75}}}));
    EXPECT_TRUE(ObeysTableRules(*Table));
    form->DisableAllButtonClick(nullptr);
    EXPECT_TRUE(Armed().empty());
    EXPECT_TRUE(ObeysTableRules(*Table));
}

TEST_F(MainWindowBlockTest, DisarmingEachFnPositionClearsItsOwnRecord)
{
    HotkeySlot candidate{};
    candidate.Modifier = FnModifier;
    candidate.Enabled = 1;
    for (int position = 0; position < FnSlotCount; ++position) {
        SCOPED_TRACE(position);
        candidate.ScanCode = uint8_t(2 + position);
        // Registering takes the slot index but unregistering takes the position within the Fn
        // kind: position 2 is registered as slot 97 and unregistered as 2.
        ASSERT_TRUE(RegisterFnHotkey(candidate, FirstFnSlot + position));
        // Without this check, the one after unregistering would also pass for a slot that had
        // never been armed.
        ASSERT_EQ(Armed().count(FirstFnSlot + position), 1u);
        EXPECT_TRUE(UnregisterFnHotkey(position));
        EXPECT_EQ(Armed().count(FirstFnSlot + position), 0u) << "still armed in the block";
    }
}

// What the program sees of the process the block names: a key source that
// runs, one that ended, an id now used by another program, and one the
// system will not open (a key source running as administrator, as Windows
// refuses it to a program that is not).
TEST_F(MainWindowBlockTest, OnlyAKeySourceThatIsGoneCountsAsEnded)
{
    const KeySourceProcess source;  // it finds no program: the tests' block has a name of its own
    ASSERT_TRUE(source.Running());
    EXPECT_EQ(LookAtKeySourceProcess(source.Id()), ProcessLook::Running);
    EXPECT_EQ(LookAtKeySourceProcess(EndedProcessId()), ProcessLook::Gone);
    // This test's process is running but is not a key source, so a live id alone does not count as
    // Running.
    EXPECT_EQ(LookAtKeySourceProcess(GetCurrentProcessId()), ProcessLook::Gone) << "the id was used again";

    // The error code is set along with the null handle so that the failure reads as a refusal, not
    // as a process that no longer exists.
    OpenKeySourceProcess.Replace([](DWORD) -> HANDLE {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    });
    EXPECT_EQ(LookAtKeySourceProcess(source.Id()), ProcessLook::Unknown);
    reader_.NameKeySource(source.Id());
    EXPECT_FALSE(KeySourceProcessEnded()) << "not to be opened is not ended";
    EXPECT_EQ(PublishedKeySourceProcess(), source.Id());
    ForgetKeySourceProcess(source.Id());  // the block outlives the test's window
}

TEST_F(MainWindowBlockTest, ARefusedFnKeyAndIndexesOutsideTheKindArmNothing)
{
    RegisterFnHotkeyRefusal.Replace([](const HotkeySlot&, int) { return true; });
    HotkeySlot candidate{};
    candidate.Modifier = FnModifier;
    candidate.ScanCode = 30;
    candidate.Enabled = 1;
    EXPECT_FALSE(RegisterFnHotkey(candidate, 96));
    // Restored here so that the refusal has no part in the results of the calls that follow.
    RegisterFnHotkeyRefusal.Restore();

    const auto before = Armed();
    HotkeySlot normal{};
    normal.Modifier = ModCtrl;
    normal.ScanCode = 30;
    // These calls return true although they arm and disarm nothing, so only the comparison with
    // the earlier state at the end can show a stray change.
    EXPECT_TRUE(RegisterNormalHotkey(normal, 97)) << "results stay as they were";
    EXPECT_TRUE(RegisterNormalHotkey(normal, -1));
    EXPECT_TRUE(RegisterFnHotkey(candidate, 3));
    EXPECT_TRUE(UnregisterFnHotkey(-95));  // would name slot 0
    // Position 5 would be slot 100, one past the table.
    EXPECT_TRUE(UnregisterFnHotkey(5));
    // Slot 95 is armed from the start but belongs to the Fn kind, so the normal function must
    // leave it armed.
    EXPECT_TRUE(UnregisterNormalHotkey(95));
    EXPECT_EQ(Armed(), before);
}

// The key source learns which armed slots repeat (their key-ups end a
// repeat left behind), and names its process for the program to watch.
TEST_F(MainWindowBlockTest, TheBlockMarksRepeatingSlotsAndNamesTheKeySourceUntilItEnds)
{
    EXPECT_TRUE(reader_.Record(0).Repeats) << "a move";
    EXPECT_FALSE(reader_.Record(2).Repeats) << "a maximize";
    EXPECT_FALSE(reader_.Record(95).Repeats);

    EXPECT_FALSE(KeySourceProcessEnded()) << "no key source named";
    const KeySourceProcess source;  // it finds no program: the tests' block has a name of its own
    ASSERT_TRUE(source.Running());
    reader_.NameKeySource(source.Id());
    EXPECT_EQ(PublishedKeySourceProcess(), source.Id());
    EXPECT_FALSE(KeySourceProcessEnded()) << "it runs";

    reader_.NameKeySource(EndedProcessId());
    // The first call that finds the process gone returns true and also clears the id from the
    // block. The end is therefore reported once, and the last call sees no key source named and
    // returns false.
    EXPECT_TRUE(KeySourceProcessEnded());
    EXPECT_EQ(PublishedKeySourceProcess(), 0u) << "forgotten once seen ended";
    EXPECT_FALSE(KeySourceProcessEnded());
}

}  // namespace
