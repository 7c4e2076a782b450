/*
 * Forecasts a series with gaps by filtering its differences up to the last complete window of
 * levels and then stepping one joint vector forward in time. That vector holds the ARMA state
 * followed by the last L levels, newest first. integration_weights supplies the weights that
 * rebuild a level from earlier ones, and error_dynamics applies the resulting transition to the
 * means and, through propagate, to the error covariance. Within each step the level's mean and
 * variance are read before the vector moves on.
 */
#include "exact_forecast.h"

#include "differenced_series.h"
#include "exact_likelihood.h"
#include "model/evaluation.h"

#include <cmath>
#include <limits>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // c_1 .. c_L of delta(B) = (1 - B)^d (1 - B^S)^D = 1 - c_1 B - .. - c_L B^L.
            std::vector<double> integration_weights(int32_t d, int32_t S, int32_t D)
            {
                // Coefficients of the polynomial in ascending powers of B, multiplied by (1 -
                // B^lag) once per difference. For d = 1, D = 1, S = 4 it becomes 1 - B - B^4 +
                // B^5, so c = (1, 0, 0, 1, -1).
                std::vector<double> poly{1.0};
                const auto times = [&poly](size_t lag) {
                    std::vector<double> next(poly.size() + lag, 0.0);
                    for (size_t j = 0; j < poly.size(); ++j)
                    {
                        next[j] += poly[j];
                        next[j + lag] -= poly[j];
                    }
                    poly.swap(next);
                };
                for (int32_t i = 0; i < D; ++i)
                    times(static_cast<size_t>(S));
                for (int32_t i = 0; i < d; ++i)
                    times(1);
                std::vector<double> c;
                for (size_t j = 1; j < poly.size(); ++j)
                    c.push_back(-poly[j]);
                return c;
            }

            // The forecast error's dynamics: the state error of the ARMA (r values) then the
            // errors of the last L levels, newest first.
            struct error_dynamics
            {
                // Both pointers are borrowed: the state space and the weights must outlive this
                // object.
                const arma_state_space* s;
                const std::vector<double>* c;
                int64_t size() const { return s->r + static_cast<int64_t>(c->size()); }

                // The next level from the ARMA's value first and the levels in v.
                double level_with(double first, const double* v) const
                {
                    double out = first;
                    for (size_t j = 0; j < c->size(); ++j)
                        out += (*c)[j] * v[s->r + static_cast<int64_t>(j)];
                    return out;
                }

                // g'v: the error of the next level, the ARMA's plus the integrated levels'.
                double level(const double* v) const { return level_with(v[0], v); }

                // out <- G v: the state predicted, the new level in front of the others.
                void apply(const double* v, double* out) const
                {
                    // v and out must not overlap, because the new level is computed from v after
                    // the ARMA part of out has been written.
                    const int64_t r = s->r, L = static_cast<int64_t>(c->size());
                    for (int64_t i = 0; i + 1 < r; ++i)
                        out[i] = s->ar[i] * v[0] + v[i + 1];
                    // The last state has no successor to shift in, so only the AR term remains.
                    out[r - 1] = s->ar[r - 1] * v[0];
                    if (L == 0)
                        return;
                    const double next = level(v);
                    for (int64_t j = L - 1; j >= 1; --j)
                        out[r + j] = v[r + j - 1];
                    out[r] = next;
                }
            };

            // Sigma <- G Sigma G' + R R' in the state block.
            void propagate(const error_dynamics& g, std::vector<double>& Sigma,
                           std::vector<double>& work)
            {
                const int64_t m = g.size(), r = g.s->r;
                std::vector<double> column(static_cast<size_t>(m)), moved(static_cast<size_t>(m));
                // The first pass applies G to each column of Sigma, leaving G Sigma in work; the
                // second applies G to each row of work, which multiplies by G' from the right. G
                // is never formed as a matrix.
                for (int64_t j = 0; j < m; ++j)
                {
                    for (int64_t i = 0; i < m; ++i)
                        column[i] = Sigma[static_cast<size_t>(i * m + j)];
                    g.apply(column.data(), moved.data());
                    for (int64_t i = 0; i < m; ++i)
                        work[static_cast<size_t>(i * m + j)] = moved[i];
                }
                for (int64_t i = 0; i < m; ++i)
                {
                    g.apply(&work[static_cast<size_t>(i * m)], moved.data());
                    for (int64_t j = 0; j < m; ++j)
                        Sigma[static_cast<size_t>(i * m + j)] = moved[j];
                }
                // The state is one time ahead of the newest level, so a new innovation enters the
                // state block only and reaches the levels at the next step through v[0].
                for (int64_t i = 0; i < r; ++i)
                    for (int64_t j = 0; j < r; ++j)
                        Sigma[static_cast<size_t>(i * m + j)] += g.s->ma[i] * g.s->ma[j];
            }
        }

        exact_forecast_block exact_forecast(const model_spec& m, const double* params,
                                            double sigma, const double* b, int64_t nb, int32_t d,
                                            int32_t S, int32_t D, int64_t H)
        {
            exact_forecast_block out;
            const double nan = std::numeric_limits<double>::quiet_NaN();
            out.mean.assign(static_cast<size_t>(H), nan);
            out.variance.assign(static_cast<size_t>(H), nan);
            out.spread.assign(static_cast<size_t>(H), nan);
            const std::vector<double> c = integration_weights(d, S, D);
            const int64_t L = static_cast<int64_t>(c.size());
            // t_last: the last time whose L levels b[t_last - L + 1 .. t_last] are observed.
            int64_t t_last = -1, run = 0;
            // Counts the observed values that end at t. With L = 1 and b = 1, 2, NaN the last
            // usable time is t_last = 1.
            for (int64_t t = 0; t < nb; ++t)
            {
                run = std::isnan(b[t]) ? 0 : run + 1;
                if (run >= L)
                    t_last = t;
            }
            // Without differencing no past level is needed, so the start is the end of the series
            // even if it ends in gaps.
            if (L == 0)
                t_last = nb - 1;
            if (t_last < 0)
                return out;
            const std::vector<double> w = differenced_series(b, nb, d, S, D);
            // w[j] belongs to time j + L, so this length ends the filter exactly at t_last and
            // leaves out differences that come after it.
            const exact_evaluation e = exact_likelihood(m, params, w.data(), t_last + 1 - L);
            if (!e.stationary)
                return out;
            const coefficients k = model_coefficients(m, params);
            const arma_state_space s = arma_state_space_of(k.phi, m.p, k.theta, m.q);
            const error_dynamics g{&s, &c};
            const int64_t size = g.size(), r = s.r, M = residual_offset(m.p, m.q);
            // The starting levels are observed, so their variances and their covariances with the
            // state begin at zero; only the state block is filled.
            std::vector<double> Sigma(static_cast<size_t>(size * size), 0.0), work(Sigma.size());
            for (int64_t i = 0; i < r; ++i)
                for (int64_t j = 0; j < r; ++j)
                    Sigma[static_cast<size_t>(i * size + j)] =
                        e.filter.covariance[static_cast<size_t>(i * r + j)];
            // The means of the same vector: the predicted state, then the known levels.
            std::vector<double> mean(static_cast<size_t>(size)), moved(mean.size());
            for (int64_t i = 0; i < r; ++i)
                mean[i] = e.filter.state[static_cast<size_t>(i)];
            // Newest first, to match c_1 .. c_L in level_with.
            for (int64_t j = 0; j < L; ++j)
                mean[r + j] = b[t_last - j];
            const double variance_unit = sigma * sigma;
            std::vector<double> sigma_g(static_cast<size_t>(size)); // Sigma g
            // Times from t_last + 1 to nb - 1 are stepped through without output. With nb = 100
            // and t_last = 97, steps 98 and 99 cross the gap and step 100 gives the first
            // forecast.
            for (int64_t t = t_last + 1; t < nb + H; ++t)
            {
                // t - L is the index in w, and M shifts it to the time index used in the fit; a
                // different offset would misplace the trend.
                const double tau = static_cast<double>(t - L + M);
                // The state's mean is of x; the level adds back the model's terms.
                const double level_mean =
                    g.level_with(mean[0] + (tau * k.delta + tau * k.gamma * tau + k.mu), mean.data());
                // Forms g' Sigma g in two passes, each row times g and then g times the result.
                // For white noise with d = 1 it gives 1, 2, 3 and so on, in units of sigma^2.
                for (int64_t i = 0; i < size; ++i)
                    sigma_g[i] = g.level(&Sigma[static_cast<size_t>(i * size)]);
                const double level_variance = g.level(sigma_g.data());
                if (t >= nb)
                {
                    out.mean[static_cast<size_t>(t - nb)] = level_mean;
                    out.variance[static_cast<size_t>(t - nb)] = variance_unit * level_variance;
                    out.spread[static_cast<size_t>(t - nb)] = sigma * std::sqrt(level_variance);
                }
                g.apply(mean.data(), moved.data());
                // apply built this level from the zero-mean ARMA value alone, so it is replaced by
                // the one that includes mu and the trend; later levels are summed from it.
                if (L > 0)
                    moved[r] = level_mean;
                mean.swap(moved);
                propagate(g, Sigma, work);
            }
            return out;
        }
    }
}
