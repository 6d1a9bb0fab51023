// Launch actions and the browser command, with the system calls replaced.
#include "actions/SessionActions.h"
#include "actions/TableFile.h"
#include "actions/WindowActions.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Checks how launch actions turn stored texts into command lines, first through the pure string
// functions and then through whole presses. The fixture replaces the three Session calls for
// starting a process, opening through the shell and reading the registry, so a press only records
// what it would have done. The browser command is a global that is kept between presses, which is
// why the fixture clears it before and after each test. The last test puts the real registry
// reader back and restores the registry value it changed.
TEST(BrowserCommand, MadeFromTheRegistrysOpenCommand)
{
    // The first case shows the whole path: the opening quote goes, the text ends after .exe and
    // the rest is put in upper case. Without .exe there is no place to cut, so the RUNDLL32 text
    // keeps its argument and its quotes.
    const struct {
        const char* registry;
        const char* command;
    } cases[] = {
        {"\"C:\\Program Files\\Web Browser\\browser.exe\" -osint -url \"%1\"",
         "C:\\PROGRAM FILES\\WEB BROWSER\\BROWSER.EXE"},
        {"C:\\Apps\\view.exe %1", "C:\\APPS\\VIEW.EXE"},
        {"rundll32 url.dll,\"%1\"", "RUNDLL32 URL.DLL,\"%1\""},  // no .EXE: whole, quotes kept
        {"", ""},
        {" \"c:\\x.exe\"", " C:\\X.EXE"},  // only one leading blank is dropped
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserCommandFromRegistry(c.registry), c.command) << c.registry;
}

TEST(BrowserCommand, CommandLineQuotesTheProgramAndPassesTheAddressAsOneArgument)
{
    const std::string address = "http://example.invalid/Page";
    const std::string blanks = "http://example.invalid/a page";
    // An empty address is a case apart from a null pointer, and both must give a line without an
    // argument.
    const std::string empty;
    // Unescaped, the quote after q= would close the argument and -new-window would reach the
    // browser as a switch of its own.
    const std::string quote = "http://x.invalid/?q=\"a\" -new-window \"file:///C:/evil\"";
    // The single backslash at the end becomes two in the line. A lone one before the closing quote
    // would be read as an escaped quote, and the argument would run on.
    const std::string endsInBackslash = "C:\\Docs\\";
    // The address is a pointer so that a case can leave it out. The quotes go around a command
    // with .EXE, while the RUNDLL32 text stays bare because quotes would make its argument part of
    // the program name.
    const struct {
        const char* command;
        const std::string* address;
        const char* line;
    } cases[] = {
        {"C:\\A B\\X.EXE", nullptr, "\"C:\\A B\\X.EXE\""},
        {"C:\\A B\\X.EXE", &address, "\"C:\\A B\\X.EXE\" \"http://example.invalid/Page\""},
        {"C:\\A B\\X.EXE", &blanks, "\"C:\\A B\\X.EXE\" \"http://example.invalid/a page\""},
        {"C:\\A B\\X.EXE", &empty, "\"C:\\A B\\X.EXE\""},
        {"  C:\\A B\\X.EXE  ", nullptr, "\"C:\\A B\\X.EXE\""},  // outer blanks go before the quoting
        {"RUNDLL32 URL.DLL", &address, "RUNDLL32 URL.DLL \"http://example.invalid/Page\""},
        // A quote never ends the argument: it goes percent-encoded, and a
        // backslash before the closing quote is doubled so it escapes nothing.
        {"C:\\X.EXE", &quote, "\"C:\\X.EXE\" \"http://x.invalid/?q=%22a%22 -new-window %22file:///C:/evil%22\""},
        {"C:\\X.EXE", &endsInBackslash, "\"C:\\X.EXE\" \"C:\\Docs\\\\\""},
        {"", &address, ""},  // no browser: nothing to start, the address is no program
        {"   ", &address, ""},
    };
    // The brackets in the message make outer blanks visible when a case fails.
    for (const auto& c : cases)
        EXPECT_EQ(BrowserCommandLine(c.command, c.address), c.line) << "[" << c.command << "]";
}

TEST(LaunchCommandLine, AnExistingProgramWithBlanksIsQuotedAndAnyOtherTextGoesAsItStands)
{
    // The flag says whether the text names an existing file. Only then is the whole text one path
    // that may be quoted, and it is quoted only if it holds blanks.
    EXPECT_EQ(ProgramCommandLine("C:\\Program Files\\Tool\\tool.exe", true),
              "\"C:\\Program Files\\Tool\\tool.exe\"");
    EXPECT_EQ(ProgramCommandLine("C:\\Tools\\tool.exe", true), "C:\\Tools\\tool.exe");
    // With false, the blank separates program and argument, so quotes around the whole would name
    // a file that does not exist.
    EXPECT_EQ(ProgramCommandLine("C:\\Tools\\tool.exe --fast", false), "C:\\Tools\\tool.exe --fast");
    EXPECT_EQ(ProgramCommandLine("\"C:\\A B\\t.exe\" -x", false), "\"C:\\A B\\t.exe\" -x");
    EXPECT_EQ(ExplorerCommandLine("C:\\Windows"), "\"C:\\Windows\\explorer.exe\"");
}

// Gives each test a zeroed table behind the global references, and lists of what the presses
// started and opened. The replaced calls read the members at call time, so a test can change an
// answer between two presses.
class LaunchActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        table_ = std::make_unique<HotkeyTable>();
        std::memset(table_.get(), 0, sizeof(HotkeyTable));
        SetTableReferences(table_.get());
        BrowserCommand.clear();
        Session.StartProcess.Replace([this](const std::string& line) {
            started_.push_back(line);
            return true;
        });
        // The attempt is recorded even when shellOpens_ makes it fail.
        Session.ShellOpen.Replace([this](const std::string& file) {
            opened_.push_back(file);
            return shellOpens_;
        });
        // Fills in the value and counts the read whatever result it reports, so a test can pair a
        // failure with a usable text.
        Session.ReadBrowserRegistry.Replace([this](std::string& value) {
            ++registryReads_;
            value = registryValue_;
            return registryOpens_;
        });
    }
    void TearDown() override
    {
        SetTableReferences(nullptr);
        BrowserCommand.clear();
    }

    // Fills one enabled slot and, if text is given, the path record the parameter points to:
    // Slot(1, ActRunProgram, 5, "...") writes Slots[1] and Paths[5]. Without text the records stay
    // as they are. The copy is unchecked, so the text must fit the record. The scan code follows
    // the index, which gives each slot its own key.
    void Slot(int index, uint8_t action, int32_t parameter, const char* text = nullptr)
    {
        HotkeySlot& slot = table_->Slots[index];
        slot.Modifier = ModCtrl;
        slot.ScanCode = uint8_t(16 + index);
        slot.Action = action;
        slot.Parameter = parameter;
        slot.Enabled = 1;
        if (text) {
            table_->Paths[parameter].InUse = 1;
            std::strcpy(table_->Paths[parameter].Text, text);
        }
    }

    // One press is two calls, with 0 and then 1 as the second argument. The tests expect one start
    // from the pair, not one from each call.
    void Press(int index)
    {
        RunHotkeyAction(unsigned(index), 0);
        RunHotkeyAction(unsigned(index), 1);
    }

    std::unique_ptr<HotkeyTable> table_;
    std::vector<std::string> started_;
    std::vector<std::string> opened_;
    bool shellOpens_ = true;
    bool registryOpens_ = true;
    std::string registryValue_ = "\"C:\\Web Tools\\surf.exe\" -url \"%1\"";
    int registryReads_ = 0;
};

TEST_F(LaunchActionsTest, OnePressStartsOneExplorerFromTheWindowsFolder)
{
    // Asked from the system, so the expected line holds wherever Windows is installed.
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    Slot(0, ActRunExplorer, 0);
    Press(0);
    EXPECT_EQ(started_, std::vector<std::string>{"\"" + std::string(windows) + "\\explorer.exe\""});
}

TEST_F(LaunchActionsTest, RunProgramOpensThroughTheShellAndFallsBackToACommandLine)
{
    Slot(0, ActRunProgram, 4, "C:\\Docs\\notes.txt");
    Press(0);
    EXPECT_EQ(opened_, std::vector<std::string>{"C:\\Docs\\notes.txt"});
    EXPECT_TRUE(started_.empty());

    // From here the shell refuses, which sends the text on to StartProcess unchanged.
    shellOpens_ = false;
    Slot(1, ActRunProgram, 5, "C:\\Tools\\run.exe --fast");
    Press(1);
    EXPECT_EQ(started_, std::vector<std::string>{"C:\\Tools\\run.exe --fast"});
}

TEST_F(LaunchActionsTest, RunProgramStartsNothingForAnEmptyTextAndQuotesAnExistingPathWithBlanks)
{
    // shellOpens_ is still true here, so an empty opened_ shows that such texts are stopped before
    // the shell is even asked.
    Slot(0, ActRunProgram, 4, "");
    Slot(1, ActRunProgram, 5, "   ");
    Press(0);
    Press(1);
    EXPECT_TRUE(opened_.empty());
    EXPECT_TRUE(started_.empty());

    const std::string program = MakeScratchFolder("launch blanks") + "my tool.exe";
    // The file has to exist for its path to be quoted. Its two bytes are never run, since
    // StartProcess is replaced.
    WriteWholeFile(program, {'M', 'Z'});
    shellOpens_ = false;
    Slot(2, ActRunProgram, 6, program.c_str());
    Press(2);
    EXPECT_EQ(started_, std::vector<std::string>{"\"" + program + "\""});
}

TEST_F(LaunchActionsTest, RunBrowserWithAndWithoutAnAddress)
{
    Slot(0, ActRunBrowser, NoPathRecord);
    Slot(1, ActRunBrowser, 7, "http://example.invalid/");
    // The plain press comes again after the one with an address, to show that the address does not
    // stick to the kept command.
    Press(0);
    Press(1);
    Press(0);
    const std::vector<std::string> expected = {"\"C:\\WEB TOOLS\\SURF.EXE\"",
                                               "\"C:\\WEB TOOLS\\SURF.EXE\" \"http://example.invalid/\"",
                                               "\"C:\\WEB TOOLS\\SURF.EXE\""};
    EXPECT_EQ(started_, expected);
    EXPECT_EQ(registryReads_, 1) << "the command is read once and kept";
}

TEST_F(LaunchActionsTest, RunBrowserTriesTheRegistryAgainAfterAFailure)
{
    Slot(0, ActRunBrowser, NoPathRecord);
    // The replaced reader still supplies a usable value here, so starting nothing shows that the
    // failure result decides and not the text.
    registryOpens_ = false;
    Press(0);
    EXPECT_TRUE(started_.empty());
    registryOpens_ = true;
    registryValue_ = "";  // an empty value leaves the command empty: read again next time
    Press(0);
    Press(0);
    // One read for the failure and one for each of the two empty values: none of them left a
    // command to keep.
    EXPECT_EQ(registryReads_, 3);
    registryValue_ = "c:\\b.exe";
    Press(0);
    EXPECT_EQ(started_.back(), "\"C:\\B.EXE\"");
}

TEST_F(LaunchActionsTest, RunBrowserWithoutABrowserCommandStartsNothingNotEvenTheAddress)
{
    Slot(0, ActRunBrowser, 3, "http://example.invalid/");
    registryValue_ = "";
    Press(0);
    // Blanks are no command either. The address from slot 0 must not move up into the program's
    // place.
    registryValue_ = "   ";
    Press(0);
    EXPECT_TRUE(started_.empty());
}

// The real registry reader, on a value written into this prefix's registry.
TEST_F(LaunchActionsTest, RunBrowserReadsTheOpenCommandFromTheRegistry)
{
    const char* const key = "http\\shell\\open\\command";
    HKEY command = nullptr;
    // Opens the key if it exists and creates it otherwise, so the test also runs where no browser
    // is registered.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &command, nullptr),
              ERROR_SUCCESS);
    char saved[1024] = {};
    // Goes in as the size of the buffer and comes back as the size of the value, which the restore
    // below needs.
    DWORD savedSize = sizeof saved;
    DWORD savedType = REG_SZ;
    const bool hadValue =
        RegQueryValueExA(command, nullptr, nullptr, &savedType, reinterpret_cast<BYTE*>(saved), &savedSize) ==
        ERROR_SUCCESS;
    const std::string value = "\"C:\\Program Files\\Web Tool\\tool.exe\" -url \"%1\"";
    // The size counts the closing zero, as REG_SZ data requires.
    RegSetValueExA(command, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));

    // StartProcess stays replaced, so the press reads the real registry but only records the line.
    Session.ShellOpen.Restore();
    Session.ReadBrowserRegistry.Restore();
    Slot(0, ActRunBrowser, 2, "http://example.invalid/a b");
    Press(0);

    // The old value goes back before the check, so the registry is restored even when the check
    // fails. Its type is kept too, since it need not be REG_SZ.
    if (hadValue)
        RegSetValueExA(command, nullptr, 0, savedType, reinterpret_cast<const BYTE*>(saved), savedSize);
    else
        RegDeleteValueA(command, nullptr);
    RegCloseKey(command);
    EXPECT_EQ(started_, std::vector<std::string>{
                            "\"C:\\PROGRAM FILES\\WEB TOOL\\TOOL.EXE\" \"http://example.invalid/a b\""});
}

}  // namespace
