// The HotkeyTable commands over files kept in memory.
#include "table/TableCodec.h"
#include "table/TableText.h"
#include "tabletool/TableTextCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

// Runs the export and import commands against a map from path to bytes, so that a test can lay out
// files, run a command and look at what the map holds afterwards. FakeFiles hands the command its
// file edges as lambdas over that map. Tests steer the answers through Running and SaveFailure,
// and read Saves to learn whether a table save was tried. The example table goes through the real
// encoder, and ExampleText describes the same two hotkeys as text, so both directions start from
// matching data.
struct FakeFiles {
    std::map<std::string, std::string> Files;
    bool Running = false;
    // Empty lets a save succeed. Any other text is handed back as the reason for the failure.
    std::string SaveFailure;
    // Counts attempts, failed ones included, so 0 means that the command stopped before it tried
    // to save.
    int Saves = 0;

    // The lambdas hold this, so the returned edges must not outlive the FakeFiles. Their order has
    // to match the members of TableTextFiles, since they are matched by position.
    TableTextFiles Edges()
    {
        return TableTextFiles{
            [this](const std::string& path, std::string& bytes) {
                auto found = Files.find(path);
                // Looks up with find, because operator[] would add an empty entry for a missing
                // path and upset the comparison of the whole map. The returned string is the
                // reason for a failure; empty means success.
                if (found == Files.end())
                    return std::string("No such file or directory");
                bytes = found->second;
                return std::string();
            },
            [this](const std::string& path, const std::string& text) {
                // A text write does not count in Saves, so a test can see it only in the map.
                Files[path] = text;
                return std::string();
            },
            [this](const std::string&) { return Running; },
            [this](const std::string& path, const HotkeyTable& table) {
                ++Saves;
                // A failed save leaves the old bytes in the map, which lets a test check that the
                // target kept its content.
                if (SaveFailure.empty()) {
                    const std::vector<uint8_t> bytes = EncodeHotkeyTable(table);
                    Files[path] = std::string(bytes.begin(), bytes.end());
                }
                return SaveFailure;
            },
            Windows1252CodePage(),
        };
    }

    int Run(std::vector<std::string> args, std::string& out, std::string& err)
    {
        return RunTableTextCommand(args, Edges(), out, err);
    }
};

std::string TableBytes(const HotkeyTable& table)
{
    // The string is built from a range, so zero bytes inside the table are kept; building it from
    // a C string would stop at the first one.
    const std::vector<uint8_t> bytes = EncodeHotkeyTable(table);
    return std::string(bytes.begin(), bytes.end());
}

std::string ExampleTableBytes()
{
    // make_unique value-initialises the table, so the slots and paths not set below hold their
    // defaults.
    auto table = std::make_unique<HotkeyTable>();
    // The count covers slot 0 alone; slot 95 lies outside it and appears in the text as an fn
    // line.
    table->Header.NormalCount = 1;
    // In the text this slot reads Ctrl+Alt+Right, Move Window To Right, 10, on: 77 is the Right
    // key, the 1 switches it on and the 10 is its parameter.
    table->Slots[0] = HotkeySlot{ModCtrlAlt, 77, ActMoveRight, 0, 0, 1, 10};
    table->Slots[95] = HotkeySlot{FnModifier, 2, ActRunProgram, 0, 0, 0, 0};
    table->Paths[0].InUse = 1;
    std::strcpy(table->Paths[0].Text, "C:\\Tools\\x.exe");
    return TableBytes(*table);
}

const std::string ExampleText = "# HotkeyTable text, format 1\n"
                                "normal 0  Ctrl+Alt+Right  Move Window To Right  10  on\n"
                                "fn 95  Fn+1  Run Program  \"C:\\Tools\\x.exe\"  off\n";

TEST(TableTextCommand, ExportThenImportGivesTheSameFile)
{
    FakeFiles fs;
    fs.Files["old/Hotkey.tbl"] = ExampleTableBytes();
    std::string out, err;
    ASSERT_EQ(fs.Run({"export", "old/Hotkey.tbl", "keys.txt"}, out, err), CommandDone);
    EXPECT_EQ(err, "");
    ASSERT_EQ(fs.Run({"import", "keys.txt", "new/HOTKEY.TBL"}, out, err), CommandDone) << err;
    // The comparison is byte for byte, so a field lost in either direction shows up here. The
    // target in capitals also shows that import accepts the table's name in any case.
    EXPECT_EQ(fs.Files["new/HOTKEY.TBL"], fs.Files["old/Hotkey.tbl"]);
    EXPECT_EQ(out, "");
}

TEST(TableTextCommand, ExportWithoutAFileWritesTheText)
{
    FakeFiles fs;
    fs.Files["Hotkey.tbl"] = ExampleTableBytes();
    std::string out, err;
    ASSERT_EQ(fs.Run({"export", "Hotkey.tbl"}, out, err), CommandDone);
    EXPECT_NE(out.find("Ctrl+Alt+Right"), std::string::npos);
    // With position 0, rfind can match only at the very start, so the format line has to come
    // first.
    EXPECT_EQ(out.rfind(TableTextFormatLine, 0), 0u);
}

TEST(TableTextCommand, ADamagedFileIsExportedAsRepairedWithAWarning)
{
    FakeFiles fs;
    std::string damaged = ExampleTableBytes();
    // The header takes 16 bytes, so this is byte 2 of slot 0, after its modifier and its key.
    damaged[16 + 2] = char(27);   // an action code no table has
    fs.Files["Hotkey.tbl"] = damaged;
    std::string out, err;
    ASSERT_EQ(fs.Run({"export", "Hotkey.tbl"}, out, err), CommandDone);
    // The repair drops the action but keeps the hotkey. The command still counts as done, and the
    // warning goes to err, apart from the exported text.
    EXPECT_NE(out.find("normal 0   Ctrl+Alt+Right            None"), std::string::npos) << out;
    EXPECT_NE(err.find("warning: Hotkey.tbl is damaged; it was exported as the program would repair it"),
              std::string::npos);
}

// The mistakes that once replaced a table with text or exported an empty
// one: each is refused with one line, exit 1, every file as it was.
TEST(TableTextCommand, NoCommandWritesOverATableOrReadsOneAsTheOtherKind)
{
    // The first four bytes, read little-endian, give 96, which the command does not accept as a
    // count.
    std::string bigCount(96, '\0');
    bigCount[0] = char(96);
    // The message is the beginning of the expected error, not all of it, because the loop looks
    // for it at position 0.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"export", "keys.txt", "Hotkey.tbl"}, "will not write text over Hotkey.tbl: that is the name of the table file"},
        {{"export", "Hotkey.tbl", "Hotkey.tbl"}, "will not write text over Hotkey.tbl: that is the name of the table file"},
        {{"export", "Hotkey.tbl", "dir/hotkey.TBL"}, "will not write text over dir/hotkey.TBL: that is the name"},
        {{"export", "Hotkey.tbl", "saved.bin"}, "will not write text over saved.bin: it holds a table"},
        {{"export", "keys.txt", "out.txt"}, "keys.txt is table text, not a table file: import is the other direction"},
        {{"export", "big.bin"}, "big.bin is not a table file (its first four bytes do not give a count"},
        {{"export", "notes.txt", "out.txt"}, "notes.txt is not a table file"},
        {{"import", "Hotkey.tbl", "keys.txt"}, "Hotkey.tbl is a table file, not text: export is the other direction"},
        {{"import", "saved.bin", "Hotkey.tbl"}, "saved.bin is a table file, not text: export is the other direction"},
    };
    for (const Case& c : cases) {
        // New files for each case, so a case that did write something could not change the outcome
        // of the next.
        FakeFiles fs;
        fs.Files["Hotkey.tbl"] = ExampleTableBytes();
        fs.Files["dir/hotkey.TBL"] = ExampleTableBytes();
        fs.Files["saved.bin"] = ExampleTableBytes();
        fs.Files["big.bin"] = bigCount;
        fs.Files["keys.txt"] = ExampleText;
        // Neither a table nor table text, so the refusal must not point to import as the other
        // direction.
        fs.Files["notes.txt"] = "shopping list\n";
        // The whole map is kept, so a newly created out.txt is noticed as well as a changed file.
        const std::map<std::string, std::string> before = fs.Files;
        std::string out, err;
        // Printing args[1] needs at least two arguments in each case; a shorter one would read
        // past the end.
        EXPECT_EQ(fs.Run(c.args, out, err), CommandRefused) << c.args[1];
        EXPECT_EQ(err.find(c.message), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("Nothing was written."), std::string::npos) << err;
        EXPECT_EQ(out, "");
        EXPECT_EQ(fs.Files, before) << c.args[1];
        // Catches what the map cannot show: a save that failed, or one that put back the same
        // bytes.
        EXPECT_EQ(fs.Saves, 0);
    }
}

TEST(TableTextCommand, TextExportsOverAnEarlierTextAndAnEmptyTableExportsEmpty)
{
    FakeFiles fs;
    fs.Files["Hotkey.tbl"] = ExampleTableBytes();
    // A file of no bytes is taken as an empty table and not refused, so its export still begins
    // with the format line.
    fs.Files["empty/Hotkey.tbl"] = "";
    // Text that is not a table may be replaced, unlike saved.bin in the test above.
    fs.Files["keys.txt"] = "old text";
    std::string out, err;
    ASSERT_EQ(fs.Run({"export", "Hotkey.tbl", "keys.txt"}, out, err), CommandDone) << err;
    EXPECT_NE(fs.Files["keys.txt"].find("Ctrl+Alt+Right"), std::string::npos);
    ASSERT_EQ(fs.Run({"export", "empty/Hotkey.tbl"}, out, err), CommandDone) << err;
    EXPECT_EQ(out.rfind(TableTextFormatLine, 0), 0u);
}

TEST(TableTextCommand, AFaultyTextWritesNothingAndNamesEveryLine)
{
    FakeFiles fs;
    fs.Files["Hotkey.tbl"] = "before";
    fs.Files["keys.txt"] = ExampleText + "normal 1  Ctrl+Alt+Right  Restore  -  on\nfn 96  Fn+2  Reboot  3  on\n";
    std::string out, err;
    EXPECT_EQ(fs.Run({"import", "keys.txt", "Hotkey.tbl"}, out, err), CommandRefused);
    // Both faults are named in one run: reading goes on after the first, and the closing line says
    // once that the table was left alone.
    EXPECT_EQ(err, "keys.txt: line 4: the hotkey Ctrl+Alt+Right is already given on line 2\n"
                   "keys.txt: line 5: \"Reboot\" takes no parameter: write -\n"
                   "Nothing was written: Hotkey.tbl is as it was.\n");
    EXPECT_EQ(fs.Saves, 0);
    EXPECT_EQ(fs.Files["Hotkey.tbl"], "before");
}

TEST(TableTextCommand, ImportRefusesWhileTheProgramRunsOrWhenItCannotWrite)
{
    FakeFiles fs;
    fs.Files["keys.txt"] = ExampleText;
    std::string out, err;
    fs.Running = true;
    EXPECT_EQ(fs.Run({"import", "keys.txt", "Hotkey.tbl"}, out, err), CommandRefused);
    EXPECT_NE(err.find("Hotkey.exe is running"), std::string::npos);
    // The running program is noticed before the save is tried, not reported as a failed save.
    EXPECT_EQ(fs.Saves, 0);

    fs.Running = false;
    // With a file already at the target, the refusal ends in "It is as it was"; the targets
    // further down do not exist and get "Nothing was written".
    fs.Files["Hotkey.tbl"] = "before";
    fs.SaveFailure = "it is read-only";
    // Cleared so that the exact comparison below sees the message of this run alone.
    err.clear();
    EXPECT_EQ(fs.Run({"import", "keys.txt", "Hotkey.tbl"}, out, err), CommandRefused);
    EXPECT_EQ(err, "cannot write Hotkey.tbl: it is read-only. It is as it was.\n");

    // A table that is not there is not "as it was"; the system's reason
    // brings its own period.
    fs.SaveFailure = "the folder missing/ does not exist";
    err.clear();
    EXPECT_EQ(fs.Run({"import", "keys.txt", "missing/Hotkey.tbl"}, out, err), CommandRefused);
    EXPECT_EQ(err, "cannot write missing/Hotkey.tbl: the folder missing/ does not exist. Nothing was written.\n");
    fs.SaveFailure = "There is not enough space on the disk.";
    err.clear();
    EXPECT_EQ(fs.Run({"import", "keys.txt", "new/Hotkey.tbl"}, out, err), CommandRefused);
    EXPECT_EQ(err, "cannot write new/Hotkey.tbl: There is not enough space on the disk. Nothing was written.\n");
}

TEST(TableTextCommand, OnlyWholeCommandsRun)
{
    FakeFiles fs;
    fs.Files["keys.txt"] = ExampleText;
    // No words at all, too few for each command, too many, and an unknown command. The last has as
    // many words as a valid import, so it can fail only by its name.
    const std::vector<std::vector<std::string>> usage = {
        {}, {"export"}, {"import", "keys.txt"}, {"export", "a", "b", "c"}, {"merge", "a", "b"}};
    for (const auto& args : usage) {
        std::string out, err;
        EXPECT_EQ(fs.Run(args, out, err), CommandUsage);
        EXPECT_EQ(err, TableTextUsage);
    }
    std::string out, err;
    // The source is good text, so the refusal comes from the target's name alone. Export has no
    // such rule for its source: big.bin above is refused for its content.
    EXPECT_EQ(fs.Run({"import", "keys.txt", "table.bin"}, out, err), CommandRefused);
    EXPECT_EQ(err, "the table to write must be a file named Hotkey.tbl, not table.bin\n");
    err.clear();
    EXPECT_EQ(fs.Run({"export", "missing/Hotkey.tbl"}, out, err), CommandRefused);
    EXPECT_EQ(err, "cannot read missing/Hotkey.tbl: No such file or directory. Nothing was written.\n");
}

} // namespace
