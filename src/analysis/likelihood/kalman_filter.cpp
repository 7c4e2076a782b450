#include "kalman_filter.h"

#include "model/cr_log.h"

#include <cmath>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // The predicted covariance is within this of R R' when the filter turns steady:
            // the gain and F_t it then uses are off by as much, a relative change of about
            // 1e-13 in each term of the likelihood.
            const double steady_tolerance = 1e-13;

            // The product of the F_t (each at least 1, the new shock's own variance) is
            // logged once it passes this, so that one logarithm serves many steps.
            const double product_limit = 0x1p500;

            // a <- T a for each of k states held side by side, a[i * k + j] the i-th element
            // of series j, so the loop over series is the inner one; a0 receives row 0.
            void predict_states(const arma_state_space& s, double* a, double* a0, int64_t k)
            {
                const int64_t r = s.r;
                for (int64_t j = 0; j < k; ++j)
                    a0[j] = a[j];
                for (int64_t i = 0; i + 1 < r; ++i)
                    for (int64_t j = 0; j < k; ++j)
                        a[i * k + j] = s.ar[i] * a0[j] + a[(i + 1) * k + j];
                for (int64_t j = 0; j < k; ++j)
                    a[(r - 1) * k + j] = s.ar[r - 1] * a0[j];
            }

            // P <- T P T' + R R' with P held in an (r + 1) x (r + 1) array whose last row and
            // column stay zero, so that P_(i+1, j+1) needs no test at the edge.
            void predict_covariance(const arma_state_space& s, std::vector<double>& P,
                                    std::vector<double>& next)
            {
                const int64_t r = s.r, w = r + 1;
                const std::vector<double>& a = s.ar;
                for (int64_t i = 0; i < r; ++i)
                    for (int64_t j = i; j < r; ++j)
                    {
                        const double v = a[i] * a[j] * P[0] + a[i] * P[j + 1] + a[j] * P[i + 1] +
                                         P[(i + 1) * w + j + 1] + s.ma[i] * s.ma[j];
                        next[i * w + j] = v;
                        next[j * w + i] = v;
                    }
                P.swap(next);
            }

            // The update by an observation and the prediction in one: after the update the
            // first row and column of P are zero, so T P T' + R R' keeps only
            // P_(i+1, j+1) - P_(i+1, 0) P_(0, j+1) / F + R_i R_j.
            void update_and_predict(const arma_state_space& s, std::vector<double>& P,
                                    std::vector<double>& next, double F)
            {
                const int64_t r = s.r, w = r + 1;
                for (int64_t i = 0; i < r; ++i)
                {
                    const double g = P[i + 1] / F;
                    for (int64_t j = i; j < r; ++j)
                    {
                        const double v = P[(i + 1) * w + j + 1] - g * P[j + 1] + s.ma[i] * s.ma[j];
                        next[i * w + j] = v;
                        next[j * w + i] = v;
                    }
                }
                P.swap(next);
            }

            // Whether P is R R' to within steady_tolerance, element by element.
            bool is_steady(const arma_state_space& s, const std::vector<double>& P)
            {
                const int64_t r = s.r, w = r + 1;
                if (!(std::fabs(P[0] - 1.0) <= steady_tolerance))
                    return false;
                for (int64_t i = 0; i < r; ++i)
                    for (int64_t j = i; j < r; ++j)
                        if (!(std::fabs(P[i * w + j] - s.ma[i] * s.ma[j]) <= steady_tolerance))
                            return false;
                return true;
            }

            // P = R R' in the padded layout.
            void set_steady(const arma_state_space& s, std::vector<double>& P)
            {
                const int64_t r = s.r, w = r + 1;
                for (int64_t i = 0; i < r; ++i)
                    for (int64_t j = 0; j < r; ++j)
                        P[i * w + j] = s.ma[i] * s.ma[j];
            }

            // What a run of the filter leaves besides the states and the sums of squares.
            struct filter_run
            {
                int64_t observed = 0;
                double sum_log_f = 0.0;
                std::vector<double> covariance; // P_(n|n-1), row-major r x r
            };

            // One series less its trend terms, formed as each value is reached rather than in
            // an array of its own: the filter runs once per evaluation of a search.
            struct trended_series
            {
                static constexpr int64_t k = 1;
                const double* w;
                trend_terms terms;

                const double* row(int64_t t, double* buffer) const
                {
                    const double time = static_cast<double>(t + terms.M);
                    buffer[0] = w[t] - time * terms.delta - time * terms.gamma * time - terms.mu;
                    return buffer;
                }
            };

            // k series side by side, x[t * k + j] series j at time t.
            struct interleaved_series
            {
                int64_t k;
                const double* x;

                const double* row(int64_t t, double*) const { return x + t * k; }
            };

            // The filter of the k series of x, which share their gaps (series 0 tells them):
            // P_t, F_t and the gains are computed once and each step's gain is applied to
            // every series, so each sees the operations of its own filter in the same order.
            // The states lie side by side in a (r k values, zero on entry); series j's
            // v_t^2 / F_t are summed into sums[j].
            template <class series>
            filter_run run_filter(const arma_state_space& s, const std::vector<double>& P0,
                                  const series& x, int64_t n, double* a, double* sums,
                                  double* innovations, double* variances)
            {
                const int64_t r = s.r, width = r + 1, k = x.k;
                filter_run out;
                std::vector<double> P(static_cast<size_t>(width * width), 0.0);
                for (int64_t i = 0; i < r; ++i)
                    for (int64_t j = 0; j < r; ++j)
                        P[i * width + j] = P0[static_cast<size_t>(i * r + j)];
                std::vector<double> next(P.size(), 0.0);
                std::vector<double> work(static_cast<size_t>(3 * k));
                double* const a0 = work.data();
                double* const v = a0 + k;
                double* const buffer = v + k;
                bool steady = false;
                double product = 1.0;
                for (int64_t t = 0; t < n; ++t)
                {
                    const double* xt = x.row(t, buffer);
                    const bool gap = std::isnan(xt[0]);
                    if (gap && steady)
                    {
                        // The covariance has been R R' all along; from here it moves again.
                        set_steady(s, P);
                        steady = false;
                    }
                    if (gap)
                    {
                        if (innovations)
                            for (int64_t j = 0; j < k; ++j)
                                innovations[t * k + j] = xt[j];
                        if (variances)
                            variances[t] = xt[0];
                        predict_states(s, a, a0, k);
                        predict_covariance(s, P, next);
                        continue;
                    }
                    const double F = steady ? 1.0 : P[0];
                    for (int64_t j = 0; j < k; ++j)
                    {
                        v[j] = xt[j] - a[j];
                        sums[j] += v[j] * v[j] / F;
                    }
                    ++out.observed;
                    if (innovations)
                        for (int64_t j = 0; j < k; ++j)
                            innovations[t * k + j] = v[j];
                    if (variances)
                        variances[t] = F;
                    // The gain is P's first column over F (R itself once steady).
                    for (int64_t i = 0; i < r; ++i)
                    {
                        const double g = steady ? s.ma[i] : P[i * width] / F;
                        for (int64_t j = 0; j < k; ++j)
                            a[i * k + j] += g * v[j];
                    }
                    predict_states(s, a, a0, k);
                    if (steady)
                        continue;
                    product *= F;
                    if (product > product_limit)
                    {
                        out.sum_log_f += cr_log(product);
                        product = 1.0;
                    }
                    update_and_predict(s, P, next, F);
                    steady = is_steady(s, P);
                }
                out.sum_log_f += cr_log(product);
                if (steady)
                    set_steady(s, P);
                out.covariance.assign(static_cast<size_t>(r * r), 0.0);
                for (int64_t i = 0; i < r; ++i)
                    for (int64_t j = 0; j < r; ++j)
                        out.covariance[static_cast<size_t>(i * r + j)] = P[i * width + j];
                return out;
            }
        }

        filter_output kalman_filter(const arma_state_space& s, const std::vector<double>& P0,
                                    const double* w, int64_t n, const trend_terms& terms,
                                    double* innovations, double* variances)
        {
            filter_output out;
            out.state.assign(static_cast<size_t>(s.r), 0.0);
            filter_run f = run_filter(s, P0, trended_series{w, terms}, n, out.state.data(),
                                      &out.sum_of_squares, innovations, variances);
            out.observed = f.observed;
            out.sum_log_f = f.sum_log_f;
            out.covariance = std::move(f.covariance);
            return out;
        }

        column_filter_output kalman_filter_columns(const arma_state_space& s,
                                                   const std::vector<double>& P0,
                                                   const double* x, int64_t n, int64_t k,
                                                   double* innovations, double* variances)
        {
            column_filter_output out;
            out.state.assign(static_cast<size_t>(s.r * k), 0.0);
            out.sum_of_squares.assign(static_cast<size_t>(k), 0.0);
            filter_run f = run_filter(s, P0, interleaved_series{k, x}, n, out.state.data(),
                                      out.sum_of_squares.data(), innovations, variances);
            out.observed = f.observed;
            out.sum_log_f = f.sum_log_f;
            out.covariance = std::move(f.covariance);
            return out;
        }
    }
}
