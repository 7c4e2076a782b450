#include "kalman_filter.h"

#include "filter_covariance.h"
#include "model/cr_log.h"

#include <cmath>
#include <type_traits>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            using namespace filter_detail;

            // The product of the F_t (each at least 1, the new shock's own variance) is
            // logged once it passes this, so that one logarithm serves many steps.
            const double product_limit = 0x1p500;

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

            // a <- T (a + g v), the update by v with gain g and the prediction in one.
            template <int R, class State, class Gain>
            void update_and_predict_state(const covariance<R>& c, State& a, const Gain& g,
                                          double v)
            {
                const int64_t r = c.r();
                const double a0 = a[0] + g[0] * v;
                for (int64_t i = 0; i + 1 < r; ++i)
                    a[i] = c.ar[i] * a0 + (a[i + 1] + g[i + 1] * v);
                a[r - 1] = c.ar[r - 1] * a0;
            }

            // a <- T a.
            template <int R, class State>
            void predict_state(const covariance<R>& c, State& a)
            {
                const int64_t r = c.r();
                const double a0 = a[0];
                for (int64_t i = 0; i + 1 < r; ++i)
                    a[i] = c.ar[i] * a0 + a[i + 1];
                a[r - 1] = c.ar[r - 1] * a0;
            }

            // a <- a + g v for each of k states held side by side, a[i * k + j] the i-th
            // element of series j; row 0 of the result goes to a0 alone, as predict_states
            // wants it.
            template <int R>
            void update_states(const covariance<R>& c, double* a, double* a0, int64_t k,
                               const typename covariance<R>::row& g, const double* v)
            {
                const double g0 = g[0];
                for (int64_t j = 0; j < k; ++j)
                    a0[j] = a[j] + g0 * v[j];
                for (int64_t i = 1; i < c.r(); ++i)
                {
                    const double gi = g[i];
                    for (int64_t j = 0; j < k; ++j)
                        a[i * k + j] += gi * v[j];
                }
            }

            // a <- T a for each of k states side by side, a0 holding row 0 of a, so the loop
            // over series is the inner one.
            template <int R>
            void predict_states(const covariance<R>& c, double* a, const double* a0, int64_t k)
            {
                // Each factor read once into a local, which the stores into a cannot alias.
                const int64_t r = c.r();
                for (int64_t i = 0; i + 1 < r; ++i)
                {
                    const double ai = c.ar[i];
                    for (int64_t j = 0; j < k; ++j)
                        a[i * k + j] = ai * a0[j] + a[(i + 1) * k + j];
                }
                const double last = c.ar[r - 1];
                for (int64_t j = 0; j < k; ++j)
                    a[(r - 1) * k + j] = last * a0[j];
            }

            // kalman_filter at r = R states (R = 0: r of s at run time).
            template <int R>
            filter_output filter_at(const arma_state_space& s, const std::vector<double>& P0,
                                    const double* w, int64_t n, const trend_terms& terms,
                                    double* innovations, double* variances)
            {
                covariance<R> c = covariance_of<R>(s, P0);
                using row = typename covariance<R>::row;
                row a = zeros<row>(c.width()), k = zeros<row>(c.width());
                filter_output out;
                bool steady = false;
                double product = 1.0;
                for (int64_t t = 0; t < n; ++t)
                {
                    // Formed here rather than in an array of its own: the filter runs once
                    // per evaluation of a search.
                    const double time = static_cast<double>(t + terms.M);
                    const double x =
                        w[t] - time * terms.delta - time * terms.gamma * time - terms.mu;
                    if (std::isnan(x))
                    {
                        // A steady covariance has been R R' all along; from here it moves.
                        if (steady)
                            set_steady(c);
                        steady = false;
                        if (innovations)
                            innovations[t] = x;
                        if (variances)
                            variances[t] = x;
                        predict_state(c, a);
                        predict_covariance(c);
                        continue;
                    }
                    const double F = steady ? 1.0 : c.P[0];
                    const double v = x - a[0];
                    out.sum_of_squares += v * v / F;
                    ++out.observed;
                    if (innovations)
                        innovations[t] = v;
                    if (variances)
                        variances[t] = F;
                    if (steady)
                    {
                        // The gain is R itself once steady.
                        update_and_predict_state(c, a, c.ma, v);
                        continue;
                    }
                    gains(c, F, k);
                    update_and_predict_state(c, a, k, v);
                    take_variance(F, product, out.sum_log_f);
                    steady = update_and_predict(c, k);
                }
                out.sum_log_f += cr_log(product);
                if (steady)
                    set_steady(c);
                out.state.assign(a.begin(), a.begin() + c.r());
                out.covariance = unpadded(c);
                return out;
            }

            // kalman_filter_columns at r = R states (R = 0: r of s at run time).
            template <int R>
            column_filter_output columns_at(const arma_state_space& s,
                                            const std::vector<double>& P0, const double* x,
                                            int64_t n, int64_t k, double* innovations,
                                            double* variances)
            {
                covariance<R> c = covariance_of<R>(s, P0);
                using row = typename covariance<R>::row;
                row g = zeros<row>(c.width());
                column_filter_output out;
                out.sum_of_squares.assign(static_cast<size_t>(k), 0.0);
                std::vector<double> a(static_cast<size_t>(c.r() * k), 0.0),
                    a0(static_cast<size_t>(k)), v(static_cast<size_t>(k));
                double* const S = out.sum_of_squares.data();
                bool steady = false;
                double product = 1.0;
                for (int64_t t = 0; t < n; ++t)
                {
                    const double* xt = x + t * k;
                    if (std::isnan(xt[0]))
                    {
                        if (steady)
                            set_steady(c);
                        steady = false;
                        if (innovations)
                            for (int64_t j = 0; j < k; ++j)
                                innovations[t * k + j] = xt[j];
                        if (variances)
                            variances[t] = xt[0];
                        for (int64_t j = 0; j < k; ++j)
                            a0[j] = a[j];
                        predict_states(c, a.data(), a0.data(), k);
                        predict_covariance(c);
                        continue;
                    }
                    const double F = steady ? 1.0 : c.P[0];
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
                    // One gain for all the series (R itself once steady).
                    if (steady)
                    {
                        update_states(c, a.data(), a0.data(), k, c.ma, v.data());
                        predict_states(c, a.data(), a0.data(), k);
                        continue;
                    }
                    gains(c, F, g);
                    update_states(c, a.data(), a0.data(), k, g, v.data());
                    predict_states(c, a.data(), a0.data(), k);
                    take_variance(F, product, out.sum_log_f);
                    steady = update_and_predict(c, g);
                }
                out.sum_log_f += cr_log(product);
                if (steady)
                    set_steady(c);
                out.state = std::move(a);
                out.covariance = unpadded(c);
                return out;
            }

            // body(std::integral_constant<int, R>()) with R = r for the r of the orders a
            // search visits, 1 .. 6, and R = 0 (r read at run time) past them.
            template <class Body>
            auto at_fixed_r(int64_t r, Body body)
            {
                switch (r)
                {
                case 1: return body(std::integral_constant<int, 1>());
                case 2: return body(std::integral_constant<int, 2>());
                case 3: return body(std::integral_constant<int, 3>());
                case 4: return body(std::integral_constant<int, 4>());
                case 5: return body(std::integral_constant<int, 5>());
                case 6: return body(std::integral_constant<int, 6>());
                default: return body(std::integral_constant<int, 0>());
                }
            }
        }

        filter_output kalman_filter(const arma_state_space& s, const std::vector<double>& P0,
                                    const double* w, int64_t n, const trend_terms& terms,
                                    double* innovations, double* variances)
        {
            return at_fixed_r(s.r, [&](auto R) {
                return filter_at<decltype(R)::value>(s, P0, w, n, terms, innovations, variances);
            });
        }

        column_filter_output kalman_filter_columns(const arma_state_space& s,
                                                   const std::vector<double>& P0,
                                                   const double* x, int64_t n, int64_t k,
                                                   double* innovations, double* variances)
        {
            // kalman_filter's steps with one covariance recursion and k states; the single
            // filter keeps its own loop, whose scalar state the compiler holds in registers.
            return at_fixed_r(s.r, [&](auto R) {
                return columns_at<decltype(R)::value>(s, P0, x, n, k, innovations, variances);
            });
        }
    }
}
