#include "dlib_linear_algebra.h"

#include "standard_errors.h"

#include <cmath>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // The objective at x, reusing one residual array.
            struct objective
            {
                const model_spec& m;
                const double* y;
                int64_t n;
                std::vector<double> e;

                double operator()(const std::vector<double>& x)
                {
                    return evaluate(m.p, m.q, y, n, model_coefficients(m, x.data()), e.data()).value;
                }
            };

            std::vector<double> steps(const model_spec& m, int64_t n, const std::vector<double>& x)
            {
                const double T = static_cast<double>(residual_count(m.p, m.q, n));
                std::vector<double> unit(x.size(), 1.0);
                size_t slot = static_cast<size_t>(first_term_slot(m)) + (m.mean ? 1 : 0);
                if (m.drift)
                    unit[slot++] = 1.0 / T;
                if (m.quadratic)
                    unit[slot++] = 1.0 / (T * T);
                std::vector<double> h(x.size());
                for (size_t i = 0; i < x.size(); ++i)
                {
                    const double step = hessian_step * std::fmax(std::fabs(x[i]), unit[i]);
                    // The step that the moved value really takes, so the quotients divide
                    // by the distance between the points evaluated.
                    h[i] = (x[i] + step) - x[i];
                }
                return h;
            }
        }

        std::vector<std::vector<double>> objective_hessian(const model_spec& m, const double* y,
                                                           int64_t n,
                                                           const std::vector<double>& params)
        {
            objective f{m, y, n, std::vector<double>(static_cast<size_t>(residual_count(m.p, m.q, n)))};
            const size_t k = params.size();
            const std::vector<double> h = steps(m, n, params);
            const double f0 = f(params);
            std::vector<std::vector<double>> H(k, std::vector<double>(k));
            std::vector<double> x(params);
            for (size_t i = 0; i < k; ++i)
            {
                x[i] = params[i] + h[i];
                const double up = f(x);
                x[i] = params[i] - h[i];
                const double down = f(x);
                x[i] = params[i];
                H[i][i] = ((up - f0) + (down - f0)) / (h[i] * h[i]);
                for (size_t j = 0; j < i; ++j)
                {
                    double corner[4];
                    const double si[4] = {1.0, 1.0, -1.0, -1.0}, sj[4] = {1.0, -1.0, 1.0, -1.0};
                    for (int c = 0; c < 4; ++c)
                    {
                        x[i] = params[i] + si[c] * h[i];
                        x[j] = params[j] + sj[c] * h[j];
                        corner[c] = f(x);
                    }
                    x[i] = params[i];
                    x[j] = params[j];
                    H[i][j] = H[j][i] =
                        ((corner[0] - corner[1]) - (corner[2] - corner[3])) / (4.0 * h[i] * h[j]);
                }
            }
            return H;
        }

        standard_errors fit_standard_errors(const model_spec& m, const double* y, int64_t n,
                                            const std::vector<double>& params)
        {
            standard_errors se;
            const long k = static_cast<long>(params.size());
            if (k == 0)
            {
                se.available = true;
                return se;
            }
            const std::vector<std::vector<double>> H = objective_hessian(m, y, n, params);
            for (long i = 0; i < k; ++i)
                for (long j = 0; j < k; ++j)
                    if (!std::isfinite(H[static_cast<size_t>(i)][static_cast<size_t>(j)]))
                    {
                        se.reason = "the objective's Hessian is not finite";
                        return se;
                    }
            const char* singular = "the objective's Hessian is singular or not positive definite";
            for (long i = 0; i < k; ++i)
                if (!(H[static_cast<size_t>(i)][static_cast<size_t>(i)] > 0.0))
                {
                    se.reason = singular;
                    return se;
                }
            // Normalised to a unit diagonal, so that no parameter's unit decides what counts
            // as singular: an eigenvalue below singular_eigenvalue there is within the
            // Hessian's own rounding error of zero.
            const double singular_eigenvalue = 1e-8;
            dlib::matrix<double> R(k, k);
            for (long i = 0; i < k; ++i)
                for (long j = 0; j < k; ++j)
                    R(i, j) = H[static_cast<size_t>(i)][static_cast<size_t>(j)] /
                              std::sqrt(H[static_cast<size_t>(i)][static_cast<size_t>(i)] *
                                        H[static_cast<size_t>(j)][static_cast<size_t>(j)]);
            const dlib::cholesky_decomposition<dlib::matrix<double>> cholesky(R);
            const dlib::eigenvalue_decomposition<dlib::matrix<double>> eig(dlib::make_symmetric(R));
            if (!cholesky.is_spd() || dlib::min(eig.get_real_eigenvalues()) < singular_eigenvalue)
            {
                se.reason = singular;
                return se;
            }
            const dlib::matrix<double> inverse = cholesky.solve(dlib::identity_matrix<double>(k));
            for (long i = 0; i < k; ++i)
            {
                const double v = inverse(i, i) / H[static_cast<size_t>(i)][static_cast<size_t>(i)];
                if (!(v > 0.0) || !std::isfinite(v))
                {
                    se.values.clear();
                    se.reason = singular;
                    return se;
                }
                se.values.push_back(std::sqrt(v));
            }
            se.available = true;
            return se;
        }
    }
}
