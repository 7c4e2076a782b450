// The decomposition of the series on standard input (one number a line) with the options
// named on the command line (period=12 seasonal=7 ...), printed one observation a line as
// seasonal, trend, remainder and weight to 17 significant digits, for a test's script to
// set beside another program's.
#include "analysis/analysis_error.h"
#include "analysis/seasonal/stl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace
{
    using namespace armafit::analysis;

    bool set_option(stl_options& o, const std::string& arg)
    {
        const size_t eq = arg.find('=');
        if (eq == std::string::npos)
            return false;
        const std::string key = arg.substr(0, eq);
        const int32_t value = std::atoi(arg.c_str() + eq + 1);
        int32_t* fields[] = {&o.period, &o.seasonal, &o.trend, &o.low_pass, &o.seasonal_degree,
                             &o.trend_degree, &o.low_pass_degree, &o.inner, &o.outer};
        const char* names[] = {"period", "seasonal", "trend", "low_pass", "seasonal_degree",
                               "trend_degree", "low_pass_degree", "inner", "outer"};
        for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
            if (key == names[i])
            {
                *fields[i] = value;
                return true;
            }
        return false;
    }
}

int main(int argc, char** argv)
{
    stl_options o;
    for (int i = 1; i < argc; ++i)
        if (!set_option(o, argv[i]))
        {
            std::fprintf(stderr, "stl_decompose: not an option: %s\n", argv[i]);
            return 2;
        }
    std::vector<double> y;
    double v;
    while (std::cin >> v)
        y.push_back(v);
    try
    {
        const stl_decomposition d = stl(y.data(), static_cast<int64_t>(y.size()), o);
        for (size_t i = 0; i < y.size(); ++i)
            std::printf("%.17g %.17g %.17g %.17g\n", d.seasonal[i], d.trend[i], d.remainder[i],
                        d.weights[i]);
    }
    catch (const analysis_error& e)
    {
        std::fprintf(stderr, "stl_decompose: %s\n", e.what());
        return 1;
    }
    return 0;
}
