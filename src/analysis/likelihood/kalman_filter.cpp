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

            // a <- T a.
            void predict_state(const arma_state_space& s, std::vector<double>& a)
            {
                const int64_t r = s.r;
                const double a0 = a[0];
                for (int64_t i = 0; i + 1 < r; ++i)
                    a[i] = s.ar[i] * a0 + a[i + 1];
                a[r - 1] = s.ar[r - 1] * a0;
            }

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

            // P0 (r x r) in the padded layout, a zero row and column after it.
            std::vector<double> padded(const std::vector<double>& P0, int64_t r)
            {
                const int64_t width = r + 1;
                std::vector<double> P(static_cast<size_t>(width * width), 0.0);
                for (int64_t i = 0; i < r; ++i)
                    for (int64_t j = 0; j < r; ++j)
                        P[i * width + j] = P0[static_cast<size_t>(i * r + j)];
                return P;
            }

            // The r x r covariance held in the padded P.
            std::vector<double> unpadded(const std::vector<double>& P, int64_t r)
            {
                const int64_t width = r + 1;
                std::vector<double> out(static_cast<size_t>(r * r), 0.0);
                for (int64_t i = 0; i < r; ++i)
                    for (int64_t j = 0; j < r; ++j)
                        out[static_cast<size_t>(i * r + j)] = P[i * width + j];
                return out;
            }

            // F_t into the running product, which is logged into sum_log_f once it passes
            // product_limit.
            void take_variance(double F, double& product, double& sum_log_f)
            {
                product *= F;
                if (product > product_limit)
                {
                    sum_log_f += cr_log(product);
                    product = 1.0;
                }
            }

            // P = R R' in the padded layout.
            void set_steady(const arma_state_space& s, std::vector<double>& P)
            {
                const int64_t r = s.r, w = r + 1;
                for (int64_t i = 0; i < r; ++i)
                    for (int64_t j = 0; j < r; ++j)
                        P[i * w + j] = s.ma[i] * s.ma[j];
            }
        }

        filter_output kalman_filter(const arma_state_space& s, const std::vector<double>& P0,
                                    const double* w, int64_t n, const trend_terms& terms,
                                    double* innovations, double* variances)
        {
            const int64_t r = s.r, width = r + 1;
            filter_output out;
            std::vector<double> a(static_cast<size_t>(r), 0.0);
            std::vector<double> P = padded(P0, r);
            std::vector<double> next(P.size(), 0.0);
            bool steady = false;
            double product = 1.0;
            for (int64_t t = 0; t < n; ++t)
            {
                // Formed here rather than in an array of its own: the filter runs once per
                // evaluation of a search.
                const double time = static_cast<double>(t + terms.M);
                const double x = w[t] - time * terms.delta - time * terms.gamma * time - terms.mu;
                const bool gap = std::isnan(x);
                if (gap && steady)
                {
                    // The covariance has been R R' all along; from here it moves again.
                    set_steady(s, P);
                    steady = false;
                }
                if (gap)
                {
                    if (innovations)
                        innovations[t] = x;
                    if (variances)
                        variances[t] = x;
                    predict_state(s, a);
                    predict_covariance(s, P, next);
                    continue;
                }
                const double F = steady ? 1.0 : P[0];
                const double v = x - a[0];
                out.sum_of_squares += v * v / F;
                ++out.observed;
                if (innovations)
                    innovations[t] = v;
                if (variances)
                    variances[t] = F;
                // The gain is P's first column over F (R itself once steady).
                for (int64_t i = 0; i < r; ++i)
                    a[i] += (steady ? s.ma[i] : P[i * width] / F) * v;
                predict_state(s, a);
                if (steady)
                    continue;
                take_variance(F, product, out.sum_log_f);
                update_and_predict(s, P, next, F);
                steady = is_steady(s, P);
            }
            out.sum_log_f += cr_log(product);
            if (steady)
                set_steady(s, P);
            out.state = std::move(a);
            out.covariance = unpadded(P, r);
            return out;
        }

        column_filter_output kalman_filter_columns(const arma_state_space& s,
                                                   const std::vector<double>& P0,
                                                   const double* x, int64_t n, int64_t k,
                                                   double* innovations, double* variances)
        {
            // kalman_filter's steps with one covariance recursion and k states; the single
            // filter keeps its own loop, whose scalar state the compiler holds in registers.
            const int64_t r = s.r, width = r + 1;
            column_filter_output out;
            out.sum_of_squares.assign(static_cast<size_t>(k), 0.0);
            std::vector<double> a(static_cast<size_t>(r * k), 0.0);
            std::vector<double> P = padded(P0, r);
            std::vector<double> next(P.size(), 0.0), a0(static_cast<size_t>(k)),
                v(static_cast<size_t>(k));
            double* const S = out.sum_of_squares.data();
            bool steady = false;
            double product = 1.0;
            for (int64_t t = 0; t < n; ++t)
            {
                const double* xt = x + t * k;
                const bool gap = std::isnan(xt[0]);
                if (gap && steady)
                {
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
                    predict_states(s, a.data(), a0.data(), k);
                    predict_covariance(s, P, next);
                    continue;
                }
                const double F = steady ? 1.0 : P[0];
                for (int64_t j = 0; j < k; ++j)
                {
                    v[j] = xt[j] - a[j];
                    S[j] += v[j] * v[j] / F;
                }
                ++out.observed;
                // Written after the row is read, so innovations may be x itself.
                if (innovations)
                    for (int64_t j = 0; j < k; ++j)
                        innovations[t * k + j] = v[j];
                if (variances)
                    variances[t] = F;
                // One gain for all the series: P's first column over F (R once steady).
                for (int64_t i = 0; i < r; ++i)
                {
                    const double g = steady ? s.ma[i] : P[i * width] / F;
                    for (int64_t j = 0; j < k; ++j)
                        a[i * k + j] += g * v[j];
                }
                predict_states(s, a.data(), a0.data(), k);
                if (steady)
                    continue;
                take_variance(F, product, out.sum_log_f);
                update_and_predict(s, P, next, F);
                steady = is_steady(s, P);
            }
            out.sum_log_f += cr_log(product);
            if (steady)
                set_steady(s, P);
            out.state = std::move(a);
            out.covariance = unpadded(P, r);
            return out;
        }
    }
}
