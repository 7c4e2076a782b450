// A front end's cancel check: called between the fits of an analysis on every thread that
// works for it, and what it throws ends the analysis.
#include "analysis/analyse_series.h"
#include "series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace armafit::analysis;

namespace
{
    struct stop_here
    {
    };

    analysis_request selection_up_to(int32_t P, int32_t Q)
    {
        analysis_request r;
        r.model.mean = true;
        r.select = true;
        r.max_p = P;
        r.max_q = Q;
        return r;
    }

    // body(i) for every i, each on a thread of its own.
    void on_threads(int64_t count, const std::function<void(int64_t)>& body)
    {
        std::vector<std::thread> threads;
        std::vector<std::exception_ptr> errors(static_cast<size_t>(count));
        for (int64_t i = 0; i < count; ++i)
            threads.emplace_back([&, i] {
                try
                {
                    body(i);
                }
                catch (...)
                {
                    errors[static_cast<size_t>(i)] = std::current_exception();
                }
            });
        for (std::thread& t : threads)
            t.join();
        for (const std::exception_ptr& e : errors)
            if (e)
                std::rethrow_exception(e);
    }

    TEST(cancellation, is_checked_before_each_candidate_and_each_refit)
    {
        const std::vector<double> y = analysis_test::arma11(analysis_test::lcg(120, 3), 0.5, 0.3, 2.0);
        std::atomic<int64_t> calls{0};
        analysis_request r = selection_up_to(1, 1);
        r.cancel = [&calls] { ++calls; };
        const analysis_result a = analyse_series(y, r);
        // Four candidates, each checked before it starts and at least before its Newton
        // steps; then once before the standard errors.
        EXPECT_GE(calls.load(), 4 * 2 + 1);
        r.cancel = cancel_check();
        const analysis_result unchecked = analyse_series(y, r);
        EXPECT_EQ(a.fit.params, unchecked.fit.params) << "a check that does nothing changes nothing";
    }

    TEST(cancellation, a_throwing_check_ends_the_analysis_on_any_number_of_threads)
    {
        const std::vector<double> y = analysis_test::arma11(analysis_test::lcg(120, 3), 0.5, 0.3, 2.0);
        for (bool threaded : {false, true})
        {
            SCOPED_TRACE(threaded ? "on threads" : "serial");
            std::atomic<int64_t> calls{0};
            std::mutex lock;
            std::set<std::thread::id> seen;
            analysis_request r = selection_up_to(2, 2);
            r.cancel = [&] {
                {
                    std::lock_guard<std::mutex> hold(lock);
                    seen.insert(std::this_thread::get_id());
                }
                if (++calls > 3)
                    throw stop_here();
            };
            EXPECT_THROW(analyse_series(y, r, progress_callback(),
                                        threaded ? index_runner(on_threads) : index_runner()),
                         stop_here);
            if (threaded)
                EXPECT_GT(seen.size(), 1u) << "the check runs on the threads that fit";
            else
                EXPECT_EQ(calls.load(), 4) << "the serial analysis stops at the first throw";
            // Nothing stays installed on this thread after the analysis ended.
            EXPECT_NO_THROW(check_cancel());
        }
    }

    TEST(cancellation, a_single_fit_is_checked_between_its_refits)
    {
        const std::vector<double> y = analysis_test::arma11(analysis_test::lcg(200, 9), 0.6, 0.2, 5.0);
        analysis_request r;
        r.model.p = r.model.q = 1;
        r.model.mean = true;
        int64_t calls = 0;
        r.cancel = [&calls] {
            if (++calls == 1)
                throw stop_here();
        };
        EXPECT_THROW(analyse_series(y, r), stop_here);
        EXPECT_EQ(calls, 1);
        // Without polish there is no refit: only the check before the standard errors.
        r.polish = false;
        calls = 0;
        r.cancel = [&calls] { ++calls; };
        analyse_series(y, r);
        EXPECT_EQ(calls, 1);
    }
}

namespace
{
    // n steps of noise summed twice: the automatic search differences it twice, where there
    // is no constant to try and the first wave is ARMA(0,0) alone.
    std::vector<double> integrated_twice(int n, uint64_t seed)
    {
        std::vector<double> y = analysis_test::lcg(n, seed);
        for (int twice = 0; twice < 2; ++twice)
            for (size_t t = 1; t < y.size(); ++t)
                y[t] += y[t - 1];
        return y;
    }

    analysis_request automatic_up_to(int32_t order)
    {
        analysis_request r;
        r.automatic = true;
        // No refits, so no check inside a fit: only the ones between fits are counted.
        r.polish = false;
        r.max_order = {order, order, order};
        return r;
    }

    TEST(cancellation, the_automatic_search_is_checked_before_each_candidate)
    {
        const std::vector<double> y = integrated_twice(200, 5);
        analysis_request r = automatic_up_to(1);
        std::string events; // c: a check, f: a candidate fitted
        r.cancel = [&events] { events += 'c'; };
        const analysis_result a =
            analyse_series(y, r, [&events](int64_t, int64_t) { events += 'f'; });
        ASSERT_EQ(a.diff, 2);
        ASSERT_EQ(a.candidates.size(), 3u);
        EXPECT_EQ(std::count(events.begin(), events.end(), 'f'), 3);
        // A check before each candidate the screen judges, before the first fit, the wave
        // of one included, and between any two.
        EXPECT_EQ(events.find('f'), 3u + 1u) << events;
        EXPECT_EQ(events.find("ff"), std::string::npos) << events;
    }

    TEST(cancellation, a_throwing_check_ends_the_automatic_search_on_any_number_of_threads)
    {
        const std::vector<double> y = integrated_twice(200, 5);
        for (bool threaded : {false, true})
        {
            SCOPED_TRACE(threaded ? "on threads" : "serial");
            std::atomic<int64_t> calls{0}, fitted{0};
            analysis_request r = automatic_up_to(2);
            r.cancel = [&calls] {
                if (++calls > 1)
                    throw stop_here();
            };
            EXPECT_THROW(analyse_series(y, r, [&fitted](int64_t, int64_t) { ++fitted; },
                                        threaded ? index_runner(on_threads) : index_runner()),
                         stop_here);
            if (!threaded)
            {
                EXPECT_EQ(fitted.load(), 0) << "the serial search stops in its screen, before any full fit";
            }
            EXPECT_NO_THROW(check_cancel());
        }
    }
}
