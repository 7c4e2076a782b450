// armafit::cr_log bit for bit against MPFR's mpfr_log (53 bits, round to nearest), and the two
// internal paths against their error bounds.  ARMAFIT_LOG_TEST_COUNT (default 10^7) sets the
// number of random arguments; the other batches scale with it.
#include "bit_pattern.h"
#include "mpfr_number.h"
#include "model/cr_log.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace armafit::detail
{
// Defined in cr_log.cpp, kept out of the public header.
void cr_log_fast_parts(double x, double& hi, double& lo);
// Declared here by hand, so these signatures must match the definitions; a changed parameter type
// would make a different overload and fail at link time.
double cr_log_accurate(double x);
int cr_log_accurate_parts(double x, double* parts, int capacity);
}

using armafit_test::bits;
using armafit_test::from_bits;
using armafit_test::mpfr_number;
using armafit_test::relative_error_of_sum;
using armafit_test::same_bits_or_both_nan;
using armafit_test::show;

namespace
{
// Bounds claimed at the top of cr_log.cpp.
constexpr double k_fast_bound = 0x1p-68;
// Both bounds are relative to |log x|. They are exact powers of two written as hexadecimal
// literals, so no decimal rounding enters the comparison.
constexpr double k_accurate_bound = 0x1p-132;

std::uint64_t random_count()
{
    const char* text = std::getenv("ARMAFIT_LOG_TEST_COUNT");
    if (text == nullptr || *text == '\0')
        return 10000000;
    char* end = nullptr;
    const unsigned long long n = std::strtoull(text, &end, 10);
    // The whole string must parse: "5000" gives 5000, while "5000x" stops at the x and gives the
    // default. A count of 0 also falls back, so the random tests cannot pass by checking nothing.
    return (end != text && *end == '\0' && n > 0) ? n : 10000000;
}

// The floor of 1 keeps a batch from being empty when the count is small: scaled(5) is 2000000 by
// default and 1 when the variable is set to 3.
std::uint64_t scaled(std::uint64_t divisor)
{
    return std::max<std::uint64_t>(random_count() / divisor, 1);
}

double mpfr_log_nearest(double x)
{
    // One variable per thread and precision, so that workers never share state.
    thread_local mpfr_number v(53);
    mpfr_set_d(v.value, x, MPFR_RNDN);  // exact: every double fits in 53 bits
    mpfr_log(v.value, v.value, MPFR_RNDN);
    return mpfr_get_d(v.value, MPFR_RNDN);  // exact: |log x| > 2^-54, never subnormal
}

// |approximation - log x| / |log x|, where approximation is the exact sum of parts.
double relative_error(double x, const double* parts, int n)
{
    thread_local mpfr_number sum(2400);  // exact: 2400 bits span all doubles here
    thread_local mpfr_number reference(320);
    mpfr_set_d(reference.value, x, MPFR_RNDN);
    mpfr_log(reference.value, reference.value, MPFR_RNDN);
    return relative_error_of_sum(parts, n, reference.value, sum);
}

struct failure
{
    double x, got, want;
};

// Each worker fills a tally of its own without locking and merges it into the total once, at its
// end. The bound checks use worst and worst_x; the bit-for-bit checks leave them at zero.
struct tally
{
    std::uint64_t checked = 0;
    std::uint64_t failed = 0;
    double worst = 0.0;
    double worst_x = 0.0;
    std::vector<failure> examples;

    void fail(double x, double got, double want)
    {
        ++failed;
        // The cap limits the output, not the count: 5000 failures still give failed = 5000 with
        // ten examples.
        if (examples.size() < 10)
            examples.push_back({x, got, want});
    }

    void merge(const tally& other)
    {
        checked += other.checked;
        failed += other.failed;
        if (other.worst > worst)
        {
            worst = other.worst;
            worst_x = other.worst_x;
        }
        // The cap holds across workers too. Which ten examples survive can depend on the order in
        // which workers finish, but checked, failed and worst do not.
        for (const failure& f : other.examples)
            if (examples.size() < 10)
                examples.push_back(f);
    }
};

unsigned worker_count()
{
    // MPFR keeps its caches per thread only when built thread-safe.
    if (!mpfr_buildopt_tls_p())
        return 1;
    // hardware_concurrency may return 0 when the number is unknown, so at least one worker is
    // forced.
    return std::max(1u, std::thread::hardware_concurrency());
}

// Runs check on count arguments from make, in fixed-seed blocks: the arguments do not depend
// on the number of threads.
template <class Make, class Check>
tally run_parallel(std::uint64_t count, std::uint64_t seed, Make make, Check check)
{
    constexpr std::uint64_t block = 1 << 14;
    // Rounds up so that a partial block is not lost: 10000000 arguments make 611 blocks, 610 full
    // ones of 16384 and a last one of 5760, the size that the min below works out.
    const std::uint64_t blocks = (count + block - 1) / block;
    std::atomic<std::uint64_t> next{0};
    std::mutex lock;
    tally total;
    auto work = [&] {
        tally local;
        // The atomic increment hands each block number to exactly one worker. A worker stops at
        // the first number past the end, so next finishes above blocks.
        for (std::uint64_t b = next++; b < blocks; b = next++)
        {
            // The generator is seeded from the block number and not from the worker, which is what
            // makes a block's arguments the same whichever thread takes it.
            std::mt19937_64 rng(seed + 0x9e3779b97f4a7c15ULL * (b + 1));
            const std::uint64_t n = std::min(block, count - b * block);
            for (std::uint64_t k = 0; k < n; ++k)
            {
                ++local.checked;
                check(make(rng), local);
            }
        }
        // MPFR's caches belong to the thread that filled them, so each worker has to release its
        // own before it ends.
        mpfr_free_cache();
        std::lock_guard<std::mutex> guard(lock);
        total.merge(local);
    };
    std::vector<std::thread> threads;
    const unsigned workers = static_cast<unsigned>(std::min<std::uint64_t>(worker_count(), blocks));
    // Starts at 1 because the calling thread is itself a worker, through the direct call below.
    // With a single worker no thread is created.
    for (unsigned w = 1; w < workers; ++w)
        threads.emplace_back(work);
    work();
    // The workers hold references to locals of this function, so all of them must be joined before
    // total is returned.
    for (std::thread& t : threads)
        t.join();
    return total;
}

void check_against_mpfr(double x, tally& t)
{
    const double got = armafit::cr_log(x);
    const double want = mpfr_log_nearest(x);
    if (!same_bits_or_both_nan(got, want))
        t.fail(x, got, want);
}

// For the bound checks, got is the relative error and want the bound.
void report(const tally& t, std::uint64_t expected_count)
{
    // Catches blocks that were dropped or run twice, which a failure count of zero would not show.
    EXPECT_EQ(t.checked, expected_count);
    for (const failure& f : t.examples)
        ADD_FAILURE() << "x = " << show(f.x) << "\n  got  " << show(f.got) << "\n  want " << show(f.want);
    EXPECT_EQ(t.failed, 0u) << "of " << t.checked << " arguments";
}

double random_positive_finite(std::mt19937_64& rng)
{
    for (;;)
    {
        // The shift clears the sign bit. Zero is rejected, as are patterns from 0x7ff0000000000000
        // up, which are infinity and NaNs; that is about one draw in 2048. Drawing patterns
        // uniformly gives every exponent equal weight, subnormals included.
        const std::uint64_t u = rng() >> 1;
        if (u != 0 && u < 0x7ff0000000000000ULL)
            return from_bits(u);
    }
}

// Within 2^-10 of 1: half uniform on the double grid, half with log-uniform distance down to 2^-53.
double random_near_one(std::mt19937_64& rng)
{
    const std::uint64_t one = bits(1.0);
    const std::uint64_t k = rng();
    const bool above = (k & 2) != 0;
    // Bit 0 of k picks the method, bit 1 the side, and the rest the position. Doubles are 2^-52
    // apart just above 1 and 2^-53 apart just below, so 2^42 steps up and 2^43 steps down both
    // cover a distance of 2^-10.
    if (k & 1)
        return above ? from_bits(one + 1 + (k >> 2) % (std::uint64_t(1) << 42))
                     : from_bits(one - 1 - (k >> 2) % (std::uint64_t(1) << 43));
    // The exponent runs from 10 to 53 with equal weight, and the factor below lies in [1, 2), so
    // tiny distances are drawn as often as large ones.
    const int distance_exponent = 10 + int((k >> 2) % 44);
    const double distance = std::ldexp(1.0 + double(rng() >> 12) * 0x1p-52, -distance_exponent);
    const double x = above ? 1.0 + distance : 1.0 - distance;
    // 1 + 2^-53 lies halfway between two doubles and rounds to 1.0. Stepping to the neighbour on
    // the chosen side keeps 1, whose logarithm is zero, out of the results.
    return x == 1.0 ? std::nextafter(1.0, above ? 2.0 : 0.0) : x;
}

TEST(cr_log, random_bit_patterns_match_mpfr)
{
    const std::uint64_t n = random_count();
    const tally t = run_parallel(n, 20240611, random_positive_finite, check_against_mpfr);
    report(t, n);
}

TEST(cr_log, arguments_near_one_match_mpfr)
{
    const std::uint64_t n = scaled(5);
    const tally t = run_parallel(n, 77, random_near_one, check_against_mpfr);
    report(t, n);
}

TEST(cr_log, edge_cases_match_mpfr)
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> cases = {1.0, DBL_TRUE_MIN, from_bits(0x000fffffffffffffULL), DBL_MIN, DBL_MAX,
                                 inf, 0.0, -0.0, -1.0, -inf, std::numeric_limits<double>::quiet_NaN(),
                                 -std::numeric_limits<double>::quiet_NaN(), -DBL_MIN, -DBL_TRUE_MIN,
                                 6.283185307179586, 0x1.62a88613629b6p+678, 2.0, 0.5, 10.0, 0.1};
    // Covers every power of two a double can hold, from the smallest subnormal 2^-1074 to 2^1023.
    for (int k = -1074; k <= 1023; ++k)
        cases.push_back(std::ldexp(1.0, k));
    double up = 1.0, down = 1.0;
    for (int k = 0; k < 64; ++k)
    {
        up = std::nextafter(up, 2.0);
        down = std::nextafter(down, 0.0);
        cases.push_back(up);
        cases.push_back(down);
    }
    for (int k = 0; k < 52; ++k)
    {
        // Moves away from 1 by doubling steps in the bit pattern: k = 0 gives the adjacent
        // doubles, k = 51 gives 1.5 above and 0.75 below.
        cases.push_back(from_bits(bits(1.0) + (std::uint64_t(1) << k)));
        cases.push_back(from_bits(bits(1.0) - (std::uint64_t(1) << k)));
    }
    // Both ends of every table interval, where |r| is largest, at a few exponents.
    for (std::uint64_t i = 0; i < 256; ++i)
        for (std::uint64_t biased : {1ULL, 1022ULL, 1023ULL, 1024ULL, 2046ULL})
        {
            // The top 8 of the 52 fraction bits number the interval, so each holds 2^44 doubles:
            // this is its first and the next line its last. Exponents 1 and 2046 are the extremes
            // for normal numbers; 1022 to 1024 surround 1.
            cases.push_back(from_bits((biased << 52) | (i << 44)));
            cases.push_back(from_bits((biased << 52) | (((i + 1) << 44) - 1)));
        }
    tally t;
    for (double x : cases)
    {
        ++t.checked;
        check_against_mpfr(x, t);
    }
    report(t, cases.size());

    const std::uint64_t positive_zero = 0;
    // Compared by bits because -0.0 == 0.0 would let a negative zero through.
    EXPECT_EQ(bits(armafit::cr_log(1.0)), positive_zero);
    EXPECT_EQ(armafit::cr_log(0.0), -inf);
    EXPECT_EQ(armafit::cr_log(-0.0), -inf);
    EXPECT_EQ(armafit::cr_log(inf), inf);
    EXPECT_TRUE(std::isnan(armafit::cr_log(-inf)));
    EXPECT_TRUE(std::isnan(armafit::cr_log(-1.0)));
    EXPECT_TRUE(std::isnan(armafit::cr_log(-DBL_TRUE_MIN)));
    EXPECT_TRUE(std::isnan(armafit::cr_log(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(armafit::cr_log(std::numeric_limits<double>::signaling_NaN())));
}

TEST(cr_log, log_of_two_pi_is_the_rounded_value)
{
    const double two_pi = 6.283185307179586;
    mpfr_t pi;
    mpfr_init2(pi, 53);
    mpfr_const_pi(pi, MPFR_RNDN);
    mpfr_mul_2ui(pi, pi, 1, MPFR_RNDN);  // exact doubling
    EXPECT_EQ(bits(mpfr_get_d(pi, MPFR_RNDN)), bits(two_pi)) << "the literal is the double nearest 2 pi";
    mpfr_clear(pi);

    const double got = armafit::cr_log(two_pi);
    const double want = mpfr_log_nearest(two_pi);
    // The result lies in [1, 2), where a double has at most 52 fraction bits, so 52 decimals print
    // it exactly.
    std::printf("cr_log(%a) = %a = %.17g, exactly %.52f\n", two_pi, got, got, got);
    EXPECT_EQ(bits(got), bits(want)) << "got " << show(got) << ", want " << show(want);
    // The constant src/model/evaluation.cpp writes for it.
    EXPECT_EQ(bits(1.8378770664093453), bits(want)) << "want " << show(want);
    mpfr_free_cache();
}

TEST(cr_log, accurate_path_alone_matches_mpfr)
{
    const std::uint64_t n = scaled(10);
    // Calls the accurate path directly, so it is tested on arguments whatever path cr_log itself
    // would take for them.
    auto check = [](double x, tally& t) {
        const double got = armafit::detail::cr_log_accurate(x);
        const double want = mpfr_log_nearest(x);
        if (!same_bits_or_both_nan(got, want))
            t.fail(x, got, want);
    };
    const tally far = run_parallel(n, 5, random_positive_finite, check);
    report(far, n);
    const tally near = run_parallel(n / 2 + 1, 6, random_near_one, check);
    report(near, n / 2 + 1);
}

// Random arguments, arguments near 1, and the ends of table intervals with random exponents.
double random_mixed(std::mt19937_64& rng)
{
    const std::uint64_t kind = rng() % 3;
    if (kind == 0)
        return random_positive_finite(rng);
    if (kind == 1)
        return random_near_one(rng);
    const std::uint64_t i = rng() % 256;
    const std::uint64_t biased = 1 + rng() % 2046;
    // Takes either the first double of interval i or one of its last 64. Both stay inside the 52
    // fraction bits, so the exponent is untouched.
    const std::uint64_t fraction = (rng() & 1) ? (i << 44) : ((i + 1) << 44) - 1 - rng() % 64;
    return from_bits((biased << 52) | fraction);
}

// The exact sum of the parts that parts_of(x, parts) writes (it returns how many, at most 64)
// stays within bound of log x on n mixed arguments from seed; the worst is printed after path.
template <class Parts>
void expect_parts_within(const char* path, std::uint64_t n, std::uint64_t seed, double bound,
                         Parts parts_of)
{
    auto check = [&](double x, tally& t) {
        double parts[64];
        const int count = parts_of(x, parts);
        // log 1 is zero and has no relative error. The argument still counts as checked, because
        // run_parallel counts it before calling this, so report sees the expected total.
        if (x == 1.0)
            return;
        const double error = relative_error(x, parts, count);
        if (error > t.worst)
        {
            t.worst = error;
            t.worst_x = x;
        }
        // Written as a negation so that a NaN error fails; error > bound would be false for NaN
        // and let it pass.
        if (!(error <= bound))
            t.fail(x, error, bound);
    };
    const tally t = run_parallel(n, seed, random_mixed, check);
    std::printf("%s: worst relative error 2^%.2f at %a over %" PRIu64 " arguments\n", path,
                std::log2(t.worst), t.worst_x, t.checked);
    report(t, n);
}

TEST(cr_log, fast_path_error_within_bound)
{
    expect_parts_within("fast path", scaled(50), 11, k_fast_bound, [](double x, double* parts) {
        armafit::detail::cr_log_fast_parts(x, parts[0], parts[1]);
        return 2;
    });
}

TEST(cr_log, accurate_path_error_within_bound)
{
    expect_parts_within("accurate path", scaled(100), 13, k_accurate_bound,
                        [](double x, double* parts) {
                            // The capacity passed must equal the length of the parts array in
                            // expect_parts_within.
                            return armafit::detail::cr_log_accurate_parts(x, parts, 64);
                        });
}
}
