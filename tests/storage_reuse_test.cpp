// Working storage reused across calls on one thread: every call must give what the same
// call gives in a fresh process, whatever earlier calls with other orders and lengths left
// in the residual array; evaluations allocate nothing; a fit's peak memory stays below the
// series copy plus two residual arrays; and a failed allocation before the search (the
// first one among them) still returns 0.0 with params untouched. This executable replaces
// the global operator new and re-runs itself (--fresh-call=NAME) for the fresh-process
// results, so it has its own main().
#include "armafit.h"
#include "bit_pattern.h"
#include "fit/fit_context.h"
#include "fit/parameter_layout.h"
#include "model/evaluation.h"
#include "model/objectives.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using armafit_test::bits;

namespace
{
    // Allocation accounting of the arming thread only, so the test framework is never
    // counted: each block carries its size in a header so that live bytes can be tracked.
    thread_local bool counting = false;
    thread_local long allocations = 0;
    thread_local long fail_at = -1; // index of the counted allocation that fails
    thread_local long long live_bytes = 0;
    thread_local long long peak_bytes = 0;
    const std::size_t header = 16; // keeps the 16-byte alignment of malloc

    void* allocate(std::size_t size)
    {
        if (counting && allocations++ == fail_at)
            throw std::bad_alloc();
        unsigned char* block = static_cast<unsigned char*>(std::malloc(size + header));
        if (block == nullptr)
            throw std::bad_alloc();
        std::memcpy(block, &size, sizeof size);
        if (counting)
        {
            live_bytes += static_cast<long long>(size);
            peak_bytes = std::max(peak_bytes, live_bytes);
        }
        return block + header;
    }

    void release(void* p)
    {
        if (p == nullptr)
            return;
        unsigned char* block = static_cast<unsigned char*>(p) - header;
        std::size_t size;
        std::memcpy(&size, block, sizeof size);
        if (counting)
            live_bytes -= static_cast<long long>(size);
        std::free(block);
    }

    // Starts counting on this thread; peak_bytes then measures growth over this point.
    void start_counting(long fail_index = -1)
    {
        allocations = 0;
        fail_at = fail_index;
        live_bytes = 0;
        peak_bytes = 0;
        counting = true;
    }

    void stop_counting()
    {
        counting = false;
        fail_at = -1;
    }
}

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace
{
    struct call_case
    {
        const char* name;
        int32_t p, q, n;
        unsigned char mean, drift, quadratic;
    };

    // Orders, offsets M = max(q-p, 0) and lengths that differ from call to call, one or
    // two free parameters (the scalar objective) among them.
    const call_case cases[] = {
        {"arma11_mean", 1, 1, 800, 1, 0, 0},      {"ma4_mean_drift", 0, 4, 60, 1, 1, 0},
        {"ar2", 2, 0, 300, 0, 0, 0},              {"arma13_all_terms", 1, 3, 40, 1, 1, 1},
        {"arma51_mean", 5, 1, 1500, 1, 0, 0},     {"mean_only", 0, 0, 10, 1, 0, 0},
        {"ma1_alone", 0, 1, 7, 0, 0, 0},          {"arma46_mean", 4, 6, 120, 1, 0, 0},
        {"ar1_three_points", 1, 0, 3, 1, 0, 0},   {"arma22_quadratic", 2, 2, 3000, 1, 0, 2},
    };

    const call_case& case_named(const std::string& name)
    {
        for (const call_case& c : cases)
            if (name == c.name)
                return c;
        std::fprintf(stderr, "no case %s\n", name.c_str());
        std::exit(2);
    }

    // A series with some memory and a level, the same in every process.
    std::vector<double> series_of(const call_case& c)
    {
        std::vector<double> y(static_cast<std::size_t>(c.n));
        uint64_t state = 0x9e3779b97f4a7c15u ^ static_cast<uint64_t>(c.n * 31 + c.p * 7 + c.q);
        double previous = 0.0;
        for (double& v : y)
        {
            state = state * 6364136223846793005u + 1442695040888963407u;
            const double shock = static_cast<double>(state >> 11) * 0x1.0p-53 - 0.5;
            previous = 0.6 * previous + shock;
            v = 4.0 + previous;
        }
        return y;
    }

    std::size_t param_slots(const call_case& c)
    {
        return static_cast<std::size_t>(
                   armafit::param_count(c.p, c.q, c.mean, c.drift, c.quadratic)) + 2;
    }

    struct call_result
    {
        double returned;
        std::vector<double> params;
    };

    call_result call(const call_case& c)
    {
        const std::vector<double> y = series_of(c);
        call_result r{0.0, std::vector<double>(param_slots(c), 0.1)};
        r.returned = min_wrapper(c.p, c.q, 0, y.data(), c.n, r.params.data(), c.mean, c.drift,
                                 c.quadratic);
        return r;
    }

    std::string as_hex(const call_result& r)
    {
        std::string text;
        char word[24];
        std::vector<double> all{r.returned};
        all.insert(all.end(), r.params.begin(), r.params.end());
        for (uint64_t u : bits(all))
        {
            std::snprintf(word, sizeof word, "%016" PRIx64 " ", u);
            text += word;
        }
        return text;
    }

    std::string self_path;

    // The same call as the first and only one of a new process.
    std::string fresh_process_result(const call_case& c)
    {
        static std::map<std::string, std::string> known;
        auto found = known.find(c.name);
        if (found != known.end())
            return found->second;
        const std::string command = "'" + self_path + "' --fresh-call=" + c.name;
        FILE* child = popen(command.c_str(), "r");
        EXPECT_NE(child, nullptr);
        std::string text;
        char buffer[256];
        while (child != nullptr && std::fgets(buffer, sizeof buffer, child) != nullptr)
            text += buffer;
        EXPECT_EQ(child == nullptr ? -1 : pclose(child), 0) << command;
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        known[c.name] = text;
        return text;
    }

    TEST(StorageReuse, EveryCallMatchesTheSameCallInAFreshProcess)
    {
        // Forward, backward and mixed, so that each case follows both larger and smaller
        // orders, offsets and lengths than its own.
        const int order[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                             2, 7, 5, 1, 9, 6, 3, 8, 4, 0};
        std::thread([&] {
            for (int index : order)
            {
                const call_case& c = cases[index];
                SCOPED_TRACE(c.name);
                const call_result here = call(c);
                EXPECT_EQ(here.returned, 1.0);
                EXPECT_EQ(as_hex(here), fresh_process_result(c));
            }
        }).join();
    }

    // The entries below p+M read as 0.0 in every evaluation, whatever the array held.
    TEST(StorageReuse, EvaluationIgnoresWhatTheResidualArrayHeld)
    {
        for (const call_case& c : cases)
        {
            SCOPED_TRACE(c.name);
            const std::vector<double> y = series_of(c);
            armafit::fit_context& ctx = armafit::current_fit_context();
            armafit::load_fit_context(ctx, c.p, c.q, y.data(), c.n, c.mean, c.drift,
                                      c.quadratic);
            armafit::column_vector x(static_cast<long>(param_slots(c) - 2));
            for (long i = 0; i < x.size(); ++i)
                x(i) = 0.05 * static_cast<double>(i + 1);
            const double clean = armafit::neg_log_likelihood(x);
            const double clean_sigma = ctx.sigma;
            for (double garbage : {std::nan(""), 1e300, -7.0})
            {
                std::fill(ctx.residuals.begin(), ctx.residuals.end(), garbage);
                EXPECT_EQ(armafit::neg_log_likelihood(x), clean) << garbage;
                EXPECT_EQ(ctx.sigma, clean_sigma) << garbage;
            }
        }
    }

    TEST(StorageReuse, EvaluationsAllocateNothing)
    {
        const call_case& c = case_named("arma22_quadratic");
        const std::vector<double> y = series_of(c);
        armafit::fit_context& ctx = armafit::current_fit_context();
        armafit::load_fit_context(ctx, c.p, c.q, y.data(), c.n, c.mean, c.drift, c.quadratic);
        armafit::column_vector x(static_cast<long>(param_slots(c) - 2));
        x = 0.1;
        start_counting();
        double sink = 0.0;
        for (int i = 0; i < 20; ++i)
            sink += armafit::neg_log_likelihood(x) + armafit::neg_log_likelihood_1d(0.01 * i);
        const long made = allocations;
        stop_counting();
        EXPECT_EQ(made, 0);
        EXPECT_TRUE(std::isfinite(sink));
    }

    // Growth over the start of the call, below n + 2(n + M) doubles: on a fresh thread,
    // after calls that held smaller storage and after one that held larger storage.
    TEST(StorageReuse, PeakMemoryOfAFitStaysBelowTheSeriesAndTwoResidualArrays)
    {
        const int32_t p = 1, q = 4, n = 20000; // M = 3
        const std::vector<double> y = series_of({"", p, q, 2 * n, 1, 0, 0});
        const long long limit = 8LL * (n + 2LL * (n + 3));
        for (const int32_t earlier_n : {0, n / 10, 3 * n / 5, 2 * n})
        {
            std::thread([&] {
                std::vector<double> params(p + q + 3, 0.0);
                if (earlier_n > 0)
                    min_wrapper(p, q, 0, y.data(), earlier_n, params.data(), 1, 0, 0);
                std::fill(params.begin(), params.end(), 0.0);
                start_counting();
                const double returned =
                    min_wrapper(p, q, 0, y.data(), n, params.data(), 1, 0, 0);
                const long long peak = peak_bytes;
                stop_counting();
                EXPECT_EQ(returned, 1.0);
                EXPECT_LT(peak, limit) << "after a call with n = " << earlier_n;
                // The series copy, plus a residual array unless the earlier one is reused:
                // so the accounting sees the blocks it is meant to see.
                const long long least = earlier_n >= n ? 8LL * n : 8LL * (2LL * n + 3);
                EXPECT_GE(peak, least) << "after a call with n = " << earlier_n;
            }).join();
        }
    }

    // An allocation before the search fails (the first one, and each one of the series
    // copy and the working storage): 0.0, params untouched, and the thread's next call
    // still matches a fresh process; on a fresh thread and after larger storage.
    TEST(StorageReuse, FailedAllocationBeforeTheSearchReturnsZeroAndLeavesParamsUntouched)
    {
        const call_case& small = case_named("ar2");
        const call_case& large = case_named("arma51_mean");
        const std::vector<double> y = series_of(small);
        for (const bool after_a_larger_call : {false, true})
        {
            // The parameter vector, then what loading the context allocates in this state.
            long before_search = 1;
            std::thread([&] {
                if (after_a_larger_call)
                    call(large);
                start_counting();
                armafit::load_fit_context(armafit::current_fit_context(), small.p, small.q,
                                          y.data(), small.n, small.mean, small.drift,
                                          small.quadratic);
                before_search += allocations;
                stop_counting();
            }).join();
            EXPECT_GE(before_search, after_a_larger_call ? 2 : 3); // the copy, the residuals
            for (long fail_index = 0; fail_index < before_search; ++fail_index)
            {
                std::thread([&] {
                    SCOPED_TRACE((after_a_larger_call ? "after a larger call, allocation "
                                                      : "fresh thread, allocation ") +
                                 std::to_string(fail_index));
                    if (after_a_larger_call)
                        call(large);
                    std::vector<double> params(param_slots(small), 0.25);
                    const std::vector<double> before = params;
                    start_counting(fail_index);
                    const double returned = min_wrapper(small.p, small.q, 0, y.data(), small.n,
                                                        params.data(), small.mean, small.drift,
                                                        small.quadratic);
                    const long made = allocations;
                    stop_counting();
                    EXPECT_EQ(returned, 0.0);
                    EXPECT_EQ(made, fail_index + 1);
                    EXPECT_EQ(std::memcmp(params.data(), before.data(),
                                          params.size() * sizeof(double)),
                              0);
                    EXPECT_EQ(as_hex(call(small)), fresh_process_result(small));
                }).join();
            }
        }
    }
}

int main(int argc, char** argv)
{
    const std::string flag = "--fresh-call=";
    if (argc == 2 && std::strncmp(argv[1], flag.c_str(), flag.size()) == 0)
    {
        std::printf("%s\n", as_hex(call(case_named(argv[1] + flag.size()))).c_str());
        return 0;
    }
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    self_path = length > 0 ? std::string(path, static_cast<std::size_t>(length)) : argv[0];
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
