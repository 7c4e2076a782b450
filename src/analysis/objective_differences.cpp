/*
 * Evaluates the fit's objective at a parameter vector and estimates its gradient and Hessian from
 * evaluations nearby. objective_at binds the model to a plain series or to a regression design,
 * and the constructor used decides which likelihood each call computes. difference_steps supplies
 * the steps for central_gradient and central_hessian, which move a copy of the point and restore
 * each coordinate after use. The steps and f0 must therefore belong to the same x that is passed
 * with them.
 */
#include "objective_differences.h"

#include "analysis_error.h"
#include "likelihood/exact_likelihood.h"
#include "likelihood/regression_likelihood.h"

#include <cmath>

namespace armafit
{
    namespace analysis
    {
        // e is working space for evaluate alone, so it stays empty when the exact likelihood is
        // asked for.
        objective_at::objective_at(const model_spec& m, const double* y, int64_t n, bool exact)
            : m(m), y(y), n(n), e(exact ? 0 : static_cast<size_t>(residual_count(m.p, m.q, n))),
              exact(exact)
        {
        }

        objective_at::objective_at(const model_spec& m, const regression_design& design)
            : m(m), y(design.w.data()), n(design.n), exact(true), design(&design),
              rows(design_rows(design))
        {
        }

        double objective_at::operator()(const std::vector<double>& x)
        {
            // The design is tested before exact, because the regression constructor sets exact as
            // well.
            if (design)
            {
                try
                {
                    return regression_likelihood(m, x.data(), *design, rows).value;
                }
                catch (const analysis_error&)
                {
                    // A search that compares values sees this point as worse than any finite one
                    // instead of being ended by the exception. A difference quotient that meets it
                    // is not finite.
                    return HUGE_VAL;
                }
            }
            if (exact)
                return exact_likelihood(m, x.data(), y, n).value;
            return evaluate(m.p, m.q, y, n, model_coefficients(m, x.data()), e.data()).value;
        }

        std::vector<double> difference_steps(const model_spec& m, int64_t n,
                                             const std::vector<double>& x, double relative)
        {
            const double T = static_cast<double>(residual_count(m.p, m.q, n));
            std::vector<double> unit(x.size(), 1.0);
            // The mean keeps its unit of 1, so slot starts past it: with p = 1, q = 1 and a mean,
            // the drift is slot 3. For T = 100 and relative = 6e-6, a drift of 0 then moves by
            // 6e-8.
            size_t slot = static_cast<size_t>(first_term_slot(m)) + (m.mean ? 1 : 0);
            if (m.drift)
                unit[slot++] = 1.0 / T;
            if (m.quadratic)
                unit[slot++] = 1.0 / (T * T);
            std::vector<double> h(x.size());
            for (size_t i = 0; i < x.size(); ++i)
            {
                const double step = relative * std::fmax(std::fabs(x[i]), unit[i]);
                // The quotients divide by the distance between the points evaluated.
                h[i] = (x[i] + step) - x[i];
            }
            return h;
        }

        std::vector<double> central_gradient(objective_at& f, const std::vector<double>& x,
                                             const std::vector<double>& h)
        {
            std::vector<double> g(x.size());
            std::vector<double> moved(x);
            for (size_t i = 0; i < x.size(); ++i)
            {
                moved[i] = x[i] + h[i];
                const double up = f(moved);
                moved[i] = x[i] - h[i];
                const double down = f(moved);
                // Copied back from x rather than undone by adding h[i], so no rounding carries
                // into the next coordinate.
                moved[i] = x[i];
                g[i] = (up - down) / (2.0 * h[i]);
            }
            return g;
        }

        std::vector<std::vector<double>> central_hessian(objective_at& f, const std::vector<double>& x,
                                                         const std::vector<double>& h, double f0)
        {
            const size_t k = x.size();
            std::vector<std::vector<double>> H(k, std::vector<double>(k));
            std::vector<double> moved(x);
            for (size_t i = 0; i < k; ++i)
            {
                moved[i] = x[i] + h[i];
                const double up = f(moved);
                moved[i] = x[i] - h[i];
                const double down = f(moved);
                moved[i] = x[i];
                // f0 is taken from each side before the two are added, so the small differences
                // are not lost in a large sum. For f = x^2 at 1 with h = 0.1 this is (0.21 - 0.19)
                // / 0.01 = 2.
                H[i][i] = ((up - f0) + (down - f0)) / (h[i] * h[i]);
                for (size_t j = 0; j < i; ++j)
                {
                    double corner[4];
                    // The corners run (+,+), (+,-), (-,+), (-,-), and the quotient below relies on
                    // that order. For f = x_i x_j its numerator is 4 h_i h_j, which gives the
                    // mixed derivative 1.
                    const double si[4] = {1.0, 1.0, -1.0, -1.0}, sj[4] = {1.0, -1.0, 1.0, -1.0};
                    for (int c = 0; c < 4; ++c)
                    {
                        moved[i] = x[i] + si[c] * h[i];
                        moved[j] = x[j] + sj[c] * h[j];
                        corner[c] = f(moved);
                    }
                    moved[i] = x[i];
                    moved[j] = x[j];
                    H[i][j] = H[j][i] =
                        ((corner[0] - corner[1]) - (corner[2] - corner[3])) / (4.0 * h[i] * h[j]);
                }
            }
            return H;
        }
    }
}
