// The processors a run may use follow its affinity (what `taskset` sets), not the machine's
// count: pools of worker threads, the video encoder's among them, are sized by them.
#include <gtest/gtest.h>
#include <sched.h>

#include "platform/process.h"

namespace {

TEST(UsableProcessors, FollowTheAffinityNotTheMachine) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(platform::usableProcessors(), CPU_COUNT(&allowed));
    // The first one or two allowed processors alone, as `taskset -c 0` or `-c 0,1` gives.
    for (int wanted : {1, 2}) {
        if (CPU_COUNT(&allowed) < wanted) continue;
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < wanted; ++cpu) {
            if (!CPU_ISSET(cpu, &allowed)) continue;
            CPU_SET(cpu, &fewer);
            ++taken;
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof fewer, &fewer), 0);
        EXPECT_EQ(platform::usableProcessors(), wanted);
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
}

}  // namespace
