// The decomposition with several periods of the series on standard input (one number a line)
// with the options named on the command line (periods=4,12 seasonal=11,15 iterate=2 inner=2
// ...), printed one observation a line as trend, each season in ascending period, and
// remainder, to 17 significant digits, for a script to set beside another program's.
#include "analysis/analysis_error.h"
#include "analysis/seasonal/mstl.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    using namespace armafit::analysis;

    std::vector<int32_t> list_of(const std::string& text)
    {
        std::vector<int32_t> values;
        std::stringstream in(text);
        std::string item;
        while (std::getline(in, item, ','))
            values.push_back(static_cast<int32_t>(std::atoi(item.c_str())));
        return values;
    }

    bool set_option(mstl_options& o, const std::string& arg)
    {
        const size_t eq = arg.find('=');
        if (eq == std::string::npos)
            return false;
        const std::string key = arg.substr(0, eq), value = arg.substr(eq + 1);
        if (key == "periods" || key == "seasonal")
        {
            (key == "periods" ? o.periods : o.seasonal) = list_of(value);
            return true;
        }
        int32_t* fields[] = {&o.iterate, &o.stl.trend, &o.stl.low_pass, &o.stl.seasonal_degree,
                             &o.stl.trend_degree, &o.stl.low_pass_degree, &o.stl.inner, &o.stl.outer};
        const char* names[] = {"iterate", "trend", "low_pass", "seasonal_degree", "trend_degree",
                               "low_pass_degree", "inner", "outer"};
        for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
            if (key == names[i])
            {
                *fields[i] = static_cast<int32_t>(std::atoi(value.c_str()));
                return true;
            }
        return false;
    }
}

int main(int argc, char** argv)
{
    mstl_options o;
    for (int i = 1; i < argc; ++i)
        if (!set_option(o, argv[i]))
        {
            std::fprintf(stderr, "mstl_decompose: not an option: %s\n", argv[i]);
            return 2;
        }
    std::vector<double> y;
    double v;
    while (std::cin >> v)
        y.push_back(v);
    try
    {
        const mstl_decomposition d = mstl(y.data(), static_cast<int64_t>(y.size()), o);
        for (size_t t = 0; t < y.size(); ++t)
        {
            std::printf("%.17g", d.trend[t]);
            for (const std::vector<double>& s : d.seasonal)
                std::printf(" %.17g", s[t]);
            std::printf(" %.17g\n", d.remainder[t]);
        }
    }
    catch (const analysis_error& e)
    {
        std::fprintf(stderr, "mstl_decompose: %s\n", e.what());
        return 1;
    }
    return 0;
}
