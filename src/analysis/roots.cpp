/*
 * Decides whether a fit's AR and MA polynomials keep their roots far enough outside the unit
 * circle. The parameter vector is split into its two coefficient blocks, each block's smallest
 * root modulus comes from companion matrix eigenvalues, and both are held against one threshold.
 */
#include "dlib_linear_algebra.h"

#include "roots.h"

#include <cmath>
#include <limits>

namespace armafit
{
    namespace analysis
    {
        double smallest_root_modulus(const std::vector<double>& c)
        {
            const long m = static_cast<long>(c.size());
            // Tested before the eigenvalues are computed, since the fmax below would pass over a
            // NaN.
            for (double v : c)
                if (!std::isfinite(v))
                    return std::numeric_limits<double>::quiet_NaN();
            if (m == 0)
                return std::numeric_limits<double>::infinity();
            // Companion matrix of z^m + c_1 z^(m-1) + ... + c_m, the reversed polynomial,
            // whose roots are the reciprocals of ours.
            dlib::matrix<double> companion(m, m);
            companion = 0.0;
            for (long j = 0; j < m; ++j)
                companion(0, j) = -c[static_cast<size_t>(j)];
            for (long i = 1; i < m; ++i)
                companion(i, i - 1) = 1.0;
            const dlib::eigenvalue_decomposition<dlib::matrix<double>> eig(companion);
            const dlib::matrix<double, 0, 1>& re = eig.get_real_eigenvalues();
            const dlib::matrix<double, 0, 1>& im = eig.get_imag_eigenvalues();
            double largest = 0.0;
            for (long i = 0; i < re.size(); ++i)
                largest = std::fmax(largest, std::hypot(re(i), im(i)));
            // The largest eigenvalue belongs to the root nearest zero. For c = {-0.5} it is 0.5,
            // so the modulus is 2; with every coefficient zero, 1 / 0 gives +inf.
            return 1.0 / largest;
        }

        root_check check_roots(const model_spec& m, const std::vector<double>& params)
        {
            // params starts with the p AR values, then the q MA values. AR signs are flipped
            // because the polynomial is 1 - phi_1 z - ..., while the root routine takes 1 + c_1 z
            // + ...; an order of zero gives +inf and passes.
            std::vector<double> ar(params.begin(), params.begin() + m.p);
            for (double& v : ar)
                v = -v;
            const std::vector<double> ma(params.begin() + m.p, params.begin() + m.p + m.q);
            root_check r;
            r.ar_modulus = smallest_root_modulus(ar);
            r.ma_modulus = smallest_root_modulus(ma);
            // A NaN modulus fails both tests.
            r.stationary = r.ar_modulus >= admissible_root_modulus;
            r.invertible = r.ma_modulus >= admissible_root_modulus;
            return r;
        }

        bool admissible(const root_check& r)
        {
            return r.stationary && r.invertible;
        }
    }
}
