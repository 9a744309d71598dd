#include "shell/ForegroundActivation.h"

#include <gtest/gtest.h>

#include <vector>

using namespace forvale;

namespace {

// The workspace's policy, with every switch recorded.
struct Policy {
    bool regular = false;
    std::vector<bool> switches;
};

} // namespace

TEST(ForegroundActivation, SwitchesOnlyAtTheFirstOpenAndTheLastClose)
{
    Policy policy;
    ForegroundActivation activation([&policy] { return policy.regular; },
        [&policy](bool regular) {
            policy.regular = regular;
            policy.switches.push_back(regular);
        });
    activation.windowAppeared();
    activation.windowAppeared();
    activation.windowDisappeared();
    EXPECT_EQ(policy.switches, (std::vector<bool> { true }));
    activation.windowDisappeared();
    EXPECT_EQ(policy.switches, (std::vector<bool> { true, false }));
}

TEST(ForegroundActivation, NeverCountsBelowZero)
{
    Policy policy;
    ForegroundActivation activation([&policy] { return policy.regular; },
        [&policy](bool regular) {
            policy.regular = regular;
            policy.switches.push_back(regular);
        });
    activation.windowDisappeared();
    activation.windowDisappeared();
    EXPECT_EQ(activation.openWindowCount(), 0);
    EXPECT_TRUE(policy.switches.empty()) << "already an accessory";

    activation.windowAppeared();
    EXPECT_EQ(activation.openWindowCount(), 1);
    activation.windowDisappeared();
    EXPECT_FALSE(policy.regular);
}

TEST(ForegroundActivation, LeavesAPolicyAlreadyRegular)
{
    // An alert raised the policy first.
    Policy policy { true, {} };
    ForegroundActivation activation([&policy] { return policy.regular; },
        [&policy](bool regular) {
            policy.regular = regular;
            policy.switches.push_back(regular);
        });
    activation.windowAppeared();
    EXPECT_TRUE(policy.switches.empty());
}
