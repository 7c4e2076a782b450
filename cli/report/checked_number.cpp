/*
 * Prints doubles as table text or JSON and records the name of each one that is not finite, so
 * that the caller can warn about them together. The array form sends each element through
 * checked_json.
 */
#include "checked_number.h"

#include "read/number_text.h"

#include <cmath>

namespace armafit_cli
{
    std::string checked_table(double v, const std::string& name, non_finite_list& non_finite)
    {
        if (!std::isfinite(v))
            non_finite.push_back(name);
        return table_number(v);
    }

    std::string checked_json(double v, const std::string& name, non_finite_list& non_finite)
    {
        if (!std::isfinite(v))
            non_finite.push_back(name);
        return json_number(v);
    }

    std::string checked_json_array(const std::vector<double>& values, const std::string& name,
                                   non_finite_list& non_finite)
    {
        std::string out = "[";
        // Elements are named from 1: a NaN at values[1] of "forecast" is recorded as "forecast 2".
        for (size_t i = 0; i < values.size(); ++i)
            out += std::string(i ? ", " : "") +
                   checked_json(values[i], name + " " + std::to_string(i + 1), non_finite);
        return out + "]";
    }
}
