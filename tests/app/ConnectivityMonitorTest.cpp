#include "components/ConnectivityMonitor.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

namespace {

// Whatever this machine offers (a reachability backend or only interfaces),
// making, asking and watching must work and never end the program.
TEST(SystemConnectivityMonitorTest, AnswersAndWatchesOnAnyMachine) {
    auto first = SystemConnectivityMonitor::create();
    auto second = SystemConnectivityMonitor::create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->isConnected(), second->isConnected());
    EXPECT_TRUE(first->startNotifier());
    spin(50);
    first->stopNotifier();
    first.reset();
    EXPECT_EQ(second->isConnected(), SystemConnectivityMonitor::create()->isConnected());
}

} // namespace
