#include "run_optimiser.h"

#include "../model/objectives.h"

#include <dlib/optimization.h>

#include <exception>

namespace armafit
{
    namespace
    {
        const double bound = 1e102;

        // dlib rejects starts outside the bounds with a fatal_error (and misses a NaN past
        // the first slot), so we never hand it one.
        bool starts_inside_bounds(const column_vector& x)
        {
            for (long i = 0; i < x.size(); ++i)
                if (!(x(i) >= -bound && x(i) <= bound))
                    return false;
            return true;
        }
    }

    void run_optimiser(column_vector& x)
    {
        const long k = x.size();
        if (k == 0 || !starts_inside_bounds(x))
            return;
        if (k >= 2)
        {
            dlib::matrix<double> x_lower(k, 1), x_upper(k, 1);
            x_lower = -bound;
            x_upper = bound;
            try
            {
                dlib::find_min_bobyqa(neg_log_likelihood, x, 2 * k + 1, x_lower, x_upper, 0.2,
                                      1e-8, 5000);
            }
            catch (const std::exception&)
            {
                // A failed search still leaves its last trial point in x; that is reported.
            }
        }
        else
        {
            double point = x(0);
            try
            {
                dlib::find_min_single_variable(neg_log_likelihood_1d, point, -bound, bound, 1e-8,
                                               5000, 0.2);
                x(0) = point;
            }
            catch (const std::exception&)
            {
                // dlib sets its result only on success, so x keeps the starting value.
            }
        }
    }
}
