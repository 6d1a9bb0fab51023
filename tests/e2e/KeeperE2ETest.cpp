// The program's keeper of its key source, with Hotkey.exe as its own
// process: another program under the key source's name is started a few
// times at most and never left running, a key source of another build is
// replaced, and a key source file put back is started without a restart.
#include "actions/KeySourceBlock.h"
#include "tests/e2e/ProgramRun.h"
#include "tests/support/MainFormHarness.h"
#include "platform/ProgramNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A table of one hotkey: not the program's first start, which has a notice
// of its own, so every warning seen here is the keeper's.
std::vector<uint8_t> OneHotkey()
{
    return TableFileBytes([](HotkeyTable& t) { PutSlot(t, 95, FnModifier, 2, ActMaximize, 0, 1); });
}

// A run of the program, once no other run of the session holds its single
// instance or a key source; `prepare` changes its folder before the start.
template <typename Prepare>
std::unique_ptr<ProgramRun> StartProgram(const RunSetup& setup, Prepare prepare)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        WaitUntil([] { return !MutexExists(SingleInstanceMutexName); }, 60000);
        auto run = std::make_unique<ProgramRun>(OneHotkey(), setup);
        prepare(run->Folder());
        if (run->Start())
            return run;
    }
    return nullptr;
}

// The processes the program started under the key source's name, running now.
std::set<DWORD> KeySourcesStartedBy(DWORD programId)
{
    return RunningChildrenNamed(programId, L"HotkeyKeys.exe");
}

HWND ShownWarning(const ProgramRun& run)
{
    HWND warning = FindProcessWindow(run.Process()->Id(), "TMessageForm");
    return warning && IsWindowVisible(warning) ? warning : nullptr;
}

bool AnswerWarning(HWND warning)
{
    PostMessageA(warning, WM_KEYDOWN, VK_RETURN, 0);
    return WaitUntil([&] { return !IsWindowVisible(warning); });
}

// Waits for a warning of the program and answers it.
bool WarningToldAndAnswered(const ProgramRun& run, DWORD timeoutMs = 20000)
{
    HWND warning = nullptr;
    return WaitUntil([&] { return (warning = ShownWarning(run)) != nullptr; }, timeoutMs) && AnswerWarning(warning);
}

// No further warning comes while the keeper would have looked a few times.
bool NoFurtherWarning(const ProgramRun& run)
{
    return !WaitUntil([&] { return ShownWarning(run) != nullptr; }, 5000);
}

// The key source that names itself in the program's block, when it is of
// this build and runs; 0 for none.
DWORD AttachedKeySourceOfThisBuild()
{
    const KeySourceBlock block = KeySourceBlock::Open(KeySourceBlockName.Get());
    const DWORD id = block.KeySourceProcess();
    if (id == 0 || block.KeySourceBuild() != ThisBuildId)
        return 0;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    const bool runs = process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    if (process)
        CloseHandle(process);
    return runs ? id : 0;
}

// One of this build attaches, other than `before`.
bool OursAttaches(DWORD before = 0)
{
    return WaitUntil(
        [&] {
            const DWORD id = AttachedKeySourceOfThisBuild();
            return id != 0 && id != before;
        },
        20000);
}

long LinesIn(const std::string& path)
{
    const auto bytes = ReadWholeFile(path);
    return long(std::count(bytes.begin(), bytes.end(), '\n'));
}

// Another program copied as HotkeyKeys.exe beside Hotkey.exe, as a user
// might: one that stays with a window, and one that ends at once (it writes
// a line per start). Either is started at most three times, one at a time,
// never left running, and the user is told, once, that no hotkey works.
TEST(KeeperE2ETest, AnotherProgramUnderTheKeySourcesNameIsStartedAtMostThreeTimesAndNeverLeftRunning)
{
    EnterPrivateDesktop("HotkeyKeeperE2E");
    const struct {
        const char* name;
        const char* program;
    } impostors[] = {
        {"a window program that stays", "other_window.exe"},
        {"a program that ends at once", "record_args.exe"},
    };
    for (const auto& impostor : impostors) {
        SCOPED_TRACE(impostor.name);
        auto run = StartProgram(RunSetup{"", false}, [&](const std::string& folder) {
            CopyFileA((TestProgramFolder() + impostor.program).c_str(), (folder + KeySourceFileName).c_str(), FALSE);
        });
        ASSERT_NE(run, nullptr);
        const DWORD program = run->Process()->Id();
        const std::string startLog = run->Folder() + "started.txt";
        std::set<DWORD> seen;
        size_t mostAtOnce = 0;
        const auto watch = [&] {
            const std::set<DWORD> now = KeySourcesStartedBy(program);
            seen.insert(now.begin(), now.end());
            mostAtOnce = std::max(mostAtOnce, now.size());
        };
        HWND warning = nullptr;
        ASSERT_TRUE(WaitUntil(
            [&] {
                watch();
                return (warning = ShownWarning(*run)) != nullptr;
            },
            90000))
            << "the user was not told";
        const long starts = std::max(long(seen.size()), LinesIn(startLog));
        EXPECT_EQ(starts, 3);
        EXPECT_LE(mostAtOnce, 1u) << "one at a time";
        EXPECT_TRUE(KeySourcesStartedBy(program).empty()) << "each one ended";
        ASSERT_TRUE(AnswerWarning(warning));

        EXPECT_TRUE(NoFurtherWarning(*run));
        watch();
        EXPECT_EQ(std::max(long(seen.size()), LinesIn(startLog)), 3) << "nothing more was started";
        ASSERT_TRUE(run->Close());
        EXPECT_TRUE(KeySourcesStartedBy(program).empty());
    }
}

// An ended program's key source leaves nothing behind: one still starting
// at the exit is ended with the program.
TEST(KeeperE2ETest, AnotherProgramUnderTheKeySourcesNameIsEndedWhenTheProgramEndsFirst)
{
    EnterPrivateDesktop("HotkeyKeeperE2E");
    auto run = StartProgram(RunSetup{"", false}, [](const std::string& folder) {
        CopyFileA((TestProgramFolder() + "other_window.exe").c_str(), (folder + KeySourceFileName).c_str(), FALSE);
    });
    ASSERT_NE(run, nullptr);
    const DWORD program = run->Process()->Id();
    std::set<DWORD> started;
    ASSERT_TRUE(WaitUntil([&] { return !(started = KeySourcesStartedBy(program)).empty(); }));
    ASSERT_TRUE(run->Close());
    for (DWORD id : started) {
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
        EXPECT_TRUE(!process || WaitForSingleObject(process, 10000) == WAIT_OBJECT_0) << "left running after Exit";
        if (process)
            CloseHandle(process);
    }
}

// A key source of another build, running before the program (as from the
// Startup shortcut an older README asked for), attaches to the program's
// block: it is asked to end, the program's own takes its place, and the user
// is told once. Also when it names no build at all (older than the field).
TEST(KeeperE2ETest, AKeySourceOfAnotherBuildIsAskedToEndReplacedAndThatIsToldOnce)
{
    EnterPrivateDesktop("HotkeyKeeperE2E");
    for (const char* build : {"0", "1badb002"}) {
        SCOPED_TRACE(build);
        WaitUntil([] { return !MutexExists(KeySourceInstanceMutexName); }, 60000);
        KeySourceProcess older(std::string("--as-build ") + build);
        ASSERT_TRUE(WaitUntil([&] { return older.Window() != nullptr || !older.Running(); }));
        ASSERT_TRUE(older.Running());

        auto run = StartProgram(RunSetup{}, [](const std::string&) {});
        ASSERT_NE(run, nullptr);
        DWORD exitCode = 99;
        EXPECT_TRUE(older.Ended(20000, exitCode)) << "it was asked to end";
        EXPECT_TRUE(OursAttaches(older.Id())) << "the program's own took its place";
        EXPECT_TRUE(WarningToldAndAnswered(*run)) << "the user was not told";
        EXPECT_TRUE(NoFurtherWarning(*run)) << "told once";
        EXPECT_NE(AttachedKeySourceOfThisBuild(), 0u) << "and it stays";
        ASSERT_TRUE(run->Close());
    }
}

// Started without its key source, the program says so; the file put back
// (copied in, or renamed back after it went while it ran) is noticed as it
// comes, and started, without a restart of the program.
TEST(KeeperE2ETest, AKeySourceFilePutBackIsStartedWithoutARestart)
{
    EnterPrivateDesktop("HotkeyKeeperE2E");
    const std::string keySource = ReleaseFolder() + KeySourceFileName;
    {
        SCOPED_TRACE("copied in after a start without it");
        auto run = StartProgram(RunSetup{"", false}, [](const std::string&) {});
        ASSERT_NE(run, nullptr);
        ASSERT_TRUE(WarningToldAndAnswered(*run)) << "the missing key source was not told";
        ASSERT_TRUE(CopyFileA(keySource.c_str(), (run->Folder() + KeySourceFileName).c_str(), FALSE));
        EXPECT_TRUE(OursAttaches());
        EXPECT_TRUE(NoFurtherWarning(*run));
        ASSERT_TRUE(run->Close());
    }
    {
        SCOPED_TRACE("renamed away while it ran, ended, and renamed back");
        WaitUntil([] { return !MutexExists(KeySourceInstanceMutexName); }, 60000);
        auto run = StartProgram(RunSetup{}, [](const std::string&) {});
        ASSERT_NE(run, nullptr);
        ASSERT_TRUE(OursAttaches());
        const DWORD firstId = AttachedKeySourceOfThisBuild();
        const std::string inPlace = run->Folder() + KeySourceFileName;
        const std::string away = run->Folder() + "HotkeyKeys.away";
        ASSERT_TRUE(MoveFileA(inPlace.c_str(), away.c_str()));
        HANDLE first = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, firstId);
        ASSERT_NE(first, nullptr);
        TerminateProcess(first, 1);  // as a crash would
        WaitForSingleObject(first, 10000);
        CloseHandle(first);
        ASSERT_TRUE(WarningToldAndAnswered(*run)) << "the missing key source was not told";
        ASSERT_TRUE(MoveFileA(away.c_str(), inPlace.c_str()));
        EXPECT_TRUE(OursAttaches(firstId));
        ASSERT_TRUE(run->Close());
    }
}

}  // namespace
