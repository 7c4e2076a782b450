#include "kalman_filter.h"

#include "model/cr_log.h"

#include <algorithm>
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

            // a <- T a.
            void predict_state(const arma_state_space& s, std::vector<double>& a)
            {
                const int64_t r = s.r;
                const double a0 = a[0];
                for (int64_t i = 0; i + 1 < r; ++i)
                    a[i] = s.ar[i] * a0 + a[i + 1];
                a[r - 1] = s.ar[r - 1] * a0;
            }

            // P <- T P T' + R R', both halves written from the upper one.
            void predict_covariance(const arma_state_space& s, std::vector<double>& P,
                                    std::vector<double>& next)
            {
                const int64_t r = s.r;
                const std::vector<double>& a = s.ar;
                const auto at = [&P, r](int64_t i, int64_t j) {
                    return i < r && j < r ? P[static_cast<size_t>(i * r + j)] : 0.0;
                };
                for (int64_t i = 0; i < r; ++i)
                    for (int64_t j = i; j < r; ++j)
                    {
                        const double v = a[i] * a[j] * P[0] + a[i] * at(0, j + 1) +
                                         a[j] * at(i + 1, 0) + at(i + 1, j + 1) +
                                         s.ma[i] * s.ma[j];
                        next[static_cast<size_t>(i * r + j)] = v;
                        next[static_cast<size_t>(j * r + i)] = v;
                    }
                P.swap(next);
            }

            // Whether P is R R' to within steady_tolerance, element by element.
            bool is_steady(const arma_state_space& s, const std::vector<double>& P)
            {
                const int64_t r = s.r;
                for (int64_t i = 0; i < r; ++i)
                    for (int64_t j = i; j < r; ++j)
                        if (!(std::fabs(P[static_cast<size_t>(i * r + j)] - s.ma[i] * s.ma[j]) <=
                              steady_tolerance))
                            return false;
                return true;
            }
        }

        filter_output kalman_filter(const arma_state_space& s, const std::vector<double>& P0,
                                    const double* x, int64_t n, double* innovations,
                                    double* variances)
        {
            const int64_t r = s.r;
            filter_output out;
            std::vector<double> a(static_cast<size_t>(r), 0.0);
            std::vector<double> P = P0;
            std::vector<double> next(P.size());
            std::vector<double> gain(static_cast<size_t>(r));
            bool steady = false;
            for (int64_t t = 0; t < n; ++t)
            {
                const bool gap = std::isnan(x[t]);
                if (gap && steady)
                {
                    // The covariance has been R R' all along; from here it moves again.
                    for (int64_t i = 0; i < r; ++i)
                        for (int64_t j = 0; j < r; ++j)
                            P[static_cast<size_t>(i * r + j)] = s.ma[i] * s.ma[j];
                    steady = false;
                }
                if (gap)
                {
                    if (innovations)
                        innovations[t] = x[t];
                    if (variances)
                        variances[t] = x[t];
                }
                else if (steady)
                {
                    const double v = x[t] - a[0];
                    out.sum_of_squares += v * v;
                    ++out.observed;
                    if (innovations)
                        innovations[t] = v;
                    if (variances)
                        variances[t] = 1.0;
                    for (int64_t i = 0; i < r; ++i)
                        a[i] += s.ma[i] * v;
                }
                else
                {
                    const double F = P[0];
                    const double v = x[t] - a[0];
                    out.sum_of_squares += v * v / F;
                    out.sum_log_f += cr_log(F);
                    ++out.observed;
                    if (innovations)
                        innovations[t] = v;
                    if (variances)
                        variances[t] = F;
                    for (int64_t i = 0; i < r; ++i)
                        gain[i] = P[static_cast<size_t>(i)] / F;
                    for (int64_t i = 0; i < r; ++i)
                        a[i] += gain[i] * v;
                    // P <- P - P e_1 e_1' P / F, the first row scaled by the gain.
                    for (int64_t i = 0; i < r; ++i)
                        for (int64_t j = i; j < r; ++j)
                        {
                            const double v = P[static_cast<size_t>(i * r + j)] -
                                             gain[i] * P[static_cast<size_t>(j)];
                            next[static_cast<size_t>(i * r + j)] = v;
                            next[static_cast<size_t>(j * r + i)] = v;
                        }
                    P.swap(next);
                }
                predict_state(s, a);
                if (!steady)
                {
                    predict_covariance(s, P, next);
                    steady = !gap && is_steady(s, P);
                }
            }
            if (steady)
                for (int64_t i = 0; i < r; ++i)
                    for (int64_t j = 0; j < r; ++j)
                        P[static_cast<size_t>(i * r + j)] = s.ma[i] * s.ma[j];
            out.state = std::move(a);
            out.covariance = std::move(P);
            return out;
        }
    }
}
