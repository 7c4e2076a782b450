// Table numbers: the fewest %g digits that read back exactly, whole-number digits kept. The
// reference is the plain search over 1 .. 17 digits with strtod, against which the tool's
// one-pass form must give the same text for every double.

#include "read/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using armafit_cli::table_number;

namespace
{
    std::string by_search(double v)
    {
        if (std::isnan(v))
            return "nan";
        if (std::isinf(v))
            return v > 0 ? "inf" : "-inf";
        // The longest text here, such as -1.7976931348623157e+308, has 24 characters and a final
        // NUL.
        char text[40];
        int digits = 1;
        // 17 digits are not tried: that many read back exactly for every finite double, so the
        // loop may end there without a check.
        for (; digits < 17; ++digits)
        {
            std::snprintf(text, sizeof text, "%.*g", digits, v);
            if (std::strtod(text, nullptr) == v)
                break;
        }
        // 100.0 already reads back from one digit, which %g prints as 1e+02. Its log10 is 2, so
        // digits is raised to 3 and the text is 100. For 9999999999999998 the logarithm may round
        // up to 16 and ask for 17 digits; %g drops trailing zeros, so the text stays the same.
        const double magnitude = std::fabs(v);
        if (magnitude >= 1.0 && magnitude < 1e16)
            digits = std::max(digits, static_cast<int>(std::floor(std::log10(magnitude))) + 1);
        std::snprintf(text, sizeof text, "%.*g", digits, v);
        return text;
    }

    TEST(table_number, matches_the_digit_search_on_edge_values)
    {
        const double edges[] = {0.0, -0.0, 1.0, -1.0, 10.0, 0.1, 0.3, 1.0 / 3.0, 2.0 / 3.0, 1e16,
                                9999999999999998.0, 1e15 + 0.5, 123456789012345678.0, 5e-324,
                                2.2250738585072014e-308, 2.2250738585072009e-308,
                                std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::epsilon(), 9.5, 0.95, 1e23, 8.41e21,
                                5e-310, 1.7976931348623157e308 / 3.0, 100.0, 1e-5, 123.456,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
        // Texts are compared, not doubles, so NaN can match and -0 differs from 0.
        for (double v : edges)
            EXPECT_EQ(table_number(v), by_search(v)) << std::hexfloat << v;
    }

    TEST(table_number, matches_the_digit_search_on_random_doubles)
    {
        std::mt19937_64 engine(20261223);
        std::uniform_real_distribution<double> everyday(-1000.0, 1000.0);
        for (int i = 0; i < 100000; ++i)
        {
            double v;
            // Odd turns take 64 random bits as a double, which reaches every exponent, subnormals,
            // infinities and NaN; even turns draw from -1000 to 1000.
            if (i % 2)
            {
                const uint64_t b = engine();
                std::memcpy(&v, &b, sizeof v);
            }
            else
                v = everyday(engine);
            // The assertion stops at the first mismatch instead of reporting up to 100000 of them.
            ASSERT_EQ(table_number(v), by_search(v)) << std::hexfloat << v;
        }
    }
}
