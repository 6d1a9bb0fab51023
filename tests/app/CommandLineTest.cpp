/*
 * Checks how switches are read from a raw command line: a switch counts only as a whole word, with
 * its case ignored and quotes around it removed.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLineTest, OnlyTheNormalSwitchAsAWordOfItsOwnCounts)
{
    // Quotes hold a path with spaces together as one word, so the --normal inside it does not
    // count. A null command line is allowed and means no switch.
    const struct {
        const char* commandLine;
        bool normal;
    } cases[] = {
        {"", false},
        {nullptr, false},
        {"--normal", true},
        {"/normal", true},
        {"/NORMAL", true},
        {"  --Normal\t", true},
        {"-x --normal other", true},
        {"--normally", false},
        {"-normal", false},
        {"\"--normal\"", true},
        {"\"C:\\My --normal folder\"", false},
        {"normal", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasNormalSwitch(c.commandLine), c.normal) << (c.commandLine ? c.commandLine : "(none)");
}

TEST(CommandLineTest, TheFnKeySwitchNamesTheWordAfterIt)
{
    // A switch with no word after it gives the same empty result as no switch.
    const struct {
        const char* commandLine;
        const char* key;
    } cases[] = {
        {"", ""},
        {"--fn-key apps", "apps"},
        {"--normal /FN-KEY 0x5D", "0x5D"},
        {"--fn-key", ""},
        {"\"--fn-key\" \"apps\" --normal", "apps"},
        {"--fn-keys apps", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FnKeySwitch(c.commandLine), c.key) << c.commandLine;
}

} // namespace
