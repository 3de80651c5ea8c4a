// The main of every test binary: each test starts and ends on a process in its start state,
// fixture or not, so any order (--gtest_shuffle) gives the same results.

#include <gtest/gtest.h>

#include "support/process_state.h"

namespace {

class ResetAround : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { corva::testing::ResetProcessState(); }
    void OnTestEnd(const ::testing::TestInfo&) override { corva::testing::ResetProcessState(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetAround);
    return RUN_ALL_TESTS();
}
