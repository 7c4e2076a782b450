// The Fourier columns: their names, the faults, the values against MPFR's sin and cos of
// 2 pi k t / P from the exact rational k t / P, exact zeros and ones, and forecast rows that
// continue the fit's bit for bit.
#include "../bit_pattern.h"
#include "../mpfr_number.h"
#include "analysis/seasonal/fourier_terms.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using armafit::analysis::fourier_fault;
using armafit::analysis::fourier_names;
using armafit::analysis::fourier_regressors;
using armafit::analysis::fourier_term;
using armafit::analysis::regressors;
using armafit_test::bits;
using armafit_test::mpfr_number;

namespace
{
// sin (cosine false) or cos of 2 pi n / P, n / P carried to 300 bits (2^-300 relative, far
// below anything compared here), the result rounded to nearest.
double exact_column_value(int64_t n, double P, bool cosine)
{
    mpfr_number q(300), out(53);
    mpfr_set_si(q.value, long(n), MPFR_RNDN);  // exact: n < 2^53
    mpfr_div_d(q.value, q.value, P, MPFR_RNDN);
    mpfr_mul_2ui(q.value, q.value, 1, MPFR_RNDN);
    if (cosine)
        mpfr_cospi(out.value, q.value, MPFR_RNDN);
    else
        mpfr_sinpi(out.value, q.value, MPFR_RNDN);
    return mpfr_get_d(out.value, MPFR_RNDN);
}

// The same for an integer P from the phase as the columns take it: u = (n mod P) / P rounded
// to 53 bits once, then sin or cos of 2 pi u rounded to nearest.
double rounded_phase_value(int64_t n, int64_t P, bool cosine)
{
    mpfr_number u(53), out(53);
    mpfr_set_si(u.value, long(n % P), MPFR_RNDN);
    mpfr_div_si(u.value, u.value, long(P), MPFR_RNDN);
    mpfr_mul_2ui(u.value, u.value, 1, MPFR_RNDN);
    if (cosine)
        mpfr_cospi(out.value, u.value, MPFR_RNDN);
    else
        mpfr_sinpi(out.value, u.value, MPFR_RNDN);
    return mpfr_get_d(out.value, MPFR_RNDN);
}

double at(const regressors& x, int64_t column, int64_t row)
{
    return x.values[size_t(column * x.rows + row)];
}

struct name_case
{
    const char* name;
    std::vector<fourier_term> terms;
    std::vector<std::string> expected;
};

TEST(fourier_terms, names_term_by_term_with_the_shortest_period)
{
    const name_case cases[] = {
        {"weekly in years", {{52.18, 1}}, {"S1-52.18", "C1-52.18"}},
        {"integer period", {{24.0, 2}}, {"S1-24", "C1-24", "S2-24", "C2-24"}},
        {"two terms", {{12.0, 1}, {365.25, 2}},
         {"S1-12", "C1-12", "S1-365.25", "C1-365.25", "S2-365.25", "C2-365.25"}},
        // 2 K = P: the K-th sine is sin(pi t), zero at every t, and is left out.
        {"half period sine left out", {{4.0, 2}}, {"S1-4", "C1-4", "C2-4"}},
        {"odd period keeps every sine", {{5.0, 2}}, {"S1-5", "C1-5", "S2-5", "C2-5"}},
        {"one third", {{1.0 / 3.0 + 7.0, 1}}, {"S1-7.333333333333333", "C1-7.333333333333333"}},
        // A pair of an earlier term's frequency is the same wave: 7 / 168 = 1 / 24.
        {"a week's seventh pair is a day's first", {{24.0, 2}, {168.0, 8}},
         {"S1-24", "C1-24", "S2-24", "C2-24", "S1-168", "C1-168", "S2-168", "C2-168", "S3-168",
          "C3-168", "S4-168", "C4-168", "S5-168", "C5-168", "S6-168", "C6-168", "S8-168",
          "C8-168"}},
        {"a day's first after a week's seventh", {{168.0, 7}, {24.0, 2}},
         {"S1-168", "C1-168", "S2-168", "C2-168", "S3-168", "C3-168", "S4-168", "C4-168",
          "S5-168", "C5-168", "S6-168", "C6-168", "S7-168", "C7-168", "S2-24", "C2-24"}},
        // Doubling is exact, so 52.18 is twice 26.09 as doubles too.
        {"half a period repeats its second pair", {{52.18, 2}, {26.09, 1}},
         {"S1-52.18", "C1-52.18", "S2-52.18", "C2-52.18"}},
        {"near but not the same frequency", {{24.0, 1}, {168.000001, 7}},
         {"S1-24", "C1-24", "S1-168.000001", "C1-168.000001", "S2-168.000001", "C2-168.000001",
          "S3-168.000001", "C3-168.000001", "S4-168.000001", "C4-168.000001", "S5-168.000001",
          "C5-168.000001", "S6-168.000001", "C6-168.000001", "S7-168.000001", "C7-168.000001"}},
    };
    for (const name_case& c : cases)
    {
        EXPECT_EQ(fourier_names(c.terms), c.expected) << c.name;
        const regressors x = fourier_regressors(c.terms, 0, 3);
        EXPECT_EQ(x.names, c.expected) << c.name;
        EXPECT_EQ(x.columns, int64_t(c.expected.size())) << c.name;
        EXPECT_EQ(x.rows, 3) << c.name;
        EXPECT_EQ(x.values.size(), c.expected.size() * 3) << c.name;
        // Each column kept is that term's column alone, bit for bit.
        const regressors all = fourier_regressors(c.terms, 5, 4);
        for (const fourier_term& term : c.terms)
        {
            const regressors alone = fourier_regressors({term}, 5, 4);
            for (size_t a = 0; a < alone.names.size(); ++a)
                for (size_t j = 0; j < all.names.size(); ++j)
                {
                    if (alone.names[a] != all.names[j])
                        continue;
                    for (size_t i = 0; i < 4; ++i)
                        EXPECT_EQ(std::memcmp(&alone.values[a * 4 + i], &all.values[j * 4 + i],
                                              sizeof(double)),
                                  0)
                            << c.name << " " << all.names[j];
                }
        }
    }
}

struct fault_case
{
    const char* name;
    std::vector<fourier_term> terms;
    const char* expected; // a part of the message, or "" when the terms are fine
};

TEST(fourier_terms, faults_name_the_term_and_why)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const fault_case cases[] = {
        {"fine", {{52.18, 3}, {7.0, 3}}, ""},
        {"none", {}, ""},
        {"half period", {{4.0, 2}}, ""},
        {"period 2", {{2.0, 1}}, "Fourier term 1: the period must be a finite number above 2"},
        {"period just above 2", {{2.000001, 1}}, ""},
        {"negative period", {{-12.0, 1}}, "Fourier term 1: the period must be"},
        {"NaN period", {{12.0, 1}, {nan, 1}}, "Fourier term 2: the period must be"},
        {"infinite period", {{inf, 1}}, "Fourier term 1: the period must be"},
        {"no pairs", {{12.0, 0}}, "Fourier term 1: the number of sine and cosine pairs must be at least 1"},
        {"too many pairs", {{7.5, 4}}, "Fourier term 1: 4 pairs need a period of at least 8, not 7.5"},
        {"same period twice", {{24.0, 1}, {168.0, 2}, {24.0, 3}},
         "Fourier term 3: period 24 is already Fourier term 1"},
    };
    for (const fault_case& c : cases)
    {
        const std::string fault = fourier_fault(c.terms);
        if (*c.expected == '\0')
            EXPECT_EQ(fault, "") << c.name;
        else
            EXPECT_NE(fault.find(c.expected), std::string::npos) << c.name << ": " << fault;
    }
}

struct value_case
{
    const char* name;
    fourier_term term;
    int64_t first;
};

TEST(fourier_terms, columns_match_the_exact_sine_and_cosine)
{
    // The phase u = (k t mod P) / P is a double: rounding it moves u by at most 2^-54 (half an
    // ulp below 1) and the value by 2 pi 2^-54 = 2^-51.35; the two final roundings add 2^-54
    // each, so the columns lie within 2^-50.9 of the exact value; 2^-50 leaves a little room.
    // Late t (2^40) would be off by 1e-4 if k t / P were formed before the reduction.
    const double tolerance = 0x1p-50;
    const value_case cases[] = {
        {"weekly in years, start", {52.18, 3}, 0},
        {"weekly in years, late", {52.18, 3}, int64_t(1) << 40},
        {"days in years", {365.25, 4}, 1000000},
        {"one third above 7", {1.0 / 3.0 + 7.0, 3}, 123456789},
        {"just above 2", {2.000001, 1}, 999999},
        {"hours in days, late", {24.0, 5}, 987654321987},
        {"odd integer", {7.0, 3}, 0},
    };
    for (const value_case& c : cases)
    {
        const int64_t rows = 40;
        const regressors x = fourier_regressors({c.term}, c.first, rows);
        for (int32_t k = 1; k <= c.term.pairs; ++k)
            for (int64_t i = 0; i < rows; ++i)
            {
                const int64_t n = k * (c.first + i);
                const double s = at(x, 2 * (k - 1), i);
                const double co = at(x, 2 * (k - 1) + 1, i);
                EXPECT_LE(std::fabs(s - exact_column_value(n, c.term.period, false)), tolerance)
                    << c.name << " k " << k << " t " << c.first + i;
                EXPECT_LE(std::fabs(co - exact_column_value(n, c.term.period, true)), tolerance)
                    << c.name << " k " << k << " t " << c.first + i;
            }
    }
}

TEST(fourier_terms, integer_periods_round_the_phase_once)
{
    // For an integer P, k t mod P is an exact integer and u its quotient by P rounded once, so
    // each value is the correctly rounded sine or cosine at that u, bit for bit.
    for (const int64_t P : {3, 7, 12, 24, 168})
        for (const int64_t first : {int64_t(0), int64_t(1) << 45})
        {
            const fourier_term term = {double(P), 1};
            const regressors x = fourier_regressors({term}, first, 2 * P);
            for (int64_t i = 0; i < 2 * P; ++i)
            {
                EXPECT_EQ(bits(at(x, 0, i)), bits(rounded_phase_value(first + i, P, false)))
                    << "P " << P << " t " << first + i;
                EXPECT_EQ(bits(at(x, 1, i)), bits(rounded_phase_value(first + i, P, true)))
                    << "P " << P << " t " << first + i;
            }
        }
}

TEST(fourier_terms, zeros_and_ones_are_exact_where_due)
{
    // Worked by hand: the phases 0, 1/4, 1/2 and 3/4 of a twelve-month cycle (cos of 2 pi u at
    // u = 1/4 and 3/4 is +0, as cospi gives at the half-integers).
    const regressors monthly = fourier_regressors({{12.0, 1}}, 0, 12);
    const struct
    {
        int64_t t;
        double sine, cosine;
    } quarter_points[] = {{0, 0.0, 1.0}, {3, 1.0, 0.0}, {6, 0.0, -1.0}, {9, -1.0, 0.0}};
    for (const auto& p : quarter_points)
    {
        EXPECT_EQ(bits(at(monthly, 0, p.t)), bits(p.sine)) << "S1-12 at t " << p.t;
        EXPECT_EQ(bits(at(monthly, 1, p.t)), bits(p.cosine)) << "C1-12 at t " << p.t;
    }

    // Period 4 with 2 pairs: S1-4, C1-4, C2-4 (the second sine, sin(pi t), is left out).
    const regressors quarterly = fourier_regressors({{4.0, 2}}, 0, 8);
    const double expected[3][8] = {
        {0.0, 1.0, 0.0, -1.0, 0.0, 1.0, 0.0, -1.0},
        {1.0, 0.0, -1.0, 0.0, 1.0, 0.0, -1.0, 0.0},
        {1.0, -1.0, 1.0, -1.0, 1.0, -1.0, 1.0, -1.0},
    };
    for (int64_t j = 0; j < 3; ++j)
        for (int64_t t = 0; t < 8; ++t)
            EXPECT_EQ(bits(at(quarterly, j, t)), bits(expected[j][t])) << j << " " << t;
}

TEST(fourier_terms, forecast_rows_continue_the_fit_rows_bit_for_bit)
{
    const std::vector<fourier_term> terms = {{52.18, 3}, {7.0, 3}, {365.25, 2}, {4.0, 2}};
    const int64_t n = 1000, h = 60;
    const regressors all = fourier_regressors(terms, 0, n + h);
    const regressors fit = fourier_regressors(terms, 0, n);
    const regressors future = fourier_regressors(terms, n, h);
    ASSERT_EQ(fit.columns, all.columns);
    ASSERT_EQ(future.columns, all.columns);
    EXPECT_EQ(future.names, all.names);
    for (int64_t j = 0; j < all.columns; ++j)
    {
        for (int64_t t = 0; t < n; ++t)
            ASSERT_EQ(bits(at(fit, j, t)), bits(at(all, j, t))) << all.names[size_t(j)] << " " << t;
        for (int64_t t = 0; t < h; ++t)
            ASSERT_EQ(bits(at(future, j, t)), bits(at(all, j, n + t)))
                << all.names[size_t(j)] << " " << n + t;
    }
    EXPECT_EQ(fourier_regressors(terms, 5, 0).values.size(), 0u);
}
}
