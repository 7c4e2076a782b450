// Prints a backtest's forecasts and scores as JSON, for the script that scores the same
// forecasts in R:  backtest_scores FILE H K S PERIOD select|auto
#include "analysis/accuracy/backtest.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace armafit::analysis;

namespace
{
    // Writes one named JSON array. Seventeen significant digits let a double be read back as the
    // same value, so the script scores the very numbers that were scored here. The caller passes
    // what follows the array, a separator or a closing brace.
    void print_numbers(const char* name, const std::vector<double>& v, const char* after)
    {
        std::printf("\"%s\": [", name);
        for (size_t i = 0; i < v.size(); ++i)
            std::printf("%s%.17g", i ? ", " : "", v[i]);
        std::printf("]%s", after);
    }

    void print_measures(const accuracy_measures& m, const char* after)
    {
        std::printf("{\"mae\": %.17g, \"rmse\": %.17g, \"mape\": %.17g, \"smape\": %.17g, "
                    "\"mase\": %.17g, \"bias\": %.17g",
                    m.mae, m.rmse, m.mape, m.smape, m.mase, m.bias);
        // The level becomes part of the key, as in coverage80 and winkler80, so each level has
        // keys of its own within one flat object.
        for (const interval_accuracy& a : m.intervals)
            std::printf(", \"coverage%g\": %.17g, \"winkler%g\": %.17g", a.level, a.coverage,
                        a.level, a.winkler);
        std::printf("}%s", after);
    }
}

int main(int argc, char** argv)
{
    if (argc != 7)
        return 2;
    std::vector<double> y;
    std::ifstream in(argv[1]);
    // Reads numbers separated by white space and stops at the end of the file or at the first
    // token that is not a number.
    for (double v; in >> v;)
        y.push_back(v);
    backtest_plan plan;
    plan.horizon = std::atoll(argv[2]);
    plan.origins = std::atoll(argv[3]);
    plan.step = std::atoll(argv[4]);
    plan.period = std::atoi(argv[5]);
    analysis_request r;
    // Only the exact word auto starts the automatic search; any other word runs the selection up
    // to ARMA(2,1) with a mean.
    if (std::string(argv[6]) == "auto")
        r.automatic = true;
    else
    {
        r.select = true;
        r.max_p = 2;
        r.max_q = 1;
        r.model.mean = true;
    }
    const backtest_result b = backtest(y.data(), static_cast<int64_t>(y.size()), r, plan);
    std::printf("{\"origins\": [\n");
    for (size_t k = 0; k < b.origins.size(); ++k)
    {
        const backtest_origin& o = b.origins[k];
        std::printf("{\"train_n\": %lld, ", static_cast<long long>(o.train_n));
        print_numbers("forecast", o.analysis.forecast, ", ");
        for (const interval_band& band : o.analysis.intervals)
        {
            const std::string level = std::to_string(static_cast<int>(band.level));
            print_numbers(("lower" + level).c_str(), band.lower, ", ");
            print_numbers(("upper" + level).c_str(), band.upper, ", ");
        }
        // The actuals come last in each origin, so this call also closes the object.
        print_numbers("actual", o.actual, "}");
        std::printf("%s\n", k + 1 < b.origins.size() ? "," : "");
    }
    std::printf("], \"pooled\": ");
    print_measures(b.pooled, ", \"by_horizon\": [");
    // The text after the last horizon closes both the array and the outer object opened before the
    // loop over the origins.
    for (size_t h = 0; h < b.by_horizon.size(); ++h)
        print_measures(b.by_horizon[h], h + 1 < b.by_horizon.size() ? ", " : "]}\n");
    return 0;
}
