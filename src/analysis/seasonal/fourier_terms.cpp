#include "fourier_terms.h"

#include "analysis/seasonal/cr_sinpi.h"
#include "model/double_double.h"

#include <charconv>
#include <cmath>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            using namespace double_double;

            // Whether the k-th sine of the term is sin(pi t), zero at every integer t: R's
            // fourier leaves it out, and so do we, keeping the cosine (-1)^t.
            bool sine_vanishes(const fourier_term& term, int32_t k)
            {
                return 2.0 * k == term.period;
            }

            // Whether the k-th pair of terms[i] has the frequency of a pair of an earlier term,
            // k / P_i = j / P_e: the same wave twice (a week's seventh harmonic is a day's
            // first), which would make the design rank-deficient; R's fourier drops it too.
            // The products k P_e and j P_i are compared exactly, as double-double pairs.
            bool repeats_earlier(const std::vector<fourier_term>& terms, size_t i, int32_t k)
            {
                for (size_t e = 0; e < i; ++e)
                {
                    const double j = std::nearbyint(k * terms[e].period / terms[i].period);
                    if (!(j >= 1.0 && j <= terms[e].pairs))
                        continue;
                    double a_hi, a_lo, b_hi, b_lo;
                    two_prod(double(k), terms[e].period, a_hi, a_lo);
                    two_prod(j, terms[i].period, b_hi, b_lo);
                    if (a_hi == b_hi && a_lo == b_lo)
                        return true;
                }
                return false;
            }

            // n - m P exactly, as rh + rl; m P is exact as h + l (Dekker) and n - h is exact by
            // Sterbenz's lemma, since m is floor(n / P) or one off it.
            dd remainder_for(double n, double m, double P)
            {
                double h, l;
                two_prod(m, P, h, l);
                dd r;
                two_sum(n - h, -l, r.hi, r.lo);
                return r;
            }

            // The phase u = (n mod P) / P in [0, 1] of an integer n < 2^53, rounded once for an
            // integer P and within an ulp or so otherwise: nothing of n's size is lost.
            double phase(int64_t n, double P)
            {
                const double nd = double(n);
                if (nd < P)
                    return nd / P;
                if (P == std::floor(P))
                    return double(n % int64_t(P)) / P;
                double m = std::floor(nd / P);
                dd r = remainder_for(nd, m, P);
                if (r.hi < 0.0)
                    r = remainder_for(nd, m - 1.0, P);
                else if (r.hi >= P)
                    r = remainder_for(nd, m + 1.0, P);
                // u = q + (r - q P) / P, the correction's numerator exact up to rl's rounding.
                const double q = r.hi / P;
                double p_hi, p_lo;
                two_prod(q, P, p_hi, p_lo);
                return q + (((r.hi - p_hi) - p_lo) + r.lo) / P;
            }
        }

        std::string period_text(double period)
        {
            char text[32];
            const std::to_chars_result written = std::to_chars(text, text + sizeof text, period);
            return std::string(text, written.ptr);
        }

        std::string fourier_fault(const std::vector<fourier_term>& terms)
        {
            for (size_t i = 0; i < terms.size(); ++i)
            {
                const fourier_term& term = terms[i];
                const std::string name = "Fourier term " + std::to_string(i + 1);
                if (!std::isfinite(term.period) || !(term.period > 2.0))
                    return name + ": the period must be a finite number above 2";
                if (term.pairs < 1)
                    return name + ": the number of sine and cosine pairs must be at least 1";
                if (2.0 * term.pairs > term.period)
                    return name + ": " + std::to_string(term.pairs) +
                           " pairs need a period of at least " + std::to_string(2 * term.pairs) +
                           ", not " + period_text(term.period);
                for (size_t j = 0; j < i; ++j)
                    if (terms[j].period == term.period)
                        return name + ": period " + period_text(term.period) +
                               " is already Fourier term " + std::to_string(j + 1);
            }
            return std::string();
        }

        std::vector<std::string> fourier_names(const std::vector<fourier_term>& terms)
        {
            std::vector<std::string> names;
            for (size_t i = 0; i < terms.size(); ++i)
            {
                const fourier_term& term = terms[i];
                const std::string period = period_text(term.period);
                for (int32_t k = 1; k <= term.pairs; ++k)
                {
                    if (repeats_earlier(terms, i, k))
                        continue;
                    if (!sine_vanishes(term, k))
                        names.push_back("S" + std::to_string(k) + "-" + period);
                    names.push_back("C" + std::to_string(k) + "-" + period);
                }
            }
            return names;
        }

        regressors fourier_regressors(const std::vector<fourier_term>& terms, int64_t first,
                                      int64_t rows)
        {
            regressors x;
            x.rows = rows;
            x.names = fourier_names(terms);
            x.columns = int64_t(x.names.size());
            x.values.resize(size_t(x.columns * rows));
            double* column = x.values.data();
            for (size_t t = 0; t < terms.size(); ++t)
                for (int32_t k = 1; k <= terms[t].pairs; ++k)
                {
                    const fourier_term& term = terms[t];
                    if (repeats_earlier(terms, t, k))
                        continue;
                    const bool sine = !sine_vanishes(term, k);
                    double* cosines = sine ? column + rows : column;
                    for (int64_t i = 0; i < rows; ++i)
                    {
                        // 2u is exact, so each column is the correctly rounded value at 2u.
                        const double two_u = 2.0 * phase(k * (first + i), term.period);
                        if (sine)
                            column[i] = cr_sinpi(two_u);
                        cosines[i] = cr_cospi(two_u);
                    }
                    column = cosines + rows;
                }
            return x;
        }
    }
}
