#ifndef ARMAFIT_TESTS_ANALYSIS_LIKELIHOOD_DENSE_GAUSSIAN_H
#define ARMAFIT_TESTS_ANALYSIS_LIKELIHOOD_DENSE_GAUSSIAN_H

// The exact Gaussian likelihood and forecasts of an ARMA the textbook way, in long double:
// autocovariances from the psi-weights, the dense covariance matrix of the observed values,
// its Cholesky factor, and Gaussian conditioning. It shares nothing with the filter, so the
// two agree only if both are right. Variances are in units of sigma^2.
#include <cstdint>
#include <vector>

namespace likelihood_test
{
    // x_t = w_s - mu - delta t - gamma t^2, t = s + max(q - p, 0), follows the ARMA.
    struct dense_model
    {
        std::vector<long double> phi;
        std::vector<long double> theta;
        long double mu = 0.0L;
        long double delta = 0.0L;
        long double gamma = 0.0L;
    };

    // gamma(0 .. lags-1) of the ARMA with unit innovations' variance.
    //   requires: the AR part stationary, with roots not so near the unit circle that the
    //             psi-weights take more than a few million terms to fall below 1e-30
    std::vector<long double> autocovariances(const dense_model& m, int64_t lags);

    // The state's stationary covariance sum_k (T^k R)(T^k R)' of the state-space form with
    // r = max(p, q + 1) states (T: phi down the first column, ones above the diagonal; R:
    // 1, theta_1, ..), row-major r x r, summed until the terms fall below 1e-30.
    std::vector<long double> state_covariance(const dense_model& m);

    struct dense_likelihood
    {
        long double value = 0.0L; // (m ln(S/m) + ln det V + m (1 + ln 2 pi)) / 2
        long double sigma = 0.0L; // sqrt(S / m)
        int64_t observed = 0;     // m
    };

    // The concentrated negative log-likelihood of w[0 .. n-1], NaN at gaps.
    //   requires: at least one observed value
    dense_likelihood dense_neg_log_likelihood(const dense_model& m, const double* w, int64_t n);

    struct dense_regression
    {
        long double value = 0.0L;          // as dense_likelihood, at beta
        long double sigma = 0.0L;          // sqrt(S / m)
        std::vector<long double> beta;     // (X'V^-1 X)^-1 X'V^-1 w
        std::vector<long double> beta_se;  // sigma sqrt(diag (X'V^-1 X)^-1)
    };

    // Generalised least squares of w[0 .. n-1] (NaN at gaps) on columns[j][0 .. n-1] with
    // the ARMA's dense covariance V of the observed values: with L L' = V it solves the
    // normal equations of L^-1 X and L^-1 w by their Cholesky factor. The model's trend
    // terms are ignored (they would be columns).
    //   requires: the columns finite where w is observed and of full rank there
    dense_regression dense_gls(const dense_model& m, const double* w, int64_t n,
                               const std::vector<std::vector<double>>& columns);

    struct dense_forecast
    {
        std::vector<long double> mean;     // H values
        std::vector<long double> variance; // H values, units of sigma^2
    };

    // The conditional mean and variance of w[n .. n+H-1] given the observed w[0 .. n-1].
    dense_forecast dense_conditional(const dense_model& m, const double* w, int64_t n,
                                     int64_t H);

    // w = (1 - B)^d (1 - B^S)^D b, NaN wherever a level it needs is a gap, w[j] at the time
    // j + d + S D of b.
    std::vector<double> differenced(const double* b, int64_t nb, int32_t d, int32_t S,
                                    int32_t D);

    // The forecasts of b[nb .. nb+H-1] for the model of w = differenced(b): from tau, the
    // last time whose d + S D preceding levels are observed, every later w is unknown and
    // predicted from the observed ones; the levels are integrated from those d + S D known
    // ones, and each variance is a' C a, C the conditional covariance of the unknown w's and
    // a the weights of 1 / ((1 - B)^d (1 - B^S)^D).
    //   requires: such a tau exists and an observed w before it
    dense_forecast dense_integrated_forecast(const dense_model& m, const double* b, int64_t nb,
                                             int32_t d, int32_t S, int32_t D, int64_t H);
}

#endif
