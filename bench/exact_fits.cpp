// The armafit side of bench/compare_ml.sh: for each case of a file,
//   exact_fits CASES
// prints one line, whitespace separated:
//   name observed at_given fitted seconds params
// at_given: the exact log-likelihood at the case's coefficients; fitted: that of our own
// css-ml fit (analyse_series, polished, no forecasts); seconds: the median wall time of one
// such analyse_series call; params: our fitted values in slot order, comma separated.
// Both log-likelihoods are of w, the series differenced (seasonally at lag S first) as the
// case says, gaps NaN, and count its observed values.
//
// The cases file is a stream of keyword lines; a case is
//   case NAME
//   order P D Q
//   mean 0|1
//   seasonal D S          (0 0: no seasonal difference)
//   coef V1 V2 ...        (slot order: ar1..arp, ma1..maq, mean; may be empty)
//   values N
//   N values, whitespace separated, NA for a gap
// and lines starting with # are skipped.
#include "case_file.h"

#include "analysis/analyse_series.h"
#include "analysis/differencing.h"
#include "analysis/likelihood/exact_likelihood.h"
#include "analysis/seasonal/seasonal_differencing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    using namespace armafit::analysis;

    struct bench_case
    {
        std::string name;
        int32_t p = 0, d = 0, q = 0;
        bool mean = false;
        int32_t seasonal_diff = 0, period = 0;
        std::vector<double> coef;
        std::vector<double> y;
    };

    using bench::number_or_gap;

    // Reads one keyword line's content into c.
    //   ensures: false, with a message on stderr, when the line cannot be read
    bool read_keyword(const std::string& key, std::istringstream& fields, std::ifstream& in,
                      bench_case& c)
    {
        if (key == "order")
            fields >> c.p >> c.d >> c.q;
        else if (key == "mean")
        {
            int flag = 0;
            fields >> flag;
            c.mean = flag != 0;
        }
        else if (key == "seasonal")
            fields >> c.seasonal_diff >> c.period;
        else if (key == "coef")
        {
            std::string field;
            while (fields >> field)
                c.coef.push_back(number_or_gap(field));
        }
        else if (key == "values")
        {
            long long n = 0;
            fields >> n;
            if (!bench::read_values(in, n, c.y))
            {
                std::fprintf(stderr, "%s: %lld values expected, %zu read\n", c.name.c_str(), n,
                             c.y.size());
                return false;
            }
        }
        else
        {
            std::fprintf(stderr, "unknown keyword %s\n", key.c_str());
            return false;
        }
        return true;
    }

    model_spec model_of(const bench_case& c)
    {
        model_spec m;
        m.p = c.p;
        m.q = c.q;
        m.mean = c.mean;
        return m;
    }

    // w: the seasonal difference first, then d differences, as analyse_series does.
    std::vector<double> differenced(const bench_case& c)
    {
        std::vector<double> u = c.y;
        if (c.seasonal_diff > 0)
            u = seasonal_difference(c.y.data(), static_cast<int64_t>(c.y.size()), c.period,
                                    c.seasonal_diff);
        if (c.d > 0)
            u = difference(u.data(), static_cast<int64_t>(u.size()), c.d);
        return u;
    }

    analysis_request request_of(const bench_case& c)
    {
        analysis_request r;
        r.model = model_of(c);
        r.diff = c.d;
        r.period = c.seasonal_diff > 0 ? c.period : 0;
        r.seasonal_diff = c.seasonal_diff;
        r.method = estimation_method::css_ml;
        r.polish = true;
        r.horizon = 0;
        return r;
    }

    void run_case(const bench_case& c)
    {
        const model_spec m = model_of(c);
        const std::vector<double> w = differenced(c);
        double at_given = std::numeric_limits<double>::quiet_NaN();
        int64_t observed = 0;
        if (static_cast<int64_t>(c.coef.size()) == free_parameters(m))
        {
            const exact_evaluation e =
                exact_likelihood(m, c.coef.data(), w.data(), static_cast<int64_t>(w.size()));
            at_given = -e.value;
            observed = e.observed;
        }
        else
            std::fprintf(stderr, "%s: %zu coefficients given, %lld expected\n", c.name.c_str(),
                         c.coef.size(), static_cast<long long>(free_parameters(m)));

        const analysis_request request = request_of(c);
        double fitted = std::numeric_limits<double>::quiet_NaN();
        std::string params = "-";
        std::vector<double> seconds;
        try
        {
            // Enough calls that the median is not one scheduler tick: 0.2 s and 5 calls.
            double total = 0.0;
            while (total < 0.2 || seconds.size() < 5)
            {
                const auto t0 = std::chrono::steady_clock::now();
                const analysis_result out = analyse_series(c.y, request);
                const double s =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                seconds.push_back(s);
                total += s;
                if (seconds.size() == 1)
                {
                    fitted = -out.fit.neg_log_likelihood;
                    params.clear();
                    char text[32];
                    for (std::size_t i = 0; i < out.fit.params.size(); ++i)
                    {
                        std::snprintf(text, sizeof text, "%s%.10g", i ? "," : "",
                                      out.fit.params[i]);
                        params += text;
                    }
                    if (params.empty())
                        params = "-";
                }
            }
        }
        catch (const std::exception& error)
        {
            std::fprintf(stderr, "%s: %s\n", c.name.c_str(), error.what());
        }
        double median = std::numeric_limits<double>::quiet_NaN();
        if (!seconds.empty())
        {
            std::sort(seconds.begin(), seconds.end());
            const std::size_t h = seconds.size() / 2;
            median = seconds.size() % 2 ? seconds[h] : (seconds[h - 1] + seconds[h]) / 2.0;
        }
        std::printf("%s %lld %.17g %.17g %.6g %s\n", c.name.c_str(),
                    static_cast<long long>(observed), at_given, fitted, median, params.c_str());
        std::fflush(stdout);
    }
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: exact_fits CASES\n");
        return 2;
    }
    std::vector<bench_case> cases;
    if (!bench::read_case_file(argv[1], cases, read_keyword))
        return 1;
    for (const bench_case& c : cases)
        run_case(c);
    return 0;
}
