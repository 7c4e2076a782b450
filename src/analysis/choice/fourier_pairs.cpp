/*
 * Searches greedily for the number of sine and cosine pairs each period gets. Every set of counts
 * passes through one helper that builds its terms, scores them and logs the outcome, so the search
 * compares the same values it records. Each round works from the set the previous round accepted.
 */
#include "fourier_pairs.h"

#include <cmath>
#include <limits>

namespace armafit
{
    namespace analysis
    {
        int32_t fourier_pairs_limit(double P)
        {
            const double half = std::floor(P / 2.0);
            // P = 7 gives half 3 and 6 != 7, so 3 stands; P = 12 gives half 6 and 12 == 12, so 5.
            const double limit = half * 2.0 == P ? half - 1.0 : half;
            // Compared as doubles before the cast, so a huge P cannot overflow int32_t.
            if (limit >= max_fourier_pairs)
                return max_fourier_pairs;
            return limit < 1.0 ? 1 : static_cast<int32_t>(limit);
        }

        namespace
        {
            std::vector<fourier_term> terms_of(const std::vector<double>& periods,
                                               const std::vector<int32_t>& pairs)
            {
                std::vector<fourier_term> terms(periods.size());
                for (size_t i = 0; i < periods.size(); ++i)
                    terms[i] = {periods[i], pairs[i]};
                return terms;
            }

            double scored(const std::vector<double>& periods, const std::vector<int32_t>& pairs,
                          const std::function<double(const std::vector<fourier_term>&)>& score,
                          fourier_choice& out)
            {
                const double c = score(terms_of(periods, pairs));
                // A failed fit must never be chosen: NaN compares false with everything.
                const double kept = std::isnan(c) ? std::numeric_limits<double>::infinity() : c;
                out.trials.push_back({pairs, kept});
                return kept;
            }
        }

        fourier_choice choose_fourier_pairs(
            const std::vector<double>& periods,
            const std::function<double(const std::vector<fourier_term>&)>& score)
        {
            fourier_choice out;
            std::vector<int32_t> best(periods.size(), 1);
            double best_criterion = scored(periods, best, score, out);
            for (;;)
            {
                std::vector<int32_t> round_best;
                double round_criterion = best_criterion;
                for (size_t i = 0; i < periods.size(); ++i)
                {
                    if (best[i] >= fourier_pairs_limit(periods[i]))
                        continue;
                    // Copied from best, not round_best, so each trial differs from the accepted
                    // set by one pair.
                    std::vector<int32_t> trial = best;
                    ++trial[i];
                    const double c = scored(periods, trial, score, out);
                    // Strictly lower: a tie keeps the earlier set, and an infinite criterion never
                    // wins.
                    if (c < round_criterion)
                    {
                        round_criterion = c;
                        round_best = trial;
                    }
                }
                // Empty means no trial improved or every period was at its limit; otherwise one
                // count grows, so the rounds must end.
                if (round_best.empty())
                    break;
                best = round_best;
                best_criterion = round_criterion;
            }
            out.chosen = terms_of(periods, best);
            out.criterion = best_criterion;
            return out;
        }
    }
}
