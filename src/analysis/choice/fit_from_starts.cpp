#include "fit_from_starts.h"

#include "analysis/cancellation.h"

#include <cmath>

namespace armafit
{
    namespace analysis
    {
        fit_result fit_from_starts(const model_spec& m, const double* y, int64_t n,
                                   const std::vector<labelled_start>& starts, bool polish)
        {
            fit_result best;
            int ran = 0;
            for (size_t i = 0; i < starts.size(); ++i)
            {
                bool repeated = false;
                for (size_t j = 0; j < i && !repeated; ++j)
                    repeated = starts[j].values == starts[i].values;
                if (repeated)
                    continue;
                // Each start is a fit of its own: a candidate of a wave of one, fitted on
                // the calling thread outside run_each, is stopped here too.
                check_cancel();
                fit_result f = fit_model(m, y, n, starts[i].values, polish);
                f.start = starts[i].kind;
                const bool better = ran == 0 || f.value < best.value ||
                                    (std::isnan(best.value) && !std::isnan(f.value));
                ++ran;
                if (better)
                    best = f;
            }
            best.starts = ran;
            return best;
        }

        std::vector<double> nested_start(const fit_result& smaller, const model_spec& m)
        {
            std::vector<double> start = smaller.params;
            const size_t slot = static_cast<size_t>(smaller.model.p < m.p ? m.p - 1 : m.p + m.q - 1);
            start.insert(start.begin() + static_cast<std::ptrdiff_t>(slot), 0.0);
            return start;
        }
    }
}
