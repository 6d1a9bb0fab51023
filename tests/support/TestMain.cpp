// The runner of the Windows test programs: GoogleTest's own, with every
// seam back to its real value once each test has ended.
#include "platform/Seam.h"

#include <gtest/gtest.h>

namespace {

class SeamRestorer : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { RestoreAllSeams(); }
};

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SeamRestorer);
    return RUN_ALL_TESTS();
}
