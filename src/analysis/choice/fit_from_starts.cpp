#include "fit_from_starts.h"

#include "analysis/cancellation.h"
#include "analysis/roots.h"

#include <cmath>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // Two objectives this close (relative) are one optimum reached twice: well
            // above the polish's rounding of 1e-12, far below any difference a criterion sees.
            const double agreement = 1e-10;

            // Whether a fit has left the region where its process is stationary and
            // invertible: polishing it would only follow the objective further out, which
            // is where a search runs to its limit of evaluations.
            bool outside_unit_circle(const root_check& r)
            {
                return r.ar_modulus < 1.0 || r.ma_modulus < 1.0;
            }

            // The fit of m from one start under choice, with its admissibility. Under
            // admissible_first_unpruned, a first call that ends admissible within agreement
            // of kept (the best fit so far, admissible, or null) has found that optimum
            // again: it stays unpolished and same says so, as its polish would change
            // nothing ranked.
            fit_result fit_one_start(const model_spec& m, const double* y, int64_t n,
                                     const std::vector<double>& start, bool polish,
                                     start_choice choice, const fit_result* kept,
                                     bool& is_admissible, bool& same)
            {
                same = false;
                if (choice == start_choice::lowest_objective)
                {
                    is_admissible = false;
                    return fit_model(m, y, n, start, polish);
                }
                fit_result f = fit_model_once(m, y, n, start);
                const root_check first = check_roots(m, f.params);
                same = choice == start_choice::admissible_first_unpruned && kept &&
                       admissible(first) &&
                       std::fabs(f.value - kept->value) <= agreement * std::fabs(kept->value);
                if (polish && !same && !outside_unit_circle(first))
                    f = polish_fit(m, y, n, f);
                is_admissible = admissible(check_roots(m, f.params));
                return f;
            }
        }

        fit_result fit_from_starts(const model_spec& m, const double* y, int64_t n,
                                   const std::vector<labelled_start>& given, bool polish,
                                   start_choice choice, const later_starts& later)
        {
            std::vector<labelled_start> starts = given;
            bool asked = false;
            fit_result best;
            bool best_admissible = false;
            int ran = 0;
            int outside = 0;   // fits that left the unit circle
            bool agreed = false; // two admissible fits at one objective
            for (size_t i = 0;; ++i)
            {
                // Two fits that left the circle say the optimum lies outside it; two
                // admissible ones that agree say it was found. Either way, a further
                // start would cost a search and change nothing that is ranked.
                if (choice != start_choice::lowest_objective && (outside >= 2 || agreed))
                    break;
                if (i == starts.size())
                {
                    if (!later || asked)
                        break;
                    asked = true;
                    const std::vector<labelled_start> more = later();
                    starts.insert(starts.end(), more.begin(), more.end());
                    if (i == starts.size())
                        break;
                }
                bool repeated = false;
                for (size_t j = 0; j < i && !repeated; ++j)
                    repeated = starts[j].values == starts[i].values;
                if (repeated)
                    continue;
                // A regression estimate outside the admissible region starts a search that
                // as a rule follows the objective outside, to its evaluation limit, where
                // nothing can beat the admissible fit already kept.
                if (choice == start_choice::admissible_first && ran > 0 && best_admissible &&
                    starts[i].kind == start_kind::hannan_rissanen &&
                    !admissible(check_roots(m, starts[i].values)))
                    continue;
                // Each further start is a fit of its own; the caller checks before the first.
                if (ran > 0)
                    check_cancel();
                bool is_admissible = false, same = false;
                fit_result f = fit_one_start(m, y, n, starts[i].values, polish, choice,
                                             ran > 0 && best_admissible ? &best : nullptr,
                                             is_admissible, same);
                f.start = reported_start(m, starts[i].kind);
                const bool better =
                    ran == 0 || (!same && beats(f.value, is_admissible, best.value, best_admissible));
                agreed = agreed || same ||
                         (ran > 0 && is_admissible && best_admissible &&
                          std::fabs(f.value - best.value) <= agreement * std::fabs(best.value));
                if (!is_admissible && outside_unit_circle(check_roots(m, f.params)))
                    ++outside;
                ++ran;
                if (better)
                {
                    best = f;
                    best_admissible = is_admissible;
                }
            }
            best.starts = ran;
            return best;
        }

        bool beats(double value, bool is_admissible, double best_value, bool best_admissible)
        {
            if (is_admissible != best_admissible)
                return is_admissible;
            return value < best_value || (std::isnan(best_value) && !std::isnan(value));
        }

        std::vector<double> nested_start(const model_spec& smaller, const std::vector<double>& params,
                                         const model_spec& m)
        {
            std::vector<double> start = params;
            const size_t slot = static_cast<size_t>(smaller.p < m.p ? m.p - 1 : m.p + m.q - 1);
            start.insert(start.begin() + static_cast<std::ptrdiff_t>(slot), 0.0);
            return start;
        }
    }
}
