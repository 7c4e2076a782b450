#include "admissible_map.h"

#include <cmath>

namespace armafit
{
    namespace analysis
    {
        std::vector<double> coefficients_of(const std::vector<double>& z)
        {
            const size_t p = z.size();
            std::vector<double> phi(p), previous(p);
            for (size_t k = 0; k < p; ++k)
            {
                const double kappa = z[k] / std::sqrt(1.0 + z[k] * z[k]);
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
                z[k] = kappa / std::sqrt(1.0 - kappa * kappa);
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
                    inside = std::fabs(z[j]) <= admissible_bound / 10.0;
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
