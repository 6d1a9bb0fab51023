#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLineTest, OnlyTheNormalSwitchAsAWordOfItsOwnCounts)
{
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

} // namespace
