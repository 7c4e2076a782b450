#include "scaling.h"

#include "model/cr_log.h"

#include <cfloat>
#include <cmath>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // 2^k when it is a double (the smallest subnormal is 2^-1074), else 0: a multiply
            // by it rounds v * 2^k once, to the same bits as std::ldexp(v, k), in a fraction
            // of the time.
            double power_of_two(int k)
            {
                return k >= -1074 && k <= 1023 ? std::ldexp(1.0, k) : 0.0;
            }

            // v * 2^k as std::ldexp gives it, f being power_of_two(k).
            inline double times_power(double v, double f, int k)
            {
                return f != 0.0 ? v * f : std::ldexp(v, k);
            }
        }

        int scale_exponent(const double* y, int64_t n)
        {
            double largest = 0.0;
            for (int64_t i = 0; i < n; ++i)
            {
                // As std::fmax: a NaN is passed over, an infinity kept.
                const double a = std::fabs(y[i]);
                largest = a > largest ? a : largest;
            }
            if (largest == 0.0 || !std::isfinite(largest))
                return 0;
            // Every term below 2 in magnitude: neither sum can overflow.
            const int e0 = std::ilogb(largest);
            const double f = power_of_two(-e0);
            double sum = 0.0;
            for (int64_t i = 0; i < n; ++i)
                sum = sum + times_power(y[i], f, -e0);
            const double mean = sum / static_cast<double>(n);
            double squares = 0.0;
            for (int64_t i = 0; i < n; ++i)
            {
                const double d = times_power(y[i], f, -e0) - mean;
                squares = squares + d * d;
            }
            const double spread = std::sqrt(squares / static_cast<double>(n));
            // A spread of a few units in the last place of the largest value is the
            // rounding of the mean, not variation: the series is constant.
            if (!(spread > 0x1p-48))
                return e0;
            return e0 + std::ilogb(spread);
        }

        int exact_scale_exponent(const double* y, int64_t n)
        {
            const int e = scale_exponent(y, n);
            return scales_exactly(y, n, e) ? e : 0;
        }

        std::vector<double> exactly_scaled(const double* y, int64_t n)
        {
            return scaled_series(y, n, exact_scale_exponent(y, n));
        }

        std::vector<double> scaled_series(const double* y, int64_t n, int e)
        {
            std::vector<double> z(y, y + n);
            scale_in_place(z.data(), n, e);
            return z;
        }

        bool scales_exactly(const double* y, int64_t n, int e)
        {
            double smallest = INFINITY, largest = 0.0;
            for (int64_t i = 0; i < n; ++i)
            {
                const double a = std::fabs(y[i]);
                smallest = a != 0.0 && a < smallest ? a : smallest;
                largest = a > largest ? a : largest;
            }
            if (!std::isfinite(largest))
                return false;
            // By exponents, not by the scaled values, which may round up into the normals.
            if (e > 0)
                return smallest == INFINITY || std::ilogb(smallest) - e >= DBL_MIN_EXP - 1;
            return largest == 0.0 || std::ilogb(largest) - e < DBL_MAX_EXP;
        }

        void scale_in_place(double* y, int64_t n, int e)
        {
            const double f = power_of_two(-e);
            for (int64_t i = 0; i < n; ++i)
                y[i] = times_power(y[i], f, -e);
        }

        void scale_terms(const model_spec& m, std::vector<double>& params, int e)
        {
            for (size_t i = static_cast<size_t>(first_term_slot(m)); i < params.size(); ++i)
                params[i] = std::ldexp(params[i], e);
        }

        double log_scale_shift(int64_t count, int e)
        {
            return static_cast<double>(count) * static_cast<double>(e) * cr_log(2.0);
        }
    }
}
