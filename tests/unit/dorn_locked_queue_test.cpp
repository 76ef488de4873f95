// The queue the protocol adapter's worker takes its jobs from: every producer's elements arrive,
// each producer's in its order, and a consumer waits for a push.
#include "dorn/locked_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(LockedQueue, EveryProducersElementsArriveInOrder) {
    dorn::locked_queue<std::pair<int, int>> queue;
    constexpr int producers = 4, each = 2000;
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&queue, p] {
            for (int i = 0; i < each; ++i) queue.push({p, i});
        });
    std::vector<int> next(producers, 0);
    for (int n = 0; n < producers * each; ++n) {
        auto const [p, i] = queue.pop();
        EXPECT_EQ(i, next[p]);
        next[p] = i + 1;
    }
    for (auto& t : threads) t.join();
    EXPECT_FALSE(queue.try_pop());
    EXPECT_EQ(next, std::vector<int>(producers, each));
}

TEST(LockedQueue, PopWaitsForAPush) {
    dorn::locked_queue<int> queue;
    std::atomic<bool> popped{false};
    std::thread consumer([&] {
        EXPECT_EQ(queue.pop(), 7);
        popped = true;
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(popped);
    queue.push(7);
    consumer.join();
    EXPECT_TRUE(popped);
}

} // namespace
