#include "fit_model.h"

#include "cancellation.h"
#include "newton_refine.h"

#include "armafit.h"

#include <new>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // One call of min_wrapper, exactly as a host makes it.
            fit_result fit_once(const model_spec& m, const double* y, int64_t n,
                                const std::vector<double>& start)
            {
                const size_t k = start.size();
                std::vector<double> params(start);
                params.resize(k + 2);
                const double status = min_wrapper(m.p, m.q, 0, y, static_cast<int32_t>(n),
                                                  params.data(), m.mean, m.drift, m.quadratic);
                if (status != 1.0)
                    throw std::bad_alloc();
                fit_result f;
                f.model = m;
                f.sigma = params[k];
                f.value = params[k + 1];
                params.resize(k);
                f.params = params;
                f.searched = start_is_searched(start);
                f.start_values = start;
                return f;
            }
        }

        const char* start_kind_name(start_kind kind)
        {
            switch (kind)
            {
            case start_kind::given:
                return "given";
            case start_kind::hannan_rissanen:
                return "hannan_rissanen";
            case start_kind::nested:
                return "nested";
            case start_kind::least_squares:
                return "least_squares";
            case start_kind::conditional:
                return "conditional";
            default:
                return "default";
            }
        }

        start_kind reported_start(const model_spec& m, start_kind kind)
        {
            return free_parameters(m) == 0 ? start_kind::default_start : kind;
        }

        bool start_is_searched(const std::vector<double>& start)
        {
            // The library's own rule, which its driver applies before handing dlib a start.
            const double bound = 1e102;
            for (double v : start)
                if (!(v >= -bound && v <= bound))
                    return false;
            return !start.empty();
        }

        fit_result fit_model(const model_spec& m, const double* y, int64_t n,
                             const std::vector<double>& start, bool polish)
        {
            fit_result first = fit_once(m, y, n, start);
            return polish ? polish_fit(m, y, n, first) : first;
        }

        fit_result fit_model_once(const model_spec& m, const double* y, int64_t n,
                                  const std::vector<double>& start)
        {
            return fit_once(m, y, n, start);
        }

        fit_result polish_fit(const model_spec& m, const double* y, int64_t n, fit_result best)
        {
            if (!best.searched)
            {
                // min_wrapper only evaluated the start, and its refit would evaluate the same
                // start again to the same bits: the loop stops at its first refit, which
                // counts, without a second copy of the series beside the first.
                best.refits = 1;
                return best;
            }
            // A local search can stop early from a poor start; a fresh search from its own
            // result gets a new trust region and often goes on downhill.
            for (int refit = 1; refit <= max_refits; ++refit)
            {
                check_cancel();
                fit_result next = fit_once(m, y, n, best.params);
                best.refits = refit;
                if (!(next.value < best.value))
                    break;
                next.refits = refit;
                next.start_values = best.start_values;
                next.searched = best.searched;
                best = next;
            }
            if (!best.searched)
                return best;
            check_cancel();
            fit_result refined = best;
            refined.newton_steps = newton_refine(m, y, n, refined.params);
            if (refined.newton_steps == 0)
                return best;
            std::vector<double> e(static_cast<size_t>(residual_count(m.p, m.q, n)));
            const evaluation at =
                evaluate(m.p, m.q, y, n, model_coefficients(m, refined.params.data()), e.data());
            refined.sigma = at.sigma;
            refined.value = at.value;
            return refined;
        }
    }
}
