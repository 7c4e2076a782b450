// Running out of memory at every allocation of a fit in turn, each call made in the most
// hostile floating-point state a host can leave. This executable replaces the global
// operator new, so it holds nothing else.

#include "armafit.h"
#include "fit_reference.h"
#include "series_fixtures.h"
#include "windows/fp_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <thread>

using namespace armafit_test;

namespace
{
    // Only the thread that arms itself is counted, so the test framework never is.
    thread_local bool armed = false;
    thread_local long allocations = 0;
    thread_local long fail_index = -1;
    thread_local bool failure_made = false;

    bool must_fail()
    {
        if (!armed)
            return false;
        if (allocations++ != fail_index)
            return false;
        failure_made = true;
        return true;
    }

    void* allocate(std::size_t size)
    {
        return must_fail() ? nullptr : std::malloc(size == 0 ? 1 : size);
    }

    void* allocate_aligned(std::size_t size, std::align_val_t alignment)
    {
        if (must_fail())
            return nullptr;
        void* p = nullptr;
        const std::size_t a = static_cast<std::size_t>(alignment);
        if (posix_memalign(&p, a < sizeof(void*) ? sizeof(void*) : a, size == 0 ? 1 : size) != 0)
            return nullptr;
        return p;
    }

    void* allocate_or_throw(void* p)
    {
        if (p == nullptr)
            throw std::bad_alloc();
        return p;
    }

    // Out of line, so that the compiler, seeing a builtin operator new meet free() once
    // both are inlined, does not take the replaced pair for a mismatched one.
    __attribute__((noinline)) void release(void* p) noexcept { std::free(p); }
}

void* operator new(std::size_t size) { return allocate_or_throw(allocate(size)); }
void* operator new[](std::size_t size) { return allocate_or_throw(allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a)
{
    return allocate_or_throw(allocate_aligned(size, a));
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return allocate_or_throw(allocate_aligned(size, a));
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate_aligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate_aligned(size, a);
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }

namespace
{
    struct trial
    {
        double status;
        std::vector<double> params; // after the call, k + 2 entries
        long allocations;           // made by the call, the failed one included
        bool failure_made;
        std::vector<double> retry;  // the same call again on the same thread, unarmed
        bool fp_state_kept;         // the caller's floating-point words as before the call
    };

    // One call on a thread of its own, so it starts from an empty fit context every time,
    // with allocation number failing (counted from 0; -1 for none) made to fail.
    trial run_on_fresh_thread(const model& m, const std::vector<double>& y,
                              const std::vector<double>& start, long failing)
    {
        trial t{0.0, {}, 0, false, {}, false};
        std::thread([&] {
            int state_count = 0;
            const fp_state& every_change = fp_states(&state_count)[state_count - 1];
            const fp_words thread_start = read_fp_words();
            std::vector<double> params = starting_params(start);
            std::vector<double> retry = starting_params(start);
            const int32_t n = static_cast<int32_t>(y.size());
            allocations = 0;
            fail_index = failing;
            failure_made = false;
            set_fp_state(&thread_start, every_change.changes);
            raise_some_flags();
            const fp_words before = read_fp_words();
            armed = true;
            const double status = min_wrapper(m.p, m.q, 0, y.data(), n, params.data(),
                                               m.has_mean, m.has_drift, m.has_quadratic);
            armed = false;
            const fp_words after = read_fp_words();
            set_fp_state(&thread_start, 0);
            min_wrapper(m.p, m.q, 0, y.data(), n, retry.data(), m.has_mean, m.has_drift,
                        m.has_quadratic);
            t = trial{status, params, allocations, failure_made, retry,
                      same_fp_words(before, after) != 0};
        }).join();
        return t;
    }
}

struct allocation_case
{
    const char* name;
    model m;
    std::vector<double> series;
    std::vector<double> start;
    long outside_search; // allocations before the search starts
};

void PrintTo(const allocation_case& c, std::ostream* os)
{
    *os << c.name;
}

class allocation_failure : public ::testing::TestWithParam<allocation_case>
{
};

// Every outcome is either 0.0 with params as they were, or 1.0 with a block that is one
// evaluation at the reported parameters; the first ones are 0.0, those in the search 1.0.
TEST_P(allocation_failure, outside_the_search_rejects_inside_it_is_absorbed)
{
    const allocation_case& c = GetParam();
    const trial clean = run_on_fresh_thread(c.m, c.series, c.start, -1);
    ASSERT_EQ(clean.status, 1.0);
    ASSERT_FALSE(clean.failure_made);
    EXPECT_TRUE(clean.fp_state_kept);
    ASSERT_GE(clean.allocations, c.outside_search);
    const std::vector<uint64_t> untouched = bits(starting_params(c.start));
    long rejected = 0, absorbed = 0;
    for (long i = 0; i < clean.allocations; ++i)
    {
        const trial t = run_on_fresh_thread(c.m, c.series, c.start, i);
        ASSERT_TRUE(t.failure_made) << "allocation " << i;
        // Restored on the way out of every failure, the rejected ones included.
        EXPECT_TRUE(t.fp_state_kept) << "allocation " << i;
        // A failure leaves the context fit for the next call.
        EXPECT_EQ(bits(t.retry), bits(clean.params)) << "allocation " << i;
        if (t.status == 0.0)
        {
            ++rejected;
            EXPECT_EQ(bits(t.params), untouched) << "allocation " << i;
            EXPECT_LT(i, c.outside_search) << "rejected a failure inside the search";
        }
        else
        {
            ++absorbed;
            ASSERT_EQ(t.status, 1.0) << "allocation " << i;
            EXPECT_GE(i, c.outside_search) << "absorbed a failure outside the search";
            const std::vector<double> reported(t.params.begin(), t.params.end() - 2);
            EXPECT_EQ(bits(t.params), bits(output_block_at(c.m, c.series, reported)))
                << "allocation " << i;
            // The first allocation inside the search is dlib's, before any step is taken.
            if (i == c.outside_search)
            {
                EXPECT_EQ(bits(reported), bits(c.start));
            }
        }
    }
    EXPECT_EQ(rejected, c.outside_search);
    EXPECT_EQ(absorbed, clean.allocations - c.outside_search);
    if (param_count(c.m) >= 2)
    {
        EXPECT_GT(absorbed, 0) << "BOBYQA allocates its work space and every trial point";
    }
}

// What allocates before the search, in the order made: the parameter vector (dlib allocates
// also for an empty one), the context's series copy, its residual array and its coefficient
// array (none without AR or MA terms), then for BOBYQA the two bound vectors. The final
// evaluation allocates nothing: its working storage came with the context.
INSTANTIATE_TEST_SUITE_P(
    robustness, allocation_failure,
    ::testing::Values(
        allocation_case{"no_free_parameter", {0, 0, 0, 0, 0}, short_series(), {}, 3},
        allocation_case{"single_variable_search", {0, 0, 1, 0, 0}, short_series(), {0.5}, 3},
        allocation_case{"single_variable_search_ar", {1, 0, 0, 0, 0}, short_series(), {0.5}, 4},
        allocation_case{"bobyqa_search", {1, 1, 1, 0, 0},
                        simulate_arma11(30, 0.5, 0.3, 2.0, 1.0, 5), {0.1, 0.1, 2.0}, 6},
        allocation_case{"bobyqa_search_without_lags", {0, 0, 1, 1, 0}, short_series(),
                        {0.0, 0.0}, 5}),
    [](const ::testing::TestParamInfo<allocation_case>& info) { return info.param.name; });
