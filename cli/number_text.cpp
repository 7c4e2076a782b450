#include "number_text.h"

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
        for (int digits = 1; digits <= 17; ++digits)
        {
            std::snprintf(text, sizeof text, "%.*g", digits, v);
            if (std::strtod(text, nullptr) == v)
                break;
        }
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
