// The armafit side of bench/compare_xreg.sh: for each regression with ARMA errors of a file,
//   regression_at CASES
// prints one line, whitespace separated:
//   name observed at_given at_given_arma fitted seconds params
// at_given: the exact log-likelihood of y - X beta at the case's ARMA coefficients and beta,
// sigma^2 concentrated out; at_given_arma: that at the case's ARMA coefficients with beta
// concentrated out too (regression_likelihood); fitted: the maximum that fit_regression
// reaches from a zero start; seconds: the median wall time of one design and fit; params:
// our ARMA coefficients (ar then ma), then beta in column order, comma separated. Every
// log-likelihood is of the series and its columns differenced alike (seasonally at lag S
// first), gaps NaN, and counts the observed differenced values.
//
// The cases file is a stream of keyword lines; a case is
//   case NAME
//   order P D Q
//   seasonal D S          (0 0: no seasonal difference)
//   coef V1 V2 ...        (ar1..arp, ma1..maq, then beta in column order)
//   values N              (then N values of y, whitespace separated, NA for a gap)
//   column NAME           (then N values of the column; one such block per regressor)
// and lines starting with # are skipped.
#include "case_file.h"

#include "analysis/analysis_error.h"
#include "analysis/likelihood/exact_likelihood.h"
#include "analysis/likelihood/regression_fit.h"
#include "analysis/likelihood/regression_likelihood.h"
#include "analysis/likelihood/regression_terms.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    using namespace armafit::analysis;
    using bench::number_or_gap;
    using bench::read_values;

    const double not_a_number = std::numeric_limits<double>::quiet_NaN();

    struct bench_case
    {
        std::string name;
        int32_t p = 0, d = 0, q = 0;
        int32_t seasonal_diff = 0, period = 0;
        std::vector<double> coef;
        std::vector<double> y;
        regressors x;
    };

    // Reads one keyword line's content into c.
    //   ensures: false, with a message on stderr, when the line cannot be read
    bool read_keyword(const std::string& key, std::istringstream& fields, std::ifstream& in,
                      bench_case& c)
    {
        if (key == "order")
            fields >> c.p >> c.d >> c.q;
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
            if (!read_values(in, n, c.y))
            {
                std::fprintf(stderr, "%s: %lld values expected\n", c.name.c_str(), n);
                return false;
            }
            c.x.rows = n;
        }
        else if (key == "column")
        {
            std::string name;
            fields >> name;
            c.x.names.push_back(name);
            ++c.x.columns;
            if (!read_values(in, c.x.rows, c.x.values))
            {
                std::fprintf(stderr, "%s: column %s short\n", c.name.c_str(), name.c_str());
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

    model_spec arma_of(const bench_case& c)
    {
        model_spec m;
        m.p = c.p;
        m.q = c.q;
        return m;
    }

    regression_design design_of(const bench_case& c)
    {
        return regression_design_of(c.y.data(), static_cast<int64_t>(c.y.size()), c.x, c.d,
                                    c.seasonal_diff > 0 ? c.period : 1, c.seasonal_diff);
    }

    // The exact log-likelihood of w - X beta at the ARMA coefficients and beta of coef.
    double at_given_coefficients(const bench_case& c, const regression_design& x)
    {
        const model_spec m = arma_of(c);
        const int64_t k = m.p + m.q;
        std::vector<double> u(x.w);
        for (int64_t t = 0; t < x.n; ++t)
            for (int64_t j = 0; j < x.m; ++j)
                u[t] -= x.x[j * x.n + t] * c.coef[k + j];
        return -exact_likelihood(m, c.coef.data(), u.data(), x.n).value;
    }

    std::string joined(const std::vector<double>& arma, const std::vector<double>& beta)
    {
        std::string text;
        char field[32];
        for (const std::vector<double>* part : {&arma, &beta})
            for (double v : *part)
            {
                std::snprintf(field, sizeof field, "%s%.10g", text.empty() ? "" : ",", v);
                text += field;
            }
        return text.empty() ? "-" : text;
    }

    double median_of(std::vector<double> seconds)
    {
        if (seconds.empty())
            return not_a_number;
        std::sort(seconds.begin(), seconds.end());
        const std::size_t h = seconds.size() / 2;
        return seconds.size() % 2 ? seconds[h] : (seconds[h - 1] + seconds[h]) / 2.0;
    }

    void run_case(const bench_case& c)
    {
        const model_spec m = arma_of(c);
        const int64_t k = m.p + m.q;
        double at_given = not_a_number, at_given_arma = not_a_number, fitted = not_a_number;
        int64_t observed = 0;
        std::string params = "-";
        std::vector<double> seconds;
        try
        {
            const regression_design x = design_of(c);
            if (static_cast<int64_t>(c.coef.size()) == k + x.m)
            {
                at_given = at_given_coefficients(c, x);
                at_given_arma = -regression_likelihood(m, c.coef.data(), x).value;
            }
            else
                std::fprintf(stderr, "%s: %zu coefficients given, %lld expected\n",
                             c.name.c_str(), c.coef.size(), static_cast<long long>(k + x.m));
            const std::vector<double> start(static_cast<std::size_t>(k), 0.0);
            // Enough calls that the median is not one scheduler tick: 0.2 s and 5 calls.
            double total = 0.0;
            while (total < 0.2 || seconds.size() < 5)
            {
                const auto t0 = std::chrono::steady_clock::now();
                const regression_fit out = fit_regression(m, design_of(c), start);
                const double s =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                seconds.push_back(s);
                total += s;
                fitted = -out.arma.value;
                observed = out.arma.observed;
                params = joined(out.arma.params, out.beta);
            }
        }
        catch (const analysis_error& error)
        {
            std::fprintf(stderr, "%s: %s\n", c.name.c_str(), error.what());
        }
        std::printf("%s %lld %.17g %.17g %.17g %.6g %s\n", c.name.c_str(),
                    static_cast<long long>(observed), at_given, at_given_arma, fitted,
                    median_of(seconds), params.c_str());
        std::fflush(stdout);
    }
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: regression_at CASES\n");
        return 2;
    }
    std::vector<bench_case> cases;
    if (!bench::read_case_file(argv[1], cases, read_keyword))
        return 1;
    for (const bench_case& c : cases)
        run_case(c);
    return 0;
}
