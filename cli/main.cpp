// armafit: fits a series from a file through min_wrapper, as a host application would,
// and prints the fit, the choice of order and a forecast as a table or JSON.
#include "fit_model.h"
#include "forecast.h"
#include "input_error.h"
#include "options.h"
#include "read_series.h"
#include "report.h"
#include "select_order.h"
#include "warning.h"

#include "model/evaluation.h"

#include <climits>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#ifndef ARMAFIT_VERSION
#define ARMAFIT_VERSION "unknown"
#endif

using namespace armafit_cli;

namespace
{
    // k + 1 parameters (sigma too) need more than k + 1 observations.
    void warn_if_short(const model_spec& m, int64_t n)
    {
        const int64_t k = free_parameters(m);
        if (n <= k + 1)
            warn("n = " + std::to_string(n) + " is too short for " + model_name(m) + " (" +
                 std::to_string(k + 1) + " parameters with sigma need n > " +
                 std::to_string(k + 1) + "); fitted anyway");
    }

    std::vector<double> forecasts_of(const fit_result& f, const std::vector<double>& y,
                                     int64_t horizon)
    {
        if (horizon == 0)
            return std::vector<double>();
        const int64_t n = static_cast<int64_t>(y.size());
        const int64_t p = f.model.p, q = f.model.q;
        const armafit::coefficients c = model_coefficients(f.model, f.params.data());
        std::vector<double> e(static_cast<size_t>(armafit::residual_count(p, q, n)));
        armafit::evaluate(p, q, y.data(), n, c, e.data());
        return forecast(p, q, y, c, e, horizon);
    }

    void warn_non_finite(const non_finite_list& names, bool json)
    {
        if (names.empty())
            return;
        std::string list;
        const size_t shown = 5;
        for (size_t i = 0; i < names.size() && i < shown; ++i)
            list += (i ? ", " : "") + names[i];
        if (names.size() > shown)
            list += " and " + std::to_string(names.size() - shown) + " more";
        warn(std::string(names.size() == 1 ? "a value is" : "values are") + " not finite (" +
             list + ")" + (json ? "; printed as null" : ""));
    }

    // The whole output, built before anything is printed.
    std::string run(const options& o)
    {
        const std::vector<double> y = read_series(o.file, o.column, o.separator);
        const int64_t n = static_cast<int64_t>(y.size());
        if (n > INT32_MAX)
            throw input_error(o.file + ": " + std::to_string(n) +
                              " observations, more than the library takes (2147483647)");
        non_finite_list non_finite;
        std::string out;
        if (o.select)
        {
            model_spec largest = o.model;
            largest.p = o.select_p;
            largest.q = o.select_q;
            warn_if_short(largest, n);
            const std::vector<candidate> ranked =
                select_order(o.model, o.select_p, o.select_q, y, o.polish, o.by_aic);
            const std::vector<double> ahead = forecasts_of(ranked.front().fit, y, o.horizon);
            out = o.json ? selection_json(ranked, n, ahead, non_finite)
                         : selection_table(ranked, o.select_p, o.select_q, o.by_aic, n, ahead,
                                           non_finite);
        }
        else
        {
            warn_if_short(o.model, n);
            const std::vector<double> start = o.start_given ? o.start : default_start(o.model, y);
            const fit_result f = fit_model(o.model, y, start, o.polish);
            const std::vector<double> ahead = forecasts_of(f, y, o.horizon);
            out = o.json ? fit_json(f, n, ahead, non_finite) : fit_table(f, n, ahead, non_finite);
        }
        warn_non_finite(non_finite, o.json);
        return out;
    }
}

int main(int argc, char** argv)
{
    try
    {
        const options o = parse_options(argc, argv);
        std::string out;
        if (o.help)
            out = help_text();
        else if (o.version)
            out = std::string("armafit ") + ARMAFIT_VERSION + "\n";
        else
            out = run(o);
        std::fwrite(out.data(), 1, out.size(), stdout);
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
        {
            std::perror("armafit: standard output");
            return 1;
        }
        return 0;
    }
    catch (const input_error& e)
    {
        std::fprintf(stderr, "armafit: %s\n", e.what());
        return 2;
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf(stderr, "armafit: out of memory\n");
        return 1;
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "armafit: %s\n", e.what());
        return 1;
    }
}
