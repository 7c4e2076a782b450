#ifndef ARMAFIT_TESTS_BIT_PATTERN_H
#define ARMAFIT_TESTS_BIT_PATTERN_H

// Doubles compared as bit patterns, the way the tests pin results that have a fixed order of
// operations.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ios>
#include <string>
#include <vector>

namespace armafit_test
{
    // ensures: the 64 bits of x, unchanged
    inline uint64_t bits(double x)
    {
        uint64_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    }

    // ensures: the double whose 64 bits are u
    inline double from_bits(uint64_t u)
    {
        double x;
        std::memcpy(&x, &u, sizeof x);
        return x;
    }

    // ensures: x in hex, in 17 significant digits and as its bits, for a failure message
    inline std::string show(double x)
    {
        char text[96];
        std::snprintf(text, sizeof text, "%a (%.17g, bits %016" PRIx64 ")", x, x, bits(x));
        return text;
    }

    // ensures: bits of every entry of x, in order
    inline std::vector<uint64_t> bits(const std::vector<double>& x)
    {
        std::vector<uint64_t> b;
        for (double v : x)
            b.push_back(bits(v));
        return b;
    }

    // Same bits, except that any NaN matches any NaN (its sign and payload are not ours).
    inline bool same_bits_or_both_nan(double actual, double expected)
    {
        return std::isnan(expected) ? std::isnan(actual) : bits(actual) == bits(expected);
    }

    // ensures: success exactly when same_bits_or_both_nan; the failure shows both in hex
    inline ::testing::AssertionResult same_double(double actual, double expected)
    {
        if (same_bits_or_both_nan(actual, expected))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << std::hexfloat << actual << " where "
                                             << expected << " was expected";
    }
}

#endif
