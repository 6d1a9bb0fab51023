// A stand-in put into a seam lasts until its test ends, whatever the test
// does or fails to do; the tests of this suite run in the order written.
#include "platform/Seam.h"

#include <gtest/gtest.h>

#include <string>

namespace {

CallSeam<int(int)> Doubled{[](int value) { return 2 * value; }};
Seam<std::string> Name{"real"};

TEST(SeamTest, AStandInTakesThePlaceOfTheRealValue)
{
    EXPECT_EQ(Doubled(4), 8);
    Doubled.Replace([](int value) { return -value; });
    Name.Replace("stand-in");
    EXPECT_EQ(Doubled(4), -4);
    EXPECT_EQ(Name.Get(), "stand-in");
}

TEST(SeamTest, TheNextTestFindsTheRealValueAgain)
{
    EXPECT_EQ(Doubled(4), 8);
    EXPECT_EQ(Name.Get(), "real");
}

}  // namespace
