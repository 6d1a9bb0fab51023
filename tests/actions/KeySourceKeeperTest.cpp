// When the program starts a key source, waits, asks one to stop, or gives up:
// the keeper's decisions over the facts it sees and the time.
#include "actions/KeySourceKeeper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One step of a story: at `time`, either a look at the session (attached
// and alive / one runs at all) with the step expected, or an event.
struct Moment {
    enum Kind { Look, Started, Ended } What;
    DWORD Time;
    bool Attached = false;
    bool OneRuns = false;
    KeeperStep Expected = KeeperStep::Wait;
    bool GivesUp = false;  // for Ended
};

Moment LookAt(DWORD time, bool attached, bool oneRuns, KeeperStep expected)
{
    return Moment{Moment::Look, time, attached, oneRuns, expected};
}
Moment StartedAt(DWORD time)
{
    return Moment{Moment::Started, time};
}
Moment EndedAt(DWORD time, bool givesUp = false)
{
    return Moment{Moment::Ended, time, false, false, KeeperStep::Wait, givesUp};
}
// Ended as asked (--stop): Attached marks it here.
Moment StoppedAt(DWORD time)
{
    return Moment{Moment::Ended, time, true};
}

TEST(KeySourceKeeperTest, StartsWaitsAsksAndGivesUpAsTheStoryGoes)
{
    using S = KeeperStep;
    const struct {
        const char* name;
        std::vector<Moment> story;
    } cases[] = {
        {"none runs: ours starts and is watched once it attaches",
         {LookAt(0, false, false, S::Start), StartedAt(0), LookAt(1000, false, true, S::Wait),
          LookAt(2000, true, true, S::Watch)}},
        {"one started by hand attaches within the grace",
         {LookAt(0, false, true, S::Wait), LookAt(1000, true, true, S::Watch)}},
        {"one that never attaches is asked to stop, again later, and replaced",
         {LookAt(0, false, true, S::Wait), LookAt(3999, false, true, S::Wait), LookAt(4000, false, true, S::AskToStop),
          LookAt(5000, false, true, S::Wait), LookAt(8000, false, true, S::AskToStop),
          LookAt(8100, false, false, S::Start)}},
        {"one that ran long ended: started again at once",
         {LookAt(0, false, false, S::Start), StartedAt(0), EndedAt(60000), LookAt(60000, false, false, S::Start)}},
        {"one that ended soon: started again a few seconds after the last start",
         {LookAt(0, false, false, S::Start), StartedAt(0), EndedAt(500), LookAt(500, false, false, S::Wait),
          LookAt(2999, false, false, S::Wait), LookAt(3000, false, false, S::Start)}},
        {"ending soon again and again: given up, nothing more is started",
         {StartedAt(0), EndedAt(100), StartedAt(3000), EndedAt(3100), StartedAt(6000), EndedAt(6100, true),
          LookAt(60000, false, false, S::Wait)}},
        {"a long run between failures forgives them",
         {StartedAt(0), EndedAt(100), StartedAt(3000), EndedAt(3100), StartedAt(6000), EndedAt(90000),
          StartedAt(90000), EndedAt(90100), LookAt(93100, false, false, S::Start)}},
        {"one asked to stop stays stopped until a key source attaches again",
         {StartedAt(0), StoppedAt(60000), LookAt(60000, false, false, S::Wait), LookAt(90000, false, false, S::Wait),
          LookAt(91000, true, true, S::Watch), EndedAt(200000), LookAt(200000, false, false, S::Start)}},
        {"a key source attached, though not ours to open, is watched",
         {LookAt(0, true, true, S::Watch)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeySourceKeeperPolicy keeper;
        for (const Moment& m : c.story) {
            SCOPED_TRACE(m.Time);
            if (m.What == Moment::Look)
                EXPECT_EQ(keeper.Look(m.Time, m.Attached, m.OneRuns), m.Expected);
            else if (m.What == Moment::Started)
                keeper.Started(m.Time);
            else
                EXPECT_EQ(keeper.Ended(m.Time, m.Attached), m.GivesUp);
        }
    }
}

TEST(KeySourceKeeperTest, TheKeySourceGetsTheStandInAndEndsWithTheProgram)
{
    EXPECT_EQ(KeySourceArguments(""), L"--with-program");
    EXPECT_EQ(KeySourceArguments("apps"), L"--with-program --fn-key apps");
}

}  // namespace
