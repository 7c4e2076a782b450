#ifndef ARMAFIT_TESTS_FIT_REFERENCE_H
#define ARMAFIT_TESTS_FIT_REFERENCE_H

// What a fit must report, computed beside the library: the model's objective evaluated once
// at given parameters (through the static library's objective, with the context loaded here),
// and the whole search redone with dlib called directly and the settings written out below;
// beside them, the plain call of the library that the tests hold against them.

#include "armafit.h"
#include "bit_pattern.h"
#include "fit/fit_context.h"
#include "model/objectives.h"

#include <dlib/optimization.h>

#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <vector>

namespace armafit_test
{
    struct model
    {
        int32_t p;
        int32_t q;
        unsigned char has_mean;
        unsigned char has_drift;
        unsigned char has_quadratic;
    };

    inline int param_count(const model& m)
    {
        return m.p + m.q + (m.has_mean != 0) + (m.has_drift != 0) + (m.has_quadratic != 0);
    }

    // ensures: the params array a call starts from: start, then NaN in the sigma and
    // objective slots
    inline std::vector<double> starting_params(const std::vector<double>& start)
    {
        std::vector<double> params = start;
        params.resize(start.size() + 2, std::numeric_limits<double>::quiet_NaN());
        return params;
    }

    // One call of the library's min_wrapper from start; returns params, the status in *status.
    //   requires: start has param_count(m) entries
    inline std::vector<double> call_min_wrapper(const model& m, const std::vector<double>& y,
                                                const std::vector<double>& start,
                                                double* status)
    {
        std::vector<double> params = starting_params(start);
        *status = min_wrapper(m.p, m.q, 0, y.data(), static_cast<int32_t>(y.size()),
                              params.data(), m.has_mean, m.has_drift, m.has_quadratic);
        return params;
    }

    inline void load(const model& m, const std::vector<double>& y)
    {
        armafit::load_fit_context(armafit::current_fit_context(), m.p, m.q, y.data(),
                                  static_cast<int32_t>(y.size()), m.has_mean, m.has_drift,
                                  m.has_quadratic);
    }

    // The k + 2 doubles a fit reports when it ends at x: x, then sigma and the objective there.
    //   requires: x has param_count(m) entries
    inline std::vector<double> output_block_at(const model& m, const std::vector<double>& y,
                                               const std::vector<double>& x)
    {
        load(m, y);
        armafit::column_vector v(static_cast<long>(x.size()));
        for (long i = 0; i < v.size(); ++i)
            v(i) = x[static_cast<std::size_t>(i)];
        const double value = armafit::neg_log_likelihood(v);
        std::vector<double> block = x;
        block.push_back(armafit::current_fit_context().sigma);
        block.push_back(value);
        return block;
    }

    struct reference_fit
    {
        std::vector<double> block; // what min_wrapper must write into params
        bool threw;                // whether dlib ended the search with an exception
        std::string message;       // its what(), when it threw
    };

    // The search done by hand: BOBYQA with 2k+1 points, bounds of +-1e102, radii 0.2 and 1e-8
    // and 5000 evaluations for k >= 2; the bracketing search over [-1e102, 1e102] with
    // eps 1e-8, 5000 iterations and radius 0.2 for k = 1; the start kept when dlib throws.
    inline reference_fit fit_by_hand(const model& m, const std::vector<double>& y,
                                     const std::vector<double>& start)
    {
        load(m, y);
        const long k = static_cast<long>(start.size());
        armafit::column_vector x(k);
        for (long i = 0; i < k; ++i)
            x(i) = start[static_cast<std::size_t>(i)];
        reference_fit r{{}, false, {}};
        try
        {
            if (k >= 2)
            {
                dlib::matrix<double> x_lower(k, 1), x_upper(k, 1);
                x_lower = -1e102;
                x_upper = 1e102;
                dlib::find_min_bobyqa(armafit::neg_log_likelihood, x, 2 * k + 1, x_lower,
                                      x_upper, 0.2, 1e-8, 5000);
            }
            else if (k == 1)
            {
                double point = x(0);
                dlib::find_min_single_variable(armafit::neg_log_likelihood_1d, point, -1e102,
                                               1e102, 1e-8, 5000, 0.2);
                x(0) = point;
            }
        }
        catch (const std::exception& e)
        {
            r.threw = true;
            r.message = e.what();
        }
        std::vector<double> end;
        for (long i = 0; i < k; ++i)
            end.push_back(x(i));
        r.block = output_block_at(m, y, end);
        return r;
    }
}

#endif
