#include "admissible_map.h"

#include <cmath>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // kappa = z / sqrt(1 + z^2) with z = u + u^3: the cube keeps the partial
            // autocorrelations that matter (to within 1e-4 of 1) within |u| < 5, where the
            // square root alone would need |z| up to 70 and a search would crawl out to it.
            double partial_of(double u)
            {
                const double z = u + u * u * u;
                return z / std::sqrt(1.0 + z * z);
            }

            // The u of partial_of(u) = kappa, |kappa| < 1: z = kappa / sqrt(1 - kappa^2), then
            // Newton's steps on u + u^3 = z from u = z, which lies beyond the root on z's
            // side, so that each step approaches it from there (the cubic is convex there).
            double unconstrained_partial(double kappa)
            {
                const double z = kappa / std::sqrt(1.0 - kappa * kappa);
                double u = z;
                for (int step = 0; step < 200; ++step)
                {
                    const double next = u - (u + u * u * u - z) / (1.0 + 3.0 * u * u);
                    if (next == u || std::fabs(next) >= std::fabs(u))
                        break;
                    u = next;
                }
                return u;
            }
        }

        std::vector<double> coefficients_of(const std::vector<double>& z)
        {
            const size_t p = z.size();
            std::vector<double> phi(p), previous(p);
            for (size_t k = 0; k < p; ++k)
            {
                const double kappa = partial_of(z[k]);
                previous = phi;
                for (size_t j = 0; j < k; ++j)
                    phi[j] = previous[j] - kappa * previous[k - 1 - j];
                phi[k] = kappa;
            }
            return phi;
        }

        bool unconstrained_of(const std::vector<double>& phi, std::vector<double>& z)
        {
            const size_t p = phi.size();
            z.assign(p, 0.0);
            std::vector<double> current = phi, lower(p);
            for (size_t k = p; k-- > 0;)
            {
                const double kappa = current[k];
                if (!(std::fabs(kappa) < 1.0))
                    return false;
                z[k] = unconstrained_partial(kappa);
                const double scale = 1.0 - kappa * kappa;
                for (size_t j = 0; j < k; ++j)
                    lower[j] = (current[j] + kappa * current[k - 1 - j]) / scale;
                for (size_t j = 0; j < k; ++j)
                    current[j] = lower[j];
            }
            return true;
        }

        std::vector<double> made_admissible(std::vector<double> phi)
        {
            std::vector<double> z;
            for (int tries = 0; tries < 400; ++tries)
            {
                bool inside = unconstrained_of(phi, z);
                for (size_t j = 0; inside && j < z.size(); ++j)
                    inside = std::fabs(z[j]) <= 0.8 * admissible_bound;
                if (inside)
                    return phi;
                double factor = 1.0;
                for (double& c : phi)
                {
                    factor *= 0.9;
                    c *= factor;
                }
            }
            return std::vector<double>(phi.size(), 0.0);
        }
    }
}
