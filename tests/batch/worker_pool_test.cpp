// The worker pool: every task runs once, results reach the caller in input order whatever
// order the threads finish in, subtasks fanned out from inside a job finish on any thread
// count, and a failure is the first one in input order. Built again under ThreadSanitizer
// (the tsan preset), which reports any unsynchronised access the pool lets through.

#include "batch/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using armafit::batch::parallel_for;
using armafit::batch::run_in_order;
using armafit::batch::worker_pool;

namespace
{
    // Work whose length varies from index to index, so that threads finish out of order.
    void busy(int64_t i)
    {
        std::this_thread::sleep_for(std::chrono::microseconds((i * 7919) % 13 * 50));
    }

    struct pool_case
    {
        int threads;
        int64_t jobs;
        int64_t subtasks; // per job; 0 for none
    };

    class pool_cases : public testing::TestWithParam<pool_case>
    {
    };

    TEST_P(pool_cases, every_job_and_subtask_runs_once_and_is_delivered_in_order)
    {
        const pool_case c = GetParam();
        worker_pool pool(c.threads);
        ASSERT_EQ(pool.threads(), c.threads);
        std::vector<std::atomic<int>> job_runs(static_cast<size_t>(c.jobs));
        std::vector<std::atomic<int>> subtask_runs(static_cast<size_t>(c.jobs * c.subtasks));
        std::vector<int64_t> results(static_cast<size_t>(c.jobs), -1);
        std::vector<int64_t> delivered;
        const std::thread::id caller = std::this_thread::get_id();
        run_in_order(
            pool, c.jobs,
            [&](int64_t i) {
                EXPECT_NE(std::this_thread::get_id(), caller);
                ++job_runs[static_cast<size_t>(i)];
                busy(i);
                std::vector<int64_t> parts(static_cast<size_t>(c.subtasks), 0);
                parallel_for(pool, c.subtasks, [&](int64_t j) {
                    ++subtask_runs[static_cast<size_t>(i * c.subtasks + j)];
                    busy(i + j);
                    parts[static_cast<size_t>(j)] = i * 1000 + j;
                });
                int64_t sum = i;
                for (int64_t j = 0; j < c.subtasks; ++j)
                    sum += parts[static_cast<size_t>(j)];
                results[static_cast<size_t>(i)] = sum;
            },
            [&](int64_t i) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                delivered.push_back(i);
                // What job(i) left is complete when it is delivered.
                int64_t sum = i;
                for (int64_t j = 0; j < c.subtasks; ++j)
                    sum += i * 1000 + j;
                EXPECT_EQ(results[static_cast<size_t>(i)], sum) << "job " << i;
            });
        ASSERT_EQ(static_cast<int64_t>(delivered.size()), c.jobs);
        for (int64_t i = 0; i < c.jobs; ++i)
        {
            EXPECT_EQ(delivered[static_cast<size_t>(i)], i);
            EXPECT_EQ(job_runs[static_cast<size_t>(i)].load(), 1) << "job " << i;
        }
        for (size_t s = 0; s < subtask_runs.size(); ++s)
            EXPECT_EQ(subtask_runs[s].load(), 1) << "subtask " << s;
    }

    // One thread with subtasks: the job's own thread must run them all, and must not take
    // the next job while it waits. Many threads and few jobs: the subtasks of several jobs
    // spread at once, and a thread that waits for its own runs the others' too.
    INSTANTIATE_TEST_SUITE_P(
        worker_pool, pool_cases,
        testing::Values(pool_case{1, 20, 0}, pool_case{1, 10, 4}, pool_case{3, 200, 0},
                        pool_case{4, 2, 9}, pool_case{8, 5, 9}, pool_case{3, 7, 6},
                        pool_case{8, 60, 5}, pool_case{8, 0, 3}),
        [](const testing::TestParamInfo<pool_case>& info) {
            return std::to_string(info.param.threads) + "_threads_" +
                   std::to_string(info.param.jobs) + "_jobs_" +
                   std::to_string(info.param.subtasks) + "_subtasks";
        });

    TEST(worker_pool, parallel_for_from_outside_the_pool_spreads_over_its_threads)
    {
        worker_pool pool(4);
        std::vector<std::thread::id> ran_on(64);
        parallel_for(pool, 64, [&](int64_t i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ran_on[static_cast<size_t>(i)] = std::this_thread::get_id();
        });
        std::vector<std::thread::id> distinct;
        for (const std::thread::id& id : ran_on)
        {
            EXPECT_NE(id, std::thread::id());
            bool seen = false;
            for (const std::thread::id& d : distinct)
                seen = seen || d == id;
            if (!seen)
                distinct.push_back(id);
        }
        // The caller and the four workers share 64 sleeps of 2 ms; two threads at least
        // must have taken part however busy the machine is.
        EXPECT_GE(distinct.size(), 2u);
    }

    TEST(worker_pool, the_first_failure_in_input_order_is_thrown_after_those_before_it)
    {
        for (int threads : {1, 6})
        {
            worker_pool pool(threads);
            std::vector<int64_t> delivered;
            std::atomic<int64_t> running{0};
            try
            {
                run_in_order(
                    pool, 100,
                    [&](int64_t i) {
                        ++running;
                        busy(i);
                        --running;
                        // 37 fails late, 31 fails early: 31 is the one to see.
                        if (i == 37)
                            throw std::runtime_error("job 37");
                        if (i == 31)
                        {
                            std::this_thread::sleep_for(std::chrono::milliseconds(20));
                            throw std::runtime_error("job 31");
                        }
                    },
                    [&](int64_t i) { delivered.push_back(i); });
                ADD_FAILURE() << "no exception";
            }
            catch (const std::runtime_error& e)
            {
                EXPECT_STREQ(e.what(), "job 31");
            }
            // Nothing of the batch runs on after the call.
            EXPECT_EQ(running.load(), 0);
            ASSERT_EQ(delivered.size(), 31u) << threads << " threads";
            for (int64_t i = 0; i < 31; ++i)
                EXPECT_EQ(delivered[static_cast<size_t>(i)], i);
        }
    }

    TEST(worker_pool, a_failing_delivery_stops_the_batch)
    {
        worker_pool pool(3);
        std::atomic<int64_t> started{0};
        EXPECT_THROW(run_in_order(
                         pool, 10000, [&](int64_t) { ++started; },
                         [&](int64_t i) {
                             if (i == 5)
                                 throw std::length_error("full");
                         }),
                     std::length_error);
        EXPECT_LT(started.load(), 10000);
        // The pool is still usable.
        std::atomic<int64_t> sum{0};
        parallel_for(pool, 10, [&](int64_t i) { sum += i; });
        EXPECT_EQ(sum.load(), 45);
    }

    TEST(worker_pool, parallel_for_throws_the_lowest_failing_index_after_all_ran)
    {
        worker_pool pool(4);
        std::atomic<int> ran{0};
        try
        {
            parallel_for(pool, 40, [&](int64_t i) {
                ++ran;
                if (i == 30)
                    throw std::runtime_error("30");
                if (i == 12)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    throw std::runtime_error("12");
                }
            });
            ADD_FAILURE() << "no exception";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), "12");
        }
        EXPECT_EQ(ran.load(), 40);
    }

    TEST(worker_pool, waiting_is_called_on_the_caller_while_a_job_runs)
    {
        worker_pool pool(2);
        const std::thread::id caller = std::this_thread::get_id();
        int calls = 0;
        int64_t last_finished = -1;
        run_in_order(
            pool, 3,
            [&](int64_t i) {
                if (i == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(120));
            },
            [&](int64_t) {},
            [&](int64_t finished, int64_t delivered) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                EXPECT_EQ(delivered, 0); // job 0 holds up every delivery
                EXPECT_GE(finished, last_finished);
                last_finished = finished;
                ++calls;
            },
            10);
        EXPECT_GE(calls, 2);
    }

    TEST(worker_pool, jobs_run_ahead_of_a_slow_delivery_only_so_far)
    {
        worker_pool pool(4);
        std::atomic<int64_t> started{0};
        int64_t most_ahead = 0;
        run_in_order(
            pool, 5000, [&](int64_t) { ++started; },
            [&](int64_t i) {
                if (i < 3)
                    std::this_thread::sleep_for(std::chrono::milliseconds(30));
                most_ahead = std::max(most_ahead, started.load() - i);
            });
        EXPECT_EQ(started.load(), 5000);
        // The window is 1024 places (64 per thread below 16 threads).
        EXPECT_LE(most_ahead, 1024);
        EXPECT_GE(most_ahead, 1000); // while delivery slept, the workers did run ahead
    }

    TEST(worker_pool, small_fan_outs_in_turn_each_run_whole)
    {
        // The caller often takes the last index of its own range, which ends the range
        // while it still runs it: many small rounds make that happen on any machine.
        worker_pool pool(2);
        for (int round = 0; round < 500; ++round)
        {
            const int64_t count = 2 + round % 3;
            std::vector<int> ran(static_cast<size_t>(count), 0);
            parallel_for(pool, count, [&](int64_t i) { ++ran[static_cast<size_t>(i)]; });
            for (int64_t i = 0; i < count; ++i)
                ASSERT_EQ(ran[static_cast<size_t>(i)], 1) << "round " << round << ", index " << i;
        }
    }

    // Outer subtasks that each fan out again, as the origins of a backtest fan out their
    // candidates: a thread waiting for its own inner subtasks must not take up another
    // outer one, which would stack outer tasks on it (and hold the first one's result back
    // until all of them end). Each inner subtask sleeps, so the outer range still has
    // tasks to start while the first threads wait.
    TEST(worker_pool, a_thread_waiting_for_its_subtasks_takes_up_no_sibling)
    {
        worker_pool pool(4);
        static thread_local int outer_depth = 0;
        std::atomic<int> deepest{0};
        std::atomic<int64_t> inner_runs{0};
        parallel_for(pool, 64, [&](int64_t) {
            ++outer_depth;
            int seen = deepest.load();
            while (outer_depth > seen && !deepest.compare_exchange_weak(seen, outer_depth))
            {
            }
            parallel_for(pool, 6, [&](int64_t j) {
                std::this_thread::sleep_for(std::chrono::microseconds(200 + 100 * j));
                ++inner_runs;
            });
            --outer_depth;
        });
        EXPECT_EQ(inner_runs.load(), 64 * 6);
        EXPECT_EQ(deepest.load(), 1);
    }
}
