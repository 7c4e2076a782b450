/*
 * Turns doubles into text in two ways: for tables the shortest decimal that reads back as the same
 * value, and for JSON 17 significant digits, where a value that is not finite becomes null.
 */
#include "number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace armafit_cli
{
    std::string table_number(double v)
    {
        if (std::isnan(v))
            return "nan";
        if (std::isinf(v))
            return v > 0 ? "inf" : "-inf";
        char text[40];
        int digits = 1;
        for (; digits < 17; ++digits)
        {
            std::snprintf(text, sizeof text, "%.*g", digits, v);
            if (std::strtod(text, nullptr) == v)
                break;
        }
        // Whole-number digits are kept, so 10 prints as 10 and not as 1e+01.
        const double magnitude = std::fabs(v);
        // For 1200 the loop stops at 2 digits (1.2e+03); log10 rounds down to 3, so 4 digits print
        // 1200.
        if (magnitude >= 1.0 && magnitude < 1e16)
            digits = std::max(digits, static_cast<int>(std::floor(std::log10(magnitude))) + 1);
        std::snprintf(text, sizeof text, "%.*g", digits, v);
        return text;
    }

    std::string json_number(double v)
    {
        if (!std::isfinite(v))
            return "null";
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", v);
        return text;
    }
}
