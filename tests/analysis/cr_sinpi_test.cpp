// cr_sinpi and cr_cospi bit for bit against MPFR's mpfr_sinpi and mpfr_cospi (53 bits, round to
// nearest, subnormals emulated), on random arguments, on the arguments where the fast path's
// rounding test fails, and the two internal paths on their own.
#include "../bit_pattern.h"
#include "../mpfr_number.h"
#include "analysis/seasonal/cr_sinpi.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace armafit::analysis::detail
{
// Defined in cr_sinpi.cpp, kept out of the public header; y in [0, 1/4].
void cr_sinpi_fast_parts(double y, bool cosine, double& hi, double& lo);
double cr_sinpi_accurate(double y, bool cosine);
}

using armafit::analysis::cr_cospi;
using armafit::analysis::cr_sinpi;
using armafit_test::bits;
using armafit_test::from_bits;
using armafit_test::mpfr_number;
using armafit_test::relative_error_of_sum;
using armafit_test::same_bits_or_both_nan;
using armafit_test::show;

namespace
{
// The fast path's bound claimed at the top of cr_sinpi.cpp, and its rounding test's margin.
constexpr double k_fast_bound = 0x1p-77;
constexpr double k_fast_error = 0x1p-70;

// MPFR's correctly rounded double, subnormal results rounded on the double's grid.
double mpfr_nearest(double x, bool cosine)
{
    static mpfr_number v(53);
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    mpfr_set_d(v.value, x, MPFR_RNDN);  // exact: every double fits in 53 bits
    const int ternary = cosine ? mpfr_cospi(v.value, v.value, MPFR_RNDN)
                               : mpfr_sinpi(v.value, v.value, MPFR_RNDN);
    mpfr_subnormalize(v.value, ternary, MPFR_RNDN);
    const double out = mpfr_get_d(v.value, MPFR_RNDN);
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());
    return out;
}

// |hi + lo - f(pi y)| / |f(pi y)| in 400-bit arithmetic.
double fast_relative_error(double y, bool cosine)
{
    double hi, lo;
    armafit::analysis::detail::cr_sinpi_fast_parts(y, cosine, hi, lo);
    mpfr_number exact(400), sum(400);  // exact: hi and lo overlap in 400 bits
    mpfr_set_d(exact.value, y, MPFR_RNDN);
    if (cosine)
        mpfr_cospi(exact.value, exact.value, MPFR_RNDN);
    else
        mpfr_sinpi(exact.value, exact.value, MPFR_RNDN);
    const double parts[2] = {hi, lo};
    return relative_error_of_sum(parts, 2, exact.value, sum);
}

bool fast_test_fails(double y, bool cosine)
{
    double hi, lo;
    armafit::analysis::detail::cr_sinpi_fast_parts(y, cosine, hi, lo);
    const double eps = hi * k_fast_error;
    return hi + (lo - eps) != hi + (lo + eps);
}

// Up to ten mismatches of f against MPFR, and how many there were.
struct tally
{
    std::uint64_t checked = 0;
    std::uint64_t failed = 0;
    std::vector<std::string> examples;

    void check(double x, bool cosine)
    {
        ++checked;
        const double got = cosine ? cr_cospi(x) : cr_sinpi(x);
        const double want = mpfr_nearest(x, cosine);
        if (same_bits_or_both_nan(got, want))
            return;
        ++failed;
        if (examples.size() < 10)
            examples.push_back(std::string(cosine ? "cospi(" : "sinpi(") + show(x) + ")\n  got  " +
                               show(got) + "\n  want " + show(want));
    }

    void report() const
    {
        for (const std::string& e : examples)
            ADD_FAILURE() << e;
        EXPECT_EQ(failed, 0u) << "of " << checked << " arguments";
    }
};

// Arguments as the Fourier columns see them (2u in [0, 2)), near the reduction's seams, and
// over every binade of both signs.
double random_argument(std::mt19937_64& rng, int kind)
{
    switch (kind)
    {
    case 0:
        return 2.0 * std::uniform_real_distribution<double>(0.0, 1.0)(rng);
    case 1:
    {
        // Near 0, 1/4, 1/2, 3/4, 1: the points where the reduction turns the argument round.
        const double seam = 0.25 * double(rng() % 5);
        const double offset = std::ldexp(std::uniform_real_distribution<double>(-1.0, 1.0)(rng),
                                         -int(rng() % 60));
        return seam + offset;
    }
    default:
    {
        // Any finite double: random sign, exponent and fraction.
        std::uint64_t u = rng();
        while ((u & 0x7ff0000000000000ULL) == 0x7ff0000000000000ULL)
            u = rng();
        return from_bits(u);
    }
    }
}

TEST(cr_sinpi, matches_mpfr_on_a_million_random_arguments_of_each_function)
{
    std::mt19937_64 rng(20270103);
    tally t;
    for (int i = 0; i < 1000000; ++i)
    {
        const double x = random_argument(rng, i % 3);
        t.check(x, false);
        t.check(x, true);
    }
    t.report();
}

TEST(cr_sinpi, matches_mpfr_where_the_fast_path_cannot_decide)
{
    // The hard cases: scan arguments of the core interval [0, 1/4] (every reduced argument
    // lands there) for those whose fast-path rounding test fails, and check them all. Both the
    // direct arguments and the arguments that reduce to them (1 - y, 1/2 - y) are checked.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> core(0.0, 0.25);
    tally t;
    std::uint64_t found = 0;
    for (int i = 0; i < 4000000; ++i)
    {
        const double y = i % 2 ? core(rng) : std::ldexp(core(rng), -int(rng() % 40));
        for (const bool cosine : {false, true})
            if (fast_test_fails(y, cosine))
            {
                ++found;
                t.check(y, cosine);
                t.check(2.0 - y, cosine);
                // cos(pi y) = sin(pi (1/2 - y)) when 1/2 - y is exact, as it is for y >= 1/8.
                if (y >= 0.125)
                    t.check(0.5 - y, !cosine);
            }
    }
    // A test that fails once in 2^16 or so must have turned up some hard cases.
    std::printf("fast path undecided for %" PRIu64 " of 8000000 core evaluations\n", found);
    EXPECT_GT(found, 20u);
    t.report();
}

// Arguments the scan above found, with the fast path's test failing for the function named;
// printed once by that scan and pasted here so that they stay checked as the code changes.
struct hard_case
{
    double y;
    bool cosine;
};

TEST(cr_sinpi, matches_mpfr_on_known_hard_cases)
{
    const hard_case cases[] = {
#include "cr_sinpi_hard_cases.inc"
    };
    tally t;
    for (const hard_case& c : cases)
    {
        EXPECT_TRUE(fast_test_fails(c.y, c.cosine)) << show(c.y);
        t.check(c.y, c.cosine);
    }
    t.report();
}

TEST(cr_sinpi, accurate_path_alone_matches_mpfr)
{
    // The accurate path decides the rare arguments; here it is checked on common ones too.
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> core(0.0, 0.25);
    std::uint64_t failed = 0;
    for (int i = 0; i < 100000; ++i)
    {
        const double y = i % 2 ? core(rng) : std::ldexp(core(rng), -int(rng() % 1080));
        for (const bool cosine : {false, true})
        {
            const double got = armafit::analysis::detail::cr_sinpi_accurate(y, cosine);
            const double want = mpfr_nearest(y, cosine);
            if (!same_bits_or_both_nan(got, want) && ++failed <= 10)
                ADD_FAILURE() << (cosine ? "cos" : "sin") << " y = " << show(y) << " got "
                              << show(got) << " want " << show(want);
        }
    }
    EXPECT_EQ(failed, 0u);
}

TEST(cr_sinpi, fast_path_keeps_its_error_bound)
{
    std::mt19937_64 rng(13);
    std::uniform_real_distribution<double> core(0x1p-500, 0.25);
    double worst = 0.0;
    for (int i = 0; i < 200000; ++i)
    {
        const double y = i % 2 ? core(rng) : std::ldexp(core(rng), -int(rng() % 480));
        for (const bool cosine : {false, true})
        {
            const double e = fast_relative_error(y, cosine);
            worst = e > worst ? e : worst;
            ASSERT_LT(e, k_fast_bound) << (cosine ? "cos" : "sin") << " y = " << show(y);
        }
    }
    std::printf("fast path: largest relative error 2^%.2f\n", std::log2(worst));
}

struct exact_case
{
    const char* name;
    double x;
    double sinpi;
    double cospi;
};

TEST(cr_sinpi, exact_values_and_signs)
{
    const double inf = std::numeric_limits<double>::infinity();
    const exact_case cases[] = {
        {"zero", 0.0, 0.0, 1.0},
        {"minus zero", -0.0, -0.0, 1.0},
        {"one", 1.0, 0.0, -1.0},
        {"minus one", -1.0, -0.0, -1.0},
        {"half", 0.5, 1.0, 0.0},
        {"minus half", -0.5, -1.0, 0.0},
        {"three halves", 1.5, -1.0, 0.0},
        {"five halves", 2.5, 1.0, 0.0},
        {"two", 2.0, 0.0, 1.0},
        {"odd near 2^52", 0x1p52 + 1.0, 0.0, -1.0},
        {"even from 2^53", 0x1p60, 0.0, 1.0},
        {"minus even from 2^53", -0x1p60, -0.0, 1.0},
        // pi 2^-1074 = 3.14 2^-1074: the nearest subnormal is 3 2^-1074.
        {"smallest subnormal", 0x1p-1074, 3 * 0x1p-1074, 1.0},
    };
    for (const exact_case& c : cases)
    {
        EXPECT_EQ(bits(cr_sinpi(c.x)), bits(c.sinpi)) << c.name << ": " << show(cr_sinpi(c.x));
        EXPECT_EQ(bits(cr_cospi(c.x)), bits(c.cospi)) << c.name << ": " << show(cr_cospi(c.x));
    }
    for (const double x : {inf, -inf, std::numeric_limits<double>::quiet_NaN()})
    {
        EXPECT_TRUE(std::isnan(cr_sinpi(x)));
        EXPECT_TRUE(std::isnan(cr_cospi(x)));
    }
}
}
