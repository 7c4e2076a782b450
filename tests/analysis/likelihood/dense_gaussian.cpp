/*
 * Computes exact Gaussian ARMA likelihoods, forecasts and regressions by writing out the
 * covariance matrix of the observed values and factoring it, in long double. The path is the same
 * throughout: psi-weights are summed into autocovariances, these fill the matrix at the observed
 * indices, its Cholesky factor whitens the data by forward substitution, and sums of whitened
 * products give the results. The innovation variance is taken as 1 on the way, so forecast
 * variances come out in units of it, while sigma is estimated from the whitened residuals. Missing
 * values are NaN and drop out before the matrix is formed. Nothing is kept between calls, and a
 * model whose sums do not converge throws.
 */
#include "dense_gaussian.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace likelihood_test
{
    namespace
    {
        // Below this a psi-weight or impulse response adds nothing a long double can hold
        // to sums of order one.
        const long double negligible = 1e-30L;

        // A reference that has not converged must say so rather than answer.
        const int64_t most_terms = 5000000;

        const long double two_pi = 6.283185307179586476925286766559005768L;

        // The trend's clock starts at q - p when the MA order is the larger, otherwise at 0: with
        // p = 1 and q = 3, w[0] stands at t = 2.
        int64_t offset_of(const dense_model& m)
        {
            const int64_t p = static_cast<int64_t>(m.phi.size());
            const int64_t q = static_cast<int64_t>(m.theta.size());
            return q > p ? q - p : 0;
        }

        // Mean of w[s]. With an offset of 2, mu = 1, delta = 0.5 and gamma = 0, w[0] has mean 1 +
        // 0.5 * 2 = 2. It takes s past the end of the data too, which conditional() relies on.
        long double trend(const dense_model& m, int64_t s)
        {
            const long double t = static_cast<long double>(s + offset_of(m));
            return m.mu + m.delta * t + m.gamma * t * t;
        }

        // psi_0 = 1, psi_j = theta_j + sum_i phi_i psi_(j-i), until max(p, 1) successive
        // weights past lag q are negligible: from there on the AR recursion alone drives
        // them, and it only shrinks what it is given.
        std::vector<long double> psi_weights(const dense_model& m)
        {
            const int64_t p = static_cast<int64_t>(m.phi.size());
            const int64_t q = static_cast<int64_t>(m.theta.size());
            // The recursion looks back p weights, so p in a row must vanish before it can stop.
            // With phi = {0, 0.5} the weights run 1, 0, 0.5, 0, 0.25, and a window of one would
            // end at the first zero.
            const int64_t window = p > 1 ? p : 1;
            std::vector<long double> psi{1.0L};
            int64_t small_run = 0;
            for (int64_t j = 1;; ++j)
            {
                // theta[0] and phi[0] belong to lag 1, hence the j - 1 and i - 1. With phi = 0.5
                // and theta = 0.4: psi_1 = 0.4 + 0.5 = 0.9, psi_2 = 0.45, psi_3 = 0.225.
                long double v = j <= q ? m.theta[j - 1] : 0.0L;
                for (int64_t i = 1; i <= p && i <= j; ++i)
                    v += m.phi[i - 1] * psi[j - i];
                psi.push_back(v);
                small_run = std::fabs(v) < negligible ? small_run + 1 : 0;
                // Up to lag q a theta can still bring the weights back: theta = {0, 0.5} gives
                // psi_1 = 0 and then psi_2 = 0.5, so a small run does not count as the end before
                // j passes q.
                if (j > q && small_run >= window)
                    return psi;
                // A unit root ends here: with phi = 1 the weights stay at 1 for ever. A NaN weight
                // also resets the run, so it cannot pass for convergence.
                if (j > most_terms)
                    throw std::runtime_error("psi-weights did not converge");
            }
        }

        // The two vectors run in parallel, with the indices ascending; a missing w has no entry in
        // either.
        struct observed_values
        {
            std::vector<int64_t> at;   // their indices in w
            std::vector<long double> x; // w minus the trend
        };

        // The covariance matrix of the observed values, from the autocovariances g.
        std::vector<long double> covariance_of(const std::vector<long double>& g,
                                               const observed_values& o)
        {
            const int64_t k = static_cast<int64_t>(o.at.size());
            std::vector<long double> V(static_cast<size_t>(k * k));
            // The distance is taken between original indices, so a gap needs no filling: values
            // observed at 0, 1 and 3 give the first row g_0, g_1, g_3. g must reach the largest
            // such distance.
            for (int64_t i = 0; i < k; ++i)
                for (int64_t j = 0; j < k; ++j)
                    V[i * k + j] = g[std::llabs(o.at[i] - o.at[j])];
            return V;
        }

        // The trend is taken at the original index s, not at the position among the observed
        // values, so a gap does not shift the later means.
        observed_values observed_of(const dense_model& m, const std::vector<long double>& w)
        {
            observed_values o;
            for (int64_t s = 0; s < static_cast<int64_t>(w.size()); ++s)
                if (!std::isnan(w[s]))
                {
                    o.at.push_back(s);
                    o.x.push_back(w[s] - trend(m, s));
                }
            return o;
        }

        // Lower-triangular L with L L' = A, A symmetric positive definite, k x k row-major.
        std::vector<long double> cholesky(const std::vector<long double>& A, int64_t k)
        {
            std::vector<long double> L(k * k, 0.0L);
            for (int64_t i = 0; i < k; ++i)
                for (int64_t j = 0; j <= i; ++j)
                {
                    // Only the lower triangle of A is read. Going row by row, the entries of L
                    // needed here are already final: A = {4, 2; 2, 5} gives L_00 = 2, L_10 = 2 / 2
                    // = 1 and L_11 = sqrt(5 - 1) = 2.
                    long double v = A[i * k + j];
                    for (int64_t l = 0; l < j; ++l)
                        v -= L[i * k + l] * L[j * k + l];
                    if (i == j)
                    {
                        // Written as a negation so that a NaN pivot is refused along with zero and
                        // negative ones.
                        if (!(v > 0.0L))
                            throw std::runtime_error("covariance not positive definite");
                        L[i * k + i] = std::sqrt(v);
                    }
                    else
                        L[i * k + j] = v / L[j * k + j];
                }
            return L;
        }

        // L^-1 b by forward substitution.
        std::vector<long double> forward(const std::vector<long double>& L, int64_t k,
                                         std::vector<long double> b)
        {
            // b is the function's own copy and turns into the solution in place: entries before i
            // are already solved, those from i on are still the right-hand side. With L = {2, 0;
            // 1, 2} and b = {2, 5}: 2 / 2 = 1, then (5 - 1) / 2 = 2.
            for (int64_t i = 0; i < k; ++i)
            {
                for (int64_t l = 0; l < i; ++l)
                    b[i] -= L[i * k + l] * b[l];
                b[i] /= L[i * k + i];
            }
            return b;
        }

        struct conditional_block
        {
            std::vector<long double> mean;       // count values
            std::vector<long double> covariance; // count x count, row-major
        };

        // w[n .. n+count-1] given the observed w[0 .. n-1]: with L L' = V, z = L^-1 x and
        // Y = L^-1 C (C the covariances of the observed with the future), the mean is the
        // trend plus Y' z and the covariance Gamma_ff - Y' Y.
        conditional_block conditional(const dense_model& m, const std::vector<long double>& w,
                                      int64_t count)
        {
            const int64_t n = static_cast<int64_t>(w.size());
            const observed_values o = observed_of(m, w);
            const int64_t k = static_cast<int64_t>(o.at.size());
            // The longest distance is from w[0] to the last future value, n + count - 1, so n +
            // count autocovariances are needed.
            const std::vector<long double> g = autocovariances(m, n + count);
            const std::vector<long double> L = cholesky(covariance_of(g, o), k);
            const std::vector<long double> z = forward(L, k, o.x);
            // Y[h] holds the whitened covariances of the observed values with w[n + h], one vector
            // per future value.
            std::vector<std::vector<long double>> Y;
            for (int64_t h = 0; h < count; ++h)
            {
                std::vector<long double> c(k);
                for (int64_t i = 0; i < k; ++i)
                    c[i] = g[n + h - o.at[i]];
                Y.push_back(forward(L, k, c));
            }
            conditional_block out;
            out.covariance.assign(count * count, 0.0L);
            for (int64_t h = 0; h < count; ++h)
            {
                // With nothing observed the sums over k are empty, and the block is the
                // unconditional one: the trend and the plain autocovariances.
                long double mean = trend(m, n + h);
                for (int64_t i = 0; i < k; ++i)
                    mean += Y[h][i] * z[i];
                out.mean.push_back(mean);
                for (int64_t l = 0; l < count; ++l)
                {
                    long double c = g[std::llabs(h - l)];
                    for (int64_t i = 0; i < k; ++i)
                        c -= Y[h][i] * Y[l][i];
                    out.covariance[h * count + l] = c;
                }
            }
            return out;
        }

        // The coefficients c_0 = 1, c_1 .. c_(d+SD) of (1 - B)^d (1 - B^S)^D.
        std::vector<long double> difference_polynomial(int32_t d, int32_t S, int32_t D)
        {
            std::vector<long double> c{1.0L};
            // Multiplies c by 1 - B^lag, into a new vector because each old coefficient is used
            // twice. For d = 1, S = 4, D = 1 the result is 1, -1, 0, 0, -1, 1.
            auto times = [&c](int32_t lag) {
                std::vector<long double> next(c.size() + lag, 0.0L);
                for (size_t i = 0; i < c.size(); ++i)
                {
                    next[i] += c[i];
                    next[i + lag] -= c[i];
                }
                c = next;
            };
            for (int32_t i = 0; i < d; ++i)
                times(1);
            for (int32_t i = 0; i < D; ++i)
                times(S);
            return c;
        }

        // In long double the difference of two doubles is exact for all but far-apart
        // magnitudes, so the reference's w carries no rounding of its own.
        std::vector<long double> differenced_exactly(const double* b, int64_t nb, int32_t d,
                                                     int32_t S, int32_t D)
        {
            const std::vector<long double> c = difference_polynomial(d, S, D);
            const int64_t k = static_cast<int64_t>(c.size()) - 1;
            std::vector<long double> w;
            // The first k levels have no full history, so w[0] belongs to b[k] and nb - k values
            // come out, none if nb <= k. A missing level that is needed makes its w NaN, which
            // observed_of() then drops.
            for (int64_t t = k; t < nb; ++t)
            {
                long double v = 0.0L;
                // A level whose coefficient is zero (the lags between 1 and S of
                // 1 - B^S) is not needed, so its gap must not reach w.
                for (int64_t i = 0; i <= k; ++i)
                    if (c[i] != 0.0L)
                        v += c[i] * b[t - i];
                w.push_back(v);
            }
            return w;
        }
    }

    // g_k = sum_j psi_j psi_(j+k), for an innovation variance of 1. An MA(1) with theta = 0.5
    // gives g_0 = 1.25 and g_1 = 0.5. For a lag beyond the stored weights the inner loop does not
    // run and g_k stays 0.
    std::vector<long double> autocovariances(const dense_model& m, int64_t lags)
    {
        const std::vector<long double> psi = psi_weights(m);
        const int64_t L = static_cast<int64_t>(psi.size());
        std::vector<long double> g(lags, 0.0L);
        for (int64_t k = 0; k < lags; ++k)
            // From the smallest terms up, so the tail is not lost against the head.
            for (int64_t j = L - 1 - k; j >= 0; --j)
                g[k] += psi[j] * psi[j + k];
        return g;
    }

    // Sums the series P = sum_j (T^j R)(T^j R)' with R = (1, theta_1, .., theta_q, 0, ..), one
    // outer product per pass. For an MA(1) with theta = 0.4, v is (1, 0.4), then (0.4, 0), then
    // zero, so P_00 = 1.16, P_01 = 0.4 and P_11 = 0.16.
    std::vector<long double> state_covariance(const dense_model& m)
    {
        const int64_t p = static_cast<int64_t>(m.phi.size());
        const int64_t q = static_cast<int64_t>(m.theta.size());
        const int64_t r = p > q + 1 ? p : q + 1;
        std::vector<long double> v(r, 0.0L), P(r * r, 0.0L);
        v[0] = 1.0L;
        for (int64_t i = 1; i <= q; ++i)
            v[i] = m.theta[i - 1];
        int64_t small_run = 0;
        for (int64_t term = 0; small_run < r; ++term)
        {
            long double largest = 0.0L;
            for (int64_t i = 0; i < r; ++i)
            {
                for (int64_t j = 0; j < r; ++j)
                    P[i * r + j] += v[i] * v[j];
                largest = std::fmax(largest, std::fabs(v[i]));
            }
            small_run = largest < negligible ? small_run + 1 : 0;
            // T v: phi_(i+1) v_0 plus the next state down.
            const long double first = v[0];
            // Updating in place works only in ascending order: v[i + 1] is read before it is
            // overwritten, and v[0], which each phi needs, was saved first.
            for (int64_t i = 0; i < r; ++i)
                v[i] = (i < p ? m.phi[i] * first : 0.0L) + (i + 1 < r ? v[i + 1] : 0.0L);
            if (term > most_terms)
                throw std::runtime_error("state covariance did not converge");
        }
        return P;
    }

    // The scale is profiled out: with z = L^-1 x, S = z'z is x' V^-1 x, and S / k is the variance
    // that maximises the likelihood. k counts observed values, not n. White noise with a single
    // value 2 about a mean of 0 gives S = 4, sigma = 2 and a value of (ln 4 + 1 + ln 2 pi) / 2 =
    // 2.112.
    dense_likelihood dense_neg_log_likelihood(const dense_model& m, const double* w, int64_t n)
    {
        const observed_values o = observed_of(m, std::vector<long double>(w, w + n));
        const int64_t k = static_cast<int64_t>(o.at.size());
        const std::vector<long double> g = autocovariances(m, n);
        const std::vector<long double> L = cholesky(covariance_of(g, o), k);
        const std::vector<long double> z = forward(L, k, o.x);
        long double S = 0.0L, log_det = 0.0L;
        for (int64_t i = 0; i < k; ++i)
        {
            S += z[i] * z[i];
            // ln det V is twice the sum of the logs of L's diagonal, since V = L L'; summing logs
            // keeps a long product from overflowing or underflowing.
            log_det += 2.0L * std::log(L[i * k + i]);
        }
        const long double mk = static_cast<long double>(k);
        dense_likelihood out;
        out.observed = k;
        out.sigma = std::sqrt(S / mk);
        out.value = (mk * std::log(S / mk) + log_det + mk * (1.0L + std::log(two_pi))) / 2.0L;
        return out;
    }

    // Only the diagonal of the joint covariance is kept, still in units of the innovation
    // variance; a caller wanting real variances multiplies by sigma squared.
    dense_forecast dense_conditional(const dense_model& m, const double* w, int64_t n,
                                     int64_t H)
    {
        const conditional_block c = conditional(m, std::vector<long double>(w, w + n), H);
        dense_forecast out;
        out.mean = c.mean;
        for (int64_t h = 0; h < H; ++h)
            out.variance.push_back(c.covariance[h * H + h]);
        return out;
    }

    // Rounds to double once, after the sums are done; a NaN stays a NaN.
    std::vector<double> differenced(const double* b, int64_t nb, int32_t d, int32_t S,
                                    int32_t D)
    {
        const std::vector<long double> w = differenced_exactly(b, nb, d, S, D);
        return std::vector<double>(w.begin(), w.end());
    }

    // Forecasts w first and then integrates back to levels. The start is tau, the latest time with
    // k observed levels right before it, as those levels fix the constants of integration.
    dense_forecast dense_integrated_forecast(const dense_model& m, const double* b, int64_t nb,
                                             int32_t d, int32_t S, int32_t D, int64_t H)
    {
        const std::vector<long double> c = difference_polynomial(d, S, D);
        const int64_t k = static_cast<int64_t>(c.size()) - 1;
        int64_t tau = nb;
        auto window_observed = [&](int64_t t) {
            for (int64_t i = t - k; i < t; ++i)
                if (std::isnan(b[i]))
                    return false;
            return true;
        };
        // If b[nb - 1] is missing and k = 1, tau moves back from nb to nb - 1, provided b[nb - 2]
        // is there. Testing tau >= k first keeps the window from reading before b[0].
        while (tau >= k && !window_observed(tau))
            --tau;
        if (tau < k)
            throw std::runtime_error("no observed window of levels");

        // The w's at the times tau .. nb+H-1 of b are unknown; those before are given.
        std::vector<long double> w = differenced_exactly(b, nb, d, S, D);
        // w[i] belongs to time k + i, so the first tau - k entries are those before tau. None are
        // left when tau = k, and conditional() then returns the unconditional block.
        w.resize(tau - k);
        // The unknown stretch is the gap from tau to the end of the data plus the H steps asked
        // for.
        const int64_t count = nb + H - tau;
        const conditional_block f = conditional(m, w, count);

        // a: the weights of 1 / delta(B), a_0 = 1, a_j = -sum_i c_i a_(j-i).
        std::vector<long double> a(count, 0.0L);
        // For d = 1 the weights are 1, 1, 1, ..; for d = 2, where c = 1, -2, 1, they are 1, 2, 3,
        // ..
        a[0] = 1.0L;
        for (int64_t j = 1; j < count; ++j)
            for (int64_t i = 1; i <= k && i <= j; ++i)
                a[j] -= c[i] * a[j - i];

        // b_t = w_t - sum_i c_i b_(t-i) on the means, from the known levels.
        std::vector<long double> level(b + tau - k, b + tau);
        // level[k + u] is the level at time tau + u, so each mean must be appended before the next
        // is formed. For d = 1, a last level of 5 and w means of 0.5 give 5.5, then 6.
        for (int64_t u = 0; u < count; ++u)
        {
            long double v = f.mean[u];
            for (int64_t i = 1; i <= k; ++i)
                v -= c[i] * level[k + u - i];
            level.push_back(v);
        }
        dense_forecast out;
        // Steps before nb only bridge the gap and are not returned; the first one reported is time
        // nb.
        for (int64_t u = nb - tau; u < count; ++u)
        {
            out.mean.push_back(level[k + u]);
            // The error of level u is sum_v a_(u-v) times the error of w_v, and those errors are
            // correlated, so the whole block enters, not just its diagonal. For a random walk the
            // block is the identity and u = 2 gives 3.
            long double var = 0.0L;
            for (int64_t v = 0; v <= u; ++v)
                for (int64_t l = 0; l <= u; ++l)
                    var += a[u - v] * a[u - l] * f.covariance[v * count + l];
            out.variance.push_back(var);
        }
        return out;
    }

    // Generalised least squares as ordinary least squares on whitened data: w and each column are
    // multiplied by L^-1, then regressed. The mean is left to the columns; m's mu, delta and gamma
    // are not read.
    dense_regression dense_gls(const dense_model& m, const double* w, int64_t n,
                               const std::vector<std::vector<double>>& columns)
    {
        dense_model arma;
        arma.phi = m.phi;
        arma.theta = m.theta;
        const observed_values o = observed_of(arma, std::vector<long double>(w, w + n));
        const int64_t k = static_cast<int64_t>(o.at.size());
        const int64_t c = static_cast<int64_t>(columns.size());
        const std::vector<long double> L = cholesky(covariance_of(autocovariances(arma, n), o), k);
        const std::vector<long double> z = forward(L, k, o.x);
        std::vector<std::vector<long double>> Z;
        for (const std::vector<double>& x : columns)
        {
            // Takes the same rows as the observed w, so a column's value where w is missing has no
            // effect.
            std::vector<long double> xo;
            for (int64_t t : o.at)
                xo.push_back(x[t]);
            Z.push_back(forward(L, k, xo));
        }
        // The normal equations G beta = rhs with G = Z Z'. The columns must be linearly
        // independent over the observed rows, or G is not positive definite and has no factor.
        std::vector<long double> G(c * c, 0.0L), rhs(c, 0.0L);
        for (int64_t i = 0; i < c; ++i)
        {
            for (int64_t l = 0; l < k; ++l)
                rhs[i] += Z[i][l] * z[l];
            for (int64_t j = 0; j < c; ++j)
                for (int64_t l = 0; l < k; ++l)
                    G[i * c + j] += Z[i][l] * Z[j][l];
        }
        // G = C C'; G^-1 b = C'^-1 C^-1 b, the back substitution by hand.
        const std::vector<long double> C = cholesky(G, c);
        const auto solve = [&C, c](const std::vector<long double>& b) {
            std::vector<long double> y = forward(C, c, b);
            // Solves with C' from the last row up, reading its entries as C[l * c + i] because
            // only the lower triangle is stored.
            for (int64_t i = c - 1; i >= 0; --i)
            {
                for (int64_t l = i + 1; l < c; ++l)
                    y[i] -= C[l * c + i] * y[l];
                y[i] /= C[i * c + i];
            }
            return y;
        };
        dense_regression out;
        out.beta = solve(rhs);
        long double S = 0.0L, log_det = 0.0L;
        for (int64_t l = 0; l < k; ++l)
        {
            long double e = z[l];
            for (int64_t i = 0; i < c; ++i)
                e -= Z[i][l] * out.beta[i];
            S += e * e;
            log_det += 2.0L * std::log(L[l * k + l]);
        }
        const long double mk = static_cast<long double>(k);
        // Divides by k, not k - c, and the determinant is V's alone: this is maximum likelihood,
        // not the restricted kind.
        out.sigma = std::sqrt(S / mk);
        out.value = (mk * std::log(S / mk) + log_det + mk * (1.0L + std::log(two_pi))) / 2.0L;
        for (int64_t j = 0; j < c; ++j)
        {
            std::vector<long double> e(c, 0.0L);
            e[j] = 1.0L;
            // Solving for the j-th unit vector gives column j of G^-1, whose entry j is the
            // variance of beta_j over sigma squared. For white noise and a constant column over 4
            // observed values, G = 4 and the standard error is sigma / 2.
            out.beta_se.push_back(out.sigma * std::sqrt(solve(e)[j]));
        }
        return out;
    }
}
