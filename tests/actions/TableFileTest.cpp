// The table file on disk: load, backup of damaged files, atomic save under
// faults, save once, and the task code file that starts the listener.
#include "actions/KeySource.h"
#include "actions/TableFile.h"
#include "app/Startup.h"
#include "platform/FilePaths.h"
#include "table/TableCodec.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>

namespace {

// Exercises the table file in a scratch folder: loading, repair with a backup, saving under
// injected faults, and the task code file that starts the listener. Each test builds a table in
// memory, writes or damages the file, and compares bytes on disk with an encoded table. Globals
// such as ProgramFolder, TableSaved and LoadNotice carry state between the calls, so what a load
// found decides whether a later save may write. A spy on the key source hooks shows which hotkeys
// a save gives up, and FailingFileSystem breaks a chosen step of the save.
std::unique_ptr<HotkeyTable> ZeroTable()
{
    auto table = std::make_unique<HotkeyTable>();
    std::memset(table.get(), 0, sizeof(HotkeyTable));
    return table;
}

// Writes the slot only. Header.NormalCount is left to the caller, who must raise it to cover each
// normal slot in use.
void PutSlot(HotkeyTable& table, int index, uint8_t modifier, uint8_t scanCode, uint8_t action, int32_t parameter,
             uint32_t enabled = 1)
{
    table.Slots[index] = MakeSlot(modifier, scanCode, action, parameter, enabled);
}

// Points both the current directory and ProgramFolder at a fresh folder, and records each hook
// call as a name and an index.
class TableFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = MakeScratchFolder("table");
        SetCurrentDirectoryA(folder_.c_str());
        ProgramFolder = folder_;
        // A global that outlives a test: left true, it would keep SaveTableOnce from writing.
        TableSaved = false;
        KeySourceHookSpy.Replace([this](const std::string& hook, int index) { hooks_.emplace_back(hook, index); });
    }

    // Clears the global references, so the next test does not meet a table owned by this one.
    void TearDown() override { SetTableReferences(nullptr); }

    std::string PathOf(const char* name) const { return folder_ + name; }

    // One normal hotkey in slot 0 and one Fn hotkey in slot 95, where the Fn slots begin.
    // NormalCount is 1 because the Fn slot is not counted in it.
    std::unique_ptr<HotkeyTable> TwoHotkeyTable() const
    {
        auto table = ZeroTable();
        PutSlot(*table, 0, ModCtrlAlt, 30, ActMoveLeft, 10);
        PutSlot(*table, 95, FnModifier, 2, ActRunExplorer, 0);
        table->Header.NormalCount = 1;
        return table;
    }

    std::string folder_;
    std::vector<std::pair<std::string, int>> hooks_;
};

TEST_F(TableFileTest, MissingFileIsCreatedEmptyAndLoadsEmpty)
{
    auto table = ZeroTable();
    EXPECT_EQ(LoadHotkeyTable(*table), 0);
    EXPECT_TRUE(FileExists(PathOf("Hotkey.tbl")));
    EXPECT_TRUE(ReadWholeFile(PathOf("Hotkey.tbl")).empty());
    EXPECT_EQ(table->Header.NormalCount, 0u);
    EXPECT_FALSE(FileExists(PathOf("Hotkey.tbl.bak")));
}

TEST_F(TableFileTest, SavedTableLoadsBackWithoutBackup)
{
    auto table = TwoHotkeyTable();
    SaveHotkeyTable(*table);
    // The exact size is checked first, so a change in the encoding shows here and not only in the
    // round trip.
    ASSERT_EQ(ReadWholeFile(PathOf("Hotkey.tbl")).size(), 112u);

    auto loaded = ZeroTable();
    EXPECT_EQ(LoadHotkeyTable(*loaded), 1);
    // Only the slots are compared byte for byte. The header also carries values of the run, such
    // as its window.
    EXPECT_EQ(std::memcmp(loaded->Slots, table->Slots, sizeof table->Slots), 0);
    EXPECT_EQ(loaded->Header.NormalCount, 1u);
    EXPECT_FALSE(FileExists(PathOf("Hotkey.tbl.bak")));
}

TEST_F(TableFileTest, DamagedOrRejectedFileIsKeptAsByteExactBackup)
{
    const auto clean = EncodeHotkeyTable(*TwoHotkeyTable());
    auto badAction = clean;
    // The slots follow a 16-byte header, and the action is the third byte of a slot.
    badAction[16 + 2] = 77;  // the first normal slot's action code
    auto tooMany = clean;
    tooMany[0] = 96;  // NormalCount above 95
    // The two damages go different ways: a bad action is repaired and the load returns 1, while a
    // count beyond the 95 normal slots rejects the file and returns 0. Both must leave a valid
    // table and a backup.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        int loadResult;
    } cases[] = {{"repaired", badAction, 1}, {"rejected", tooMany, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the last case's backup, so the one compared below was made by this load.
        DeleteFileA(PathOf("Hotkey.tbl.bak").c_str());
        WriteWholeFile(PathOf("Hotkey.tbl"), c.file);
        auto table = ZeroTable();
        EXPECT_EQ(LoadHotkeyTable(*table), c.loadResult);
        EXPECT_TRUE(ObeysTableRules(*table));
        EXPECT_EQ(LoadNotice, TableLoadNotice::Repaired) << "the user is told";
        EXPECT_EQ(ReadWholeFile(PathOf("Hotkey.tbl.bak")), c.file);
        // After this save the backup is the only copy of the user's original bytes.
        SaveHotkeyTable(*table);
        EXPECT_EQ(ReadWholeFile(PathOf("Hotkey.tbl.bak")), c.file) << "the save must leave the backup alone";
    }
}

// The backup of a first damage survives a second and a third one, under
// names that sort by the time each backup was made.
TEST_F(TableFileTest, ASecondRepairKeepsTheEarlierBackupUnderANameThatSortsByTime)
{
    const auto clean = EncodeHotkeyTable(*TwoHotkeyTable());
    std::vector<std::vector<uint8_t>> damages;
    // Three different codes give three different files, so each backup can be matched to its
    // damage by content.
    for (uint8_t action : {77, 78, 79}) {
        damages.push_back(clean);
        damages.back()[16 + 2] = action;
    }
    // Sets the backup's last write time to noon on 1 June of the given year. The name of a
    // set-aside backup is built from that time, so the test does not depend on the clock.
    const auto setBackupTime = [this](WORD year) {
        SYSTEMTIME time{year, 6, 0, 1, 12, 0, 0, 0};
        FILETIME stamp{};
        SystemTimeToFileTime(&time, &stamp);
        HANDLE file = CreateFileA(PathOf("Hotkey.tbl.bak").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                  0, nullptr);
        SetFileTime(file, nullptr, nullptr, &stamp);
        CloseHandle(file);
    };
    std::vector<std::string> kept;
    // In round 0 there is no backup yet and the name stays empty. Round 1 sets the backup of
    // damages[0] aside, round 2 that of damages[1], and the newest damage is in Hotkey.tbl.bak
    // each time.
    for (size_t i = 0; i < damages.size(); ++i) {
        WriteWholeFile(PathOf("Hotkey.tbl"), damages[i]);
        auto table = ZeroTable();
        LoadHotkeyTable(*table);
        EXPECT_EQ(LoadNotice, TableLoadNotice::Repaired);
        EXPECT_EQ(ReadWholeFile(PathOf("Hotkey.tbl.bak")), damages[i]);
        if (i > 0) {
            // A find that may match only at position 0, which makes it a test for the prefix.
            EXPECT_EQ(EarlierBackupName.rfind("Hotkey.tbl.2020", 0), 0u) << EarlierBackupName;
            EXPECT_EQ(EarlierBackupName.substr(EarlierBackupName.size() - 4), ".bak");
            kept.push_back(EarlierBackupName);
        } else {
            EXPECT_EQ(EarlierBackupName, "");
        }
        // Done after each load, because the load has just made a new backup. Both set-aside
        // backups then carry the same second, which forces the clash of names checked below.
        setBackupTime(2020);
    }
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_NE(kept[0], kept[1]) << "a backup of the same second gets a name of its own";
    EXPECT_LT(kept[0], kept[1]);
    EXPECT_EQ(ReadWholeFile(PathOf(kept[0].c_str())), damages[0]) << "the first original survives";
    EXPECT_EQ(ReadWholeFile(PathOf(kept[1].c_str())), damages[1]);
}

TEST_F(TableFileTest, ReadOnlyTableLoadsAndIsNeverReplaced)
{
    const auto old = EncodeHotkeyTable(*TwoHotkeyTable());
    WriteWholeFile(PathOf("Hotkey.tbl"), old);
    // The attribute blocks writing but not reading, so the load must work as usual and only the
    // save must hold back.
    SetFileAttributesA(PathOf("Hotkey.tbl").c_str(), FILE_ATTRIBUTE_READONLY);

    auto table = ZeroTable();
    EXPECT_EQ(LoadHotkeyTable(*table), 1);
    EXPECT_EQ(table->Header.NormalCount, 1u);
    EXPECT_EQ(table->Slots[95].Action, ActRunExplorer);

    // A changed value makes the table differ from the file, so a save that got through would show
    // in the bytes.
    table->Slots[0].Parameter = 20;
    SaveHotkeyTable(*table);
    EXPECT_EQ(ReadWholeFile(PathOf("Hotkey.tbl")), old);
    EXPECT_FALSE(FileExists(PathOf("Hotkey.tbl.tmp")));
    // Windows refuses to delete a read-only file, so the attribute is taken off again.
    SetFileAttributesA(PathOf("Hotkey.tbl").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The user's file is never replaced by a run that could not read it, or
// that could not keep a damaged one as the backup.
TEST_F(TableFileTest, AFileThatCouldNotBeReadOrBackedUpIsNeverWrittenOver)
{
    const auto clean = EncodeHotkeyTable(*TwoHotkeyTable());
    auto damaged = clean;
    damaged[16 + 2] = 77;  // an action code outside the table
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        bool holdOpen;        // another program holds it open, sharing nothing
        bool backupBlocked;   // a folder stands where the backup would go
        TableLoadNotice notice;
    } cases[] = {
        {"held open", clean, true, false, TableLoadNotice::Unreadable},
        {"damaged, no backup possible", damaged, false, true, TableLoadNotice::BackupFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile(PathOf("Hotkey.tbl"), c.file);
        // A folder of that name keeps any file from being created there, which makes the backup
        // fail without touching the damaged table.
        if (c.backupBlocked)
            CreateDirectoryA(PathOf("Hotkey.tbl.bak").c_str(), nullptr);
        // Share mode 0 makes every other open fail while this handle lives, so the load cannot
        // read the file.
        HANDLE holder = c.holdOpen ? CreateFileA(PathOf("Hotkey.tbl").c_str(), GENERIC_READ, 0, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                                   : INVALID_HANDLE_VALUE;
        auto table = ZeroTable();
        LoadHotkeyTable(*table);
        EXPECT_EQ(LoadNotice, c.notice);
        EXPECT_NE(TableFileLeftAlone, 0u);
        // Released before the saves, so the lock cannot be what stops them. They must hold back
        // because of what the load remembered.
        if (holder != INVALID_HANDLE_VALUE)
            CloseHandle(holder);
        PutSlot(*table, 1, ModAlt, 31, ActMoveUp, 5);  // a change the run would save
        table->Header.NormalCount = 2;
        // Cleared here, so the check below sees only what the two writes would have told the key
        // source.
        hooks_.clear();
        // Both ways to write are tried, since the block must hold for a checkpoint during the run
        // as well as for the final save.
        const TableSaveResult checkpoint = WriteTableFile(*table);
        const TableSaveResult final = SaveHotkeyTable(*table);
        EXPECT_FALSE(checkpoint.Written);
        EXPECT_FALSE(final.Written);
        EXPECT_NE(final.Error, 0u) << "a reason to tell";
        EXPECT_TRUE(final.LeftAlone) << "the load's reason is stale now that the file is free: not to be told";
        EXPECT_EQ(ReadWholeFile(PathOf("Hotkey.tbl")), c.file);
        EXPECT_TRUE(hooks_.empty());
        // A folder left here would stand in the way of later backups. Where the case made none,
        // the call does nothing.
        RemoveDirectoryA(PathOf("Hotkey.tbl.bak").c_str());
    }
    // The next run that reads it may write it again.
    auto table = ZeroTable();
    WriteWholeFile(PathOf("Hotkey.tbl"), clean);
    // A load that reads the file whole lifts the block set by the earlier cases.
    EXPECT_EQ(LoadHotkeyTable(*table), 1);
    EXPECT_EQ(LoadNotice, TableLoadNotice::None);
    EXPECT_TRUE(SaveHotkeyTable(*table).Written);
}

// Fails the k-th file operation of a save, then behaves as the real one.
class FailingFileSystem : public TableFileSystem {
public:
    explicit FailingFileSystem(int failAt) : failAt_(failAt) {}
    // Counts the operations of all kinds together and is public, so a test can learn how many
    // steps a save takes.
    int operations = 0;

    HANDLE Create(const std::string& name) override
    {
        return Fails() ? INVALID_HANDLE_VALUE : TableFileSystem::Create(name);
    }
    bool Write(HANDLE file, const void* data, DWORD size) override
    {
        // Fails() is asked first, so the chosen step is counted but never reaches the disk.
        return !Fails() && TableFileSystem::Write(file, data, size);
    }
    bool Flush(HANDLE file) override { return !Fails() && TableFileSystem::Flush(file); }
    bool Close(HANDLE file) override
    {
        const bool closed = TableFileSystem::Close(file);  // a failed close still lets go of the handle
        // Fails() comes before closed, so the step is counted even if the real close failed.
        return !Fails() && closed;
    }
    bool Replace(const std::string& from, const std::string& to) override
    {
        return !Fails() && TableFileSystem::Replace(from, to);
    }

private:
    // Counts up before comparing, so the first operation is number 1 and a failAt_ of 0 never
    // fails. FailingFileSystem(0) is therefore a plain counter.
    bool Fails() { return ++operations == failAt_; }
    int failAt_;
};

TEST_F(TableFileTest, ACheckpointWritesWithoutTheHooksAndKnowsWhatTheFileHolds)
{
    WriteWholeFile(PathOf("Hotkey.tbl"), EncodeHotkeyTable(*TwoHotkeyTable()));
    auto table = ZeroTable();
    ASSERT_EQ(LoadHotkeyTable(*table), 1);
    table->Header.MainWindow = 0x1234;  // the run's own window does not count as a change
    EXPECT_FALSE(TableDiffersFromFile(*table));
    // A change the user can make, unlike the window above, so it must count as a difference.
    table->Slots[0].Enabled = 0;
    EXPECT_TRUE(TableDiffersFromFile(*table));

    // The fifth step is the replace. By then the new table is written in full, and only the swap
    // with the old file fails.
    FailingFileSystem failReplace(5);
    SaveFileSystem.Replace(&failReplace);
    const TableSaveResult failed = WriteTableFile(*table);
    EXPECT_FALSE(failed.Written);
    EXPECT_NE(failed.Error, 0u);
    EXPECT_TRUE(TableDiffersFromFile(*table)) << "the file still holds the old table";

    // Restored while failReplace still exists, because the save was given its address.
    SaveFileSystem.Restore();
    EXPECT_TRUE(WriteTableFile(*table).Written);
    EXPECT_FALSE(TableDiffersFromFile(*table));
    EXPECT_EQ(ReadWholeFile(PathOf("Hotkey.tbl")), EncodeHotkeyTable(*table));
    EXPECT_TRUE(hooks_.empty()) << "a checkpoint keeps every hotkey armed";
    EXPECT_FALSE(TableSaved);
}

TEST_F(TableFileTest, SaveFailingAtAnyStepLeavesTheOldFileWhole)
{
    const auto old = EncodeHotkeyTable(*TwoHotkeyTable());
    auto changed = TwoHotkeyTable();
    changed->Slots[0].Parameter = 33;
    const auto fresh = EncodeHotkeyTable(*changed);

    // A run without faults measures the number of steps, so the loop below covers each one.
    FailingFileSystem counting(0);
    SaveFileSystem.Replace(&counting);
    SaveHotkeyTable(*changed);
    const int operationCount = counting.operations;
    ASSERT_EQ(operationCount, 5);  // create, write, flush, close, replace

    for (int k = 1; k <= operationCount; ++k) {
        SCOPED_TRACE("failing operation " + std::to_string(k));
        // The counting run saved the changed table, so the old bytes have to be put back before
        // each fault.
        WriteWholeFile(PathOf("Hotkey.tbl"), old);
        FailingFileSystem failing(k);
        SaveFileSystem.Replace(&failing);
        SaveHotkeyTable(*changed);
        EXPECT_EQ(ReadWholeFile(PathOf("Hotkey.tbl")), old);
        // The folder listing also shows that no temporary file is left, whichever step failed.
        EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{"Hotkey.tbl"});
    }
    SaveFileSystem.Restore();
    // The same table saves once the fault is gone, so it was the fault that kept the old file
    // above.
    SaveHotkeyTable(*changed);
    EXPECT_EQ(ReadWholeFile(PathOf("Hotkey.tbl")), fresh);
}

TEST_F(TableFileTest, SaveTellsTheKeySourceWhichHotkeysGo)
{
    auto table = ZeroTable();
    PutSlot(*table, 0, ModCtrl, 30, ActMoveLeft, 5, 1);
    PutSlot(*table, 1, ModAlt, 31, ActMoveUp, 5, 0);  // used but disabled: still passed
    PutSlot(*table, 96, FnModifier, 3, ActMaximize, 0, 1);
    PutSlot(*table, 97, FnModifier, 4, ActMaximize, 0, 0);  // disabled Fn: not passed
    table->Header.NormalCount = 2;
    SaveHotkeyTable(*table);
    // Normal hotkeys are passed by slot index and Fn hotkeys by their place after the 95 normal
    // slots, so slot 96 becomes 96 - 95 = 1.
    const std::vector<std::pair<std::string, int>> expected = {
        {"UnregisterNormalHotkey", 0}, {"UnregisterNormalHotkey", 1}, {"UnregisterFnHotkey", 1}};
    EXPECT_EQ(hooks_, expected);

    hooks_.clear();
    // Fails the very first step, so no new file ever exists.
    FailingFileSystem failCreate(1);
    SaveFileSystem.Replace(&failCreate);
    SaveHotkeyTable(*table);
    EXPECT_TRUE(hooks_.empty()) << "no file, no news for the key source";
}

TEST_F(TableFileTest, SaveTableOnceWritesOnlyTheFirstTime)
{
    auto table = TwoHotkeyTable();
    // SaveTableOnce takes no argument and finds the table through these references.
    SetTableReferences(table.get());
    SaveTableOnce();
    const auto first = ReadWholeFile(PathOf("Hotkey.tbl"));
    EXPECT_TRUE(TableSaved);
    // Changed so that a second write would leave different bytes and be noticed.
    table->Slots[0].Parameter = 44;
    SaveTableOnce();
    EXPECT_EQ(ReadWholeFile(PathOf("Hotkey.tbl")), first);
}

TEST_F(TableFileTest, TaskCodeFileOfOneToTwoHundredBytesStartsTheListener)
{
    const struct {
        int size;  // -1: no file
        // The sizes stand on both sides of each limit: 0 and 201 must not start a listener, 1 and
        // 200 must. No file at all counts as too small.
        int started;
    } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {200, 1}, {201, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        // Without this the file of an earlier case would still be there when a case wants none.
        DeleteFileA(PathOf("Taskcode.bin").c_str());
        if (c.size >= 0)
            WriteWholeFile(PathOf("Taskcode.bin"), std::vector<uint8_t>(size_t(c.size), 0xA5));
        // ReadTaskCode takes the folder from ModulePath and sets ProgramFolder from it.
        std::strcpy(ModulePath, folder_.c_str());
        // Reset for each case, so a nonzero id can only come from a listener started by this one.
        KeySourceListenerThreadId = 0;
        EXPECT_EQ(ReadTaskCode(), c.started);
        EXPECT_EQ(ProgramFolder, folder_);
        EXPECT_EQ(KeySourceListenerThreadId != 0, c.started == 1);
    }
    KeySourceStop = 1;  // the listeners end at their next time-out
}

// A program folder whose name the ANSI code page cannot write still holds
// the table, its read-only guard and the task code file.
TEST_F(TableFileTest, AProgramFolderOfAnyNameHoldsItsFiles)
{
    const std::string folder = folder_ + NonAnsiFolderName + "\\";
    // Needs the wide call, because the ANSI one cannot express the name. The tests keep the path
    // as a narrow string and convert it with WidePath at each such call.
    ASSERT_TRUE(CreateDirectoryW(WidePath(folder).c_str(), nullptr));
    ASSERT_TRUE(SetCurrentDirectoryW(WidePath(folder).c_str()));
    ProgramFolder = folder;

    auto table = TwoHotkeyTable();
    SaveHotkeyTable(*table);
    EXPECT_EQ(ReadWholeFile(folder + "Hotkey.tbl"), EncodeHotkeyTable(*table));
    EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{NonAnsiFolderName}) << "nothing beside the program folder";
    auto loaded = ZeroTable();
    EXPECT_EQ(LoadHotkeyTable(*loaded), 1);
    EXPECT_EQ(std::memcmp(loaded->Slots, table->Slots, sizeof table->Slots), 0);

    SetFileAttributesW(WidePath(folder + "Hotkey.tbl").c_str(), FILE_ATTRIBUTE_READONLY);
    // Makes the table in memory differ from the file, so the inequality below means that the save
    // did not write.
    table->Slots[0].Parameter = 20;
    SaveHotkeyTable(*table);
    EXPECT_NE(ReadWholeFile(folder + "Hotkey.tbl"), EncodeHotkeyTable(*table)) << "a read-only table stays";
    SetFileAttributesW(WidePath(folder + "Hotkey.tbl").c_str(), FILE_ATTRIBUTE_NORMAL);

    WriteWholeFile(folder + "Taskcode.bin", {0x5A});
    // The same narrow string goes into ModulePath, so the task code file must be found through the
    // converted name as well.
    std::strcpy(ModulePath, folder.c_str());
    EXPECT_EQ(ReadTaskCode(), 1);
    KeySourceStop = 1;  // the listener ends at its next time-out
}

TEST_F(TableFileTest, TaskCodeNeverOverflowsModulePath)
{
    // The folder takes sizeof ModulePath - 5 characters with its backslash, plus the closing zero.
    // That leaves 4 bytes, while "Taskcode.bin" needs 12.
    std::string longFolder(sizeof ModulePath - 6, 'x');
    longFolder += '\\';
    std::strcpy(ModulePath, longFolder.c_str());
    EXPECT_EQ(ReadTaskCode(), 0);
    EXPECT_EQ(ProgramFolder, longFolder);
    // The path comes back unchanged, so nothing was appended in part before the lack of room was
    // noticed.
    EXPECT_EQ(std::string(ModulePath), longFolder);
}

}  // namespace
