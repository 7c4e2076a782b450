/*
 * Fits a model through min_wrapper and scores the result. Each fit returns its parameters in the
 * layout of the start vector, so polishing can search again from the best point so far. The two
 * criteria need only the stored model and value, not the data.
 */
#include "fit_model.h"

#include "armafit.h"
#include "model/cr_log.h"

#include <new>

namespace armafit_cli
{
    namespace
    {
        // One call of min_wrapper, exactly as a host makes it.
        fit_result fit_once(const model_spec& m, const std::vector<double>& y,
                            const std::vector<double>& start)
        {
            const size_t k = start.size();
            std::vector<double> params(start);
            // Two more slots take what min_wrapper writes behind the parameters: with k = 3, sigma
            // comes back in params[3] and the value in params[4].
            params.resize(k + 2);
            const double status =
                min_wrapper(m.p, m.q, 0, y.data(), static_cast<int32_t>(y.size()),
                            params.data(), m.mean, m.drift, m.quadratic);
            if (status != 1.0)
                throw std::bad_alloc();
            fit_result f;
            f.model = m;
            f.sigma = params[k];
            f.value = params[k + 1];
            params.resize(k);
            f.params = params;
            return f;
        }
    }

    std::vector<double> default_start(const model_spec& m, const std::vector<double>& y)
    {
        std::vector<double> start(static_cast<size_t>(free_parameters(m)), 0.0);
        if (m.mean)
        {
            double sum = 0.0;
            for (double v : y)
                sum = sum + v;
            // The mean slot follows the AR and MA slots: index 3 for p = 2, q = 1.
            start[static_cast<size_t>(m.p) + static_cast<size_t>(m.q)] =
                sum / static_cast<double>(y.size());
        }
        return start;
    }

    fit_result fit_model(const model_spec& m, const std::vector<double>& y,
                         const std::vector<double>& start, bool polish)
    {
        fit_result best = fit_once(m, y, start);
        if (!polish)
            return best;
        // A local search can stop early from a poor start; a fresh search from its own
        // result gets a new trust region and often goes on downhill.
        for (int refit = 1; refit <= max_refits; ++refit)
        {
            fit_result next = fit_once(m, y, best.params);
            // Set before the comparison, so a refit without gain counts too: a gain at 1 and none
            // at 2 keeps the first refit's values with refits 2.
            best.refits = refit;
            // Written as a negation so that a NaN value also ends the loop and leaves best as it
            // was.
            if (!(next.value < best.value))
                break;
            next.refits = refit;
            best = next;
        }
        return best;
    }

    double aic(const fit_result& f)
    {
        const double parameters = static_cast<double>(free_parameters(f.model) + 1);
        // With k = 2 and value 100 this is 200 + 6 = 206.
        return 2.0 * f.value + 2.0 * parameters;
    }

    double bic(const fit_result& f, int64_t n)
    {
        const double parameters = static_cast<double>(free_parameters(f.model) + 1);
        return 2.0 * f.value + parameters * armafit::cr_log(static_cast<double>(n));
    }
}
