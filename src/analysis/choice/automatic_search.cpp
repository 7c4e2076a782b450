#include "automatic_search.h"

#include "hannan_rissanen.h"

#include "analysis/differencing.h"
#include "analysis/scaling.h"

#include <algorithm>

namespace armafit
{
    namespace analysis
    {
        const char* search_kind_name(search_kind kind)
        {
            return kind == search_kind::fast ? "fast" : "exhaustive";
        }

        automatic_choice choose_differencing(const double* y, int64_t n, int32_t max_diff,
                                             int64_t first)
        {
            automatic_choice c;
            c.max_diff = max_diff;
            std::vector<double> w(y, y + n);
            for (int32_t d = 0;; ++d)
            {
                const int64_t m = static_cast<int64_t>(w.size());
                if (m < 3)
                    return c;
                // Tested at the fit's scale, where its squares neither over- nor underflow;
                // the statistic is a ratio, so an ordinary series gives the same bits.
                const std::vector<double> scaled = exactly_scaled(w.data(), m);
                c.kpss.push_back(kpss(scaled.data(), m));
                c.diff = d;
                if (c.kpss.back().stationary || d == max_diff)
                    return c;
                // From y each time (the same bits), so that an overflow is named as the
                // difference it is.
                w = difference(y, n, d + 1, first);
            }
        }

        std::vector<model_spec> constant_choices(int32_t d)
        {
            std::vector<model_spec> sets(1);
            // After one difference a mean is a drift in y; after two it would be a quadratic
            // trend.
            if (d < 2)
            {
                model_spec with;
                with.mean = true;
                sets.push_back(with);
            }
            return sets;
        }

        order_limits limits_for_length(const order_limits& wanted, bool with_constant, int64_t n)
        {
            order_limits l = wanted;
            l.max_total = std::min(l.max_total, l.max_p + l.max_q);
            // Beyond it the screen's long autoregression is no longer than the candidate it
            // approximates, and the candidates, their parameters and the work grow as its
            // cube: an order of hundreds would not finish.
            if (n >= 1 && l.max_total > long_autoregression_order(n))
            {
                l.max_total = static_cast<int32_t>(long_autoregression_order(n));
                l.max_p = std::min(l.max_p, l.max_total);
                l.max_q = std::min(l.max_q, l.max_total);
            }
            auto fits = [&]() {
                const int64_t parameters = int64_t{l.max_total} + (with_constant ? 1 : 0) + 1;
                return parameters < n - l.max_p;
            };
            while (!fits() && l.max_total > 0)
            {
                --l.max_total;
                l.max_p = std::min(l.max_p, l.max_total);
                l.max_q = std::min(l.max_q, l.max_total);
            }
            return l;
        }
    }
}
