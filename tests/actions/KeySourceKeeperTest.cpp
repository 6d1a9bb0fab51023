// When the program starts a key source, waits, asks one to stop, ends its
// own, or gives up, and what it tells: the keeper's decisions over the facts
// it sees and the time.
#include "actions/KeySourceKeeper.h"
#include "platform/ProgramPlace.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// What a look at the session finds.
KeeperFacts Facts(bool attached, bool thisBuild, bool oursRuns, bool oursAttached, bool oneRuns)
{
    return KeeperFacts{attached, thisBuild, oursRuns, oursAttached, oneRuns};
}
const KeeperFacts NoneRuns = Facts(false, false, false, false, false);
// Ours started and holds the session's name, not attached yet.
const KeeperFacts OursStarting = Facts(false, false, true, false, true);
// Another program copied under the key source's name: ours to end, no name held.
const KeeperFacts OursNeverAttaching = Facts(false, false, true, false, false);
const KeeperFacts OursAttached = Facts(true, true, true, true, true);
// The file beside the program is of another build: ours attaches, naming that build.
const KeeperFacts OursOfAnotherBuild = Facts(true, false, true, true, true);
// Started by hand (or running as administrator, not ours to open: taken at its word).
const KeeperFacts OneAttached = Facts(true, true, false, false, true);
// An older build's, from a Startup shortcut: it attaches and names no build of ours.
const KeeperFacts OlderBuildAttached = Facts(true, false, false, false, true);
// Holds the name and never attaches.
const KeeperFacts Stranger = Facts(false, false, false, false, true);

// One step of a story: at `time`, a look at the session with the decision
// expected, or an event.
struct Moment {
    enum Kind { Look, Started, Ended } What;
    DWORD Time;
    KeeperFacts Seen{};
    KeeperStep Step = KeeperStep::Wait;
    KeeperNews News = KeeperNews::None;
    bool Asked = false;    // for Ended: it ended as asked (--stop)
    bool GivesUp = false;  // for Ended
};

Moment LookAt(DWORD time, const KeeperFacts& seen, KeeperStep step, KeeperNews news = KeeperNews::None)
{
    return Moment{Moment::Look, time, seen, step, news};
}
Moment StartedAt(DWORD time)
{
    return Moment{Moment::Started, time};
}
Moment EndedAt(DWORD time, bool givesUp = false)
{
    return Moment{Moment::Ended, time, {}, KeeperStep::Wait, KeeperNews::None, false, givesUp};
}
Moment StoppedAt(DWORD time)
{
    return Moment{Moment::Ended, time, {}, KeeperStep::Wait, KeeperNews::None, true};
}

struct Story {
    const char* name;
    std::vector<Moment> moments;
};

void Play(const Story& story)
{
    SCOPED_TRACE(story.name);
    KeySourceKeeperPolicy keeper;
    for (const Moment& m : story.moments) {
        SCOPED_TRACE(m.Time);
        if (m.What == Moment::Look) {
            const KeeperDecision decision = keeper.Look(m.Time, m.Seen);
            EXPECT_EQ(decision.Step, m.Step);
            EXPECT_EQ(decision.News, m.News);
        } else if (m.What == Moment::Started) {
            keeper.Started(m.Time);
        } else {
            EXPECT_EQ(keeper.Ended(m.Time, m.Asked), m.GivesUp);
        }
    }
}

using S = KeeperStep;
using N = KeeperNews;

TEST(KeySourceKeeperTest, StartsWatchesAndStartsAgainAsTheStoryGoes)
{
    const Story stories[] = {
        {"none runs: ours starts and is watched once it attaches",
         {LookAt(0, NoneRuns, S::Start), StartedAt(0), LookAt(1000, OursStarting, S::Wait),
          LookAt(2000, OursAttached, S::Watch)}},
        {"one started by hand attaches within the grace",
         {LookAt(0, Stranger, S::Wait), LookAt(1000, OneAttached, S::Watch)}},
        {"one that ran long ended: started again at once",
         {LookAt(0, NoneRuns, S::Start), StartedAt(0), EndedAt(60000), LookAt(60000, NoneRuns, S::Start)}},
        {"one that ended soon: started again a few seconds after the last start",
         {LookAt(0, NoneRuns, S::Start), StartedAt(0), EndedAt(500), LookAt(500, NoneRuns, S::Wait),
          LookAt(2999, NoneRuns, S::Wait), LookAt(3000, NoneRuns, S::Start)}},
        {"one asked to stop stays stopped until a key source attaches again",
         {StartedAt(0), StoppedAt(60000), LookAt(60000, NoneRuns, S::Wait), LookAt(90000, NoneRuns, S::Wait),
          LookAt(91000, OneAttached, S::Watch), EndedAt(200000), LookAt(200000, NoneRuns, S::Start)}},
    };
    for (const Story& story : stories)
        Play(story);
}

// Never a flood: one started by the program runs at a time, one that does
// not take up the hotkeys in time is ended, and every way of failing counts
// toward the three in a row after which nothing more is started.
TEST(KeySourceKeeperTest, OursIsEndedWhenItDoesNotAttachAndThreeFailuresInARowEndTheTrying)
{
    const Story stories[] = {
        {"another program under the key source's name: waited for, ended at the grace, three times, then told",
         {LookAt(0, NoneRuns, S::Start), StartedAt(0), LookAt(1000, OursNeverAttaching, S::Wait),
          LookAt(9999, OursNeverAttaching, S::Wait), LookAt(10000, OursNeverAttaching, S::EndOurs),
          LookAt(11000, NoneRuns, S::Start), StartedAt(11000), LookAt(21000, OursNeverAttaching, S::EndOurs),
          LookAt(22000, NoneRuns, S::Start), StartedAt(22000),
          LookAt(32000, OursNeverAttaching, S::EndOurs, N::GaveUp), LookAt(33000, NoneRuns, S::Wait),
          LookAt(900000, NoneRuns, S::Wait)}},
        {"ours still starting is never joined by a second",
         {StartedAt(0), LookAt(3000, OursStarting, S::Wait), LookAt(9000, OursNeverAttaching, S::Wait)}},
        {"ending soon again and again: given up, told once, nothing more is started",
         {StartedAt(0), EndedAt(100), StartedAt(3000), EndedAt(3100), StartedAt(6000), EndedAt(6100, true),
          LookAt(60000, NoneRuns, S::Wait), StartedAt(70000), EndedAt(70100, false)}},
        {"ending soon and never attaching make one row",
         {StartedAt(0), EndedAt(500), StartedAt(3000), LookAt(13000, OursNeverAttaching, S::EndOurs),
          LookAt(14000, NoneRuns, S::Start), StartedAt(14000), EndedAt(14100, true)}},
        {"a long run between failures forgives them",
         {StartedAt(0), EndedAt(100), StartedAt(3000), EndedAt(3100), StartedAt(6000), EndedAt(90000),
          StartedAt(90000), EndedAt(90100), LookAt(93100, NoneRuns, S::Start)}},
        {"ours of another build (an old file beside the program) is ended as a failure, not asked",
         {LookAt(0, NoneRuns, S::Start), StartedAt(0), LookAt(1000, OursOfAnotherBuild, S::EndOurs)}},
        {"ours lingering while one started by hand attached: ended at the grace, the other watched",
         {StartedAt(0), LookAt(1000, Facts(true, true, true, false, true), S::Wait),
          LookAt(10000, Facts(true, true, true, false, true), S::EndOurs), LookAt(11000, OneAttached, S::Watch)}},
    };
    for (const Story& story : stories)
        Play(story);
}

// A key source that is not of this build goes: one named in our block at
// once (the user is told, once, that it was replaced), one that never
// attaches after the grace; either is asked again while it stays.
TEST(KeySourceKeeperTest, AnotherBuildsKeySourceIsAskedToStopAndReplacedAndThatIsToldOnce)
{
    const Story stories[] = {
        {"an older build attached before the program: asked at once, told once, asked again, replaced",
         {LookAt(0, OlderBuildAttached, S::AskToStop, N::Replacing), LookAt(1000, OlderBuildAttached, S::Wait),
          LookAt(4000, OlderBuildAttached, S::AskToStop), LookAt(5000, Stranger, S::Wait),
          LookAt(6000, NoneRuns, S::Start), StartedAt(6000), LookAt(7000, OursAttached, S::Watch)}},
        {"still starting when first seen, asked as soon as it names its build",
         {LookAt(0, Stranger, S::Wait), LookAt(1000, OlderBuildAttached, S::AskToStop, N::Replacing)}},
        {"another one later is asked too, and not told again",
         {LookAt(0, OlderBuildAttached, S::AskToStop, N::Replacing), LookAt(1000, NoneRuns, S::Start),
          StartedAt(1000), LookAt(2000, OursAttached, S::Watch), StoppedAt(60000),
          LookAt(61000, OlderBuildAttached, S::AskToStop), LookAt(62000, NoneRuns, S::Start)}},
        {"one that stays although asked: told once after three asks, and asked on",
         {LookAt(0, OlderBuildAttached, S::AskToStop, N::Replacing), LookAt(4000, OlderBuildAttached, S::AskToStop),
          LookAt(8000, Stranger, S::AskToStop), LookAt(12000, Stranger, S::AskToStop, N::OtherStays),
          LookAt(16000, Stranger, S::AskToStop), LookAt(17000, NoneRuns, S::Start), StartedAt(17000),
          LookAt(18000, OursAttached, S::Watch), LookAt(30000, Stranger, S::Wait),
          LookAt(34000, Stranger, S::AskToStop), LookAt(38000, Stranger, S::AskToStop),
          LookAt(42000, Stranger, S::AskToStop), LookAt(46000, Stranger, S::AskToStop)}},
        {"one that never attaches is asked after the grace, again later, and replaced",
         {LookAt(0, Stranger, S::Wait), LookAt(3999, Stranger, S::Wait), LookAt(4000, Stranger, S::AskToStop),
          LookAt(5000, Stranger, S::Wait), LookAt(8000, Stranger, S::AskToStop), LookAt(8100, NoneRuns, S::Start)}},
    };
    for (const Story& story : stories)
        Play(story);
}

bool KeySourceNameHeld()
{
    HANDLE held = OpenMutexA(SYNCHRONIZE, FALSE, KeySourceInstanceMutexName);
    if (held)
        CloseHandle(held);
    return held != nullptr;
}

std::set<DWORD> KeySourcesStartedHere()
{
    return RunningChildrenNamed(GetCurrentProcessId(), L"HotkeyKeys.exe");
}

// The keeper itself, in this process, with another program copied under the
// key source's name into a scratch program folder: it never attaches. A new
// stand-in key chosen while it is in its grace replaces it; it is not left
// running beside the next one.
TEST(KeySourceKeeperRunTest, ANewStandInWhileOursIsStartingLeavesOneRunning)
{
    ASSERT_TRUE(WaitUntil([] { return !KeySourceNameHeld(); }, 60000)) << "another key source runs";
    const std::string folder = MakeScratchFolder("keeper");
    ASSERT_TRUE(CopyFileA((TestProgramFolder() + "other_window.exe").c_str(), (folder + KeySourceFileName).c_str(),
                          FALSE));
    const std::string programFolder = ProgramFolder;
    ProgramFolder = folder;
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    KeepKeySource(window, "");
    std::set<DWORD> first;
    ASSERT_TRUE(PumpUntil([&] { return !(first = KeySourcesStartedHere()).empty(); }));

    ChangeKeySourceStandIn("apps");
    std::set<DWORD> seen;
    size_t mostAtOnce = 0;
    PumpUntil(
        [&] {
            const std::set<DWORD> now = KeySourcesStartedHere();
            seen.insert(now.begin(), now.end());
            mostAtOnce = std::max(mostAtOnce, now.size());
            return false;
        },
        5000);
    EXPECT_EQ(mostAtOnce, 1u) << "one at a time";
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](DWORD id) { return first.count(id) == 0; }))
        << "started anew with the key";
    EXPECT_EQ(KeySourcesStartedHere().count(*first.begin()), 0u) << "the first one was ended";

    EndKeepingKeySource(window);
    EXPECT_TRUE(PumpUntil([] { return KeySourcesStartedHere().empty(); }, 5000)) << "left running at the end";
    for (DWORD id : KeySourcesStartedHere()) {  // this test's own, should the keeper have lost them
        HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id);
        if (process) {
            TerminateProcess(process, 1);
            CloseHandle(process);
        }
    }
    DestroyWindow(window);
    ProgramFolder = programFolder;
}

TEST(KeySourceKeeperTest, TheKeySourceGetsTheStandInAndEndsWithTheProgram)
{
    EXPECT_EQ(KeySourceArguments(""), L"--with-program");
    EXPECT_EQ(KeySourceArguments("apps"), L"--with-program --fn-key apps");
}

}  // namespace
