#include "number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace armafit_cli
{
    std::string table_number(double v)
    {
        if (std::isnan(v))
            return "nan";
        if (std::isinf(v))
            return v > 0 ? "inf" : "-inf";
        // The fewest significant digits that read back as v: those of the shortest
        // round-trip form, which %.Ng with that N rounds to as well (the nearest N-digit
        // decimal is at least as close to v as any other), so one formatting suffices.
        char text[40];
        const std::to_chars_result shortest =
            std::to_chars(text, text + sizeof text, v, std::chars_format::scientific);
        int digits = 0;
        for (const char* c = text; c != shortest.ptr && *c != 'e'; ++c)
            digits += *c >= '0' && *c <= '9';
        // Whole-number digits are kept, so 10 prints as 10 and not as 1e+01.
        const double magnitude = std::fabs(v);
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
