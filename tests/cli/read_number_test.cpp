// read_number against strtod on a million random decimal strings of the forms people
// and programs write: every one must give the same double, bit for bit, and overflow,
// underflow and faults must be told apart as strtod's result tells them.
#include "read/read_number.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace
{
    using armafit_cli::number_kind;
    using armafit_cli::number_reading;
    using armafit_cli::read_number;

    uint64_t bits(double v)
    {
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    }

    double from_bits(uint64_t b)
    {
        double v;
        std::memcpy(&v, &b, sizeof v);
        return v;
    }

    std::string digits(std::mt19937_64& rng, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += static_cast<char>('0' + rng() % 10);
        return text;
    }

    // One random decimal string; the kinds cover the whole range of doubles, the
    // shortest and the 17-digit forms, the ends of the exponent range and subnormals.
    std::string random_decimal(std::mt19937_64& rng)
    {
        char text[64];
        const int kind = static_cast<int>(rng() % 8);
        if (kind <= 1)
        {
            // Any finite double, subnormals included, in its shortest or 17-digit form.
            double v;
            do
                v = from_bits(rng());
            while (!std::isfinite(v));
            if (kind == 0)
                return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
            std::snprintf(text, sizeof text, "%.17g", v);
            return text;
        }
        if (kind == 2)
        {
            // Subnormals only: exponent field zero.
            const double v = from_bits(rng() & 0x800FFFFFFFFFFFFFull);
            std::snprintf(text, sizeof text, rng() % 2 ? "%.17g" : "%.6e", v);
            return text;
        }
        // Digit strings of 1 to 40 digits with a point somewhere, exponents near the
        // largest double, the smallest normal, the smallest subnormal and beyond them.
        static const int edges[] = {308, 309, -307, -308, -323, -324, -325, -340, 0, 22, -22};
        std::string s = rng() % 4 == 0 ? "-" : "";
        const int count = 1 + static_cast<int>(rng() % 40);
        std::string mantissa = digits(rng, count);
        const int point = static_cast<int>(rng() % (count + 1));
        if (kind == 3)
            mantissa.insert(static_cast<size_t>(point), ".");
        s += mantissa;
        const int exponent = edges[rng() % (sizeof edges / sizeof edges[0])] -
                             (kind == 3 ? 0 : point) + static_cast<int>(rng() % 5) - 2;
        s += (rng() % 2 ? "e" : "E") + std::to_string(exponent);
        return s;
    }

    void expect_same_as_strtod(const std::string& text)
    {
        errno = 0;
        char* end = nullptr;
        const double expected = std::strtod(text.c_str(), &end);
        ASSERT_EQ(*end, '\0') << text;
        const number_reading r = read_number(text);
        if (std::isinf(expected))
        {
            ASSERT_EQ(r.kind, number_kind::not_finite) << text;
            return;
        }
        ASSERT_EQ(r.kind, number_kind::finite) << text;
        ASSERT_EQ(bits(r.value), bits(expected)) << text;
        // strtod is exact only for 0 when every digit before the exponent is 0.
        const std::string mantissa = text.substr(0, text.find_first_of("eE"));
        const bool zero_digits = mantissa.find_first_of("123456789") == std::string::npos;
        const bool lost = std::fpclassify(expected) == FP_SUBNORMAL ||
                          (expected == 0.0 && !zero_digits);
        ASSERT_EQ(r.underflow, lost) << text;
    }

    TEST(read_number, a_million_random_decimals_read_as_strtod_reads_them)
    {
        std::mt19937_64 rng(20261223);
        for (int i = 0; i < 1000000; ++i)
            expect_same_as_strtod(random_decimal(rng));
    }

    TEST(read_number, written_forms)
    {
        const char* same[] = {"0", "-0", "+1.5", "1.", ".5", "-.5", "00012", "1e5", "1E+05",
                              "1e-05", "1.7976931348623157e308",
                              "1.7976931348623158e308", "2.2250738585072014e-308",
                              "2.2250738585072011e-308", "4.9406564584124654e-324",
                              "2.4703282292062328e-324", "2.4703282292062327e-324",
                              "0e999999", "1e-400", "0.000000000000000000000000000001e-300",
                              "123456789012345678901234567890"};
        for (const char* text : same)
            expect_same_as_strtod(text);
        struct fault
        {
            const char* text;
            number_kind kind;
        };
        const fault faults[] = {
            {"inf", number_kind::not_finite},       {"-Infinity", number_kind::not_finite},
            {"NaN", number_kind::not_finite},       {"1e309", number_kind::not_finite},
            {"-1.8e308", number_kind::not_finite},  {"0x1p3", number_kind::hexadecimal},
            {"-0X10", number_kind::hexadecimal},    {"", number_kind::not_a_number},
            {" ", number_kind::not_a_number},       {"+", number_kind::not_a_number},
            {"+-1", number_kind::not_a_number},     {"--1", number_kind::not_a_number},
            {"1e", number_kind::not_a_number},      {"1e+", number_kind::not_a_number},
            {".", number_kind::not_a_number},       {"1,5", number_kind::not_a_number},
            {"1 2", number_kind::not_a_number},     {"abc", number_kind::not_a_number},
        };
        for (const fault& f : faults)
            EXPECT_EQ(read_number(f.text).kind, f.kind) << f.text;
        // Blanks around a number are allowed, none inside.
        EXPECT_EQ(read_number(" \t7.25\r ").value, 7.25);
        EXPECT_EQ(read_number(" \t7.25\r ").kind, number_kind::finite);
        // A NUL ends nothing: the text is read to its size.
        EXPECT_EQ(read_number(std::string("1\0" "2", 3)).kind, number_kind::not_a_number);
    }
}
