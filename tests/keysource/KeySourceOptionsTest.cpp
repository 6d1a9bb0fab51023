// The key source's command line: the Fn stand-in by name or number, --stop.
#include "keysource/KeySourceOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs a table of argument lists through ParseKeySourceOptions, each with fresh options and an
// empty error text. An accepted list must give the expected FnStandIn and Stop; a refused one must
// return false and leave a reason in the error text. Names are taken in small or capital letters,
// numbers as decimal or 0x hexadecimal. An unknown switch, a bare word or a missing value refuses
// the whole list.
TEST(KeySourceOptionsTest, ArgumentsGiveTheStandInAndTheStopRequest)
{
    struct Case {
        std::vector<std::string> args;
        bool ok;
        // 0 is what options hold when no --fn-key was given; a 0 asked for by number is refused,
        // so the two cannot be confused.
        unsigned standIn;
        bool stop;
    };
    const std::vector<Case> cases = {
        {{}, true, 0, false},
        {{"--fn-key", "apps"}, true, 0x5D, false},
        {{"--fn-key", "APPS"}, true, 0x5D, false},
        {{"--fn-key", "rctrl"}, true, 0xA3, false},
        {{"--fn-key", "93"}, true, 93, false},
        {{"--fn-key", "0x91"}, true, 0x91, false},
        {{"--stop"}, true, 0, true},
        {{"--fn-key", "scroll", "--stop"}, true, 0x91, true},
        {{"--with-program", "--fn-key", "apps"}, true, 0x5D, false},  // as Hotkey.exe starts it
        {{"--drop-hook"}, true, 0, false},                           // the tests' switches
        {{"--desktop-switched"}, true, 0, false},
        {{"--hook-as-windows"}, true, 0, false},
        {{"--fn-key"}, false, 0, false},
        {{"--fn-key", "0"}, false, 0, false},
        {{"--fn-key", "255"}, false, 0, false},
        {{"--fn-key", "12ab"}, false, 0, false},
        {{"--fn-key", "-5"}, false, 0, false},
        {{"--fn-key", "fn"}, false, 0, false},
        {{"--fnkey", "apps"}, false, 0, false},
        {{"apps"}, false, 0, false},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& arg : c.args)
            joined += arg + " ";
        KeySourceOptions options;
        std::string error;
        EXPECT_EQ(ParseKeySourceOptions(c.args, options, error), c.ok) << joined;
        // After a refusal the options are not compared, so the last two columns of those rows
        // check nothing.
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << joined;
            continue;
        }
        EXPECT_EQ(options.FnStandIn, c.standIn) << joined;
        EXPECT_EQ(options.Stop, c.stop) << joined;
    }
}

}  // namespace
