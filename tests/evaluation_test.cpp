// The evaluation from coefficients against an independent reference, bit for bit.

#include "bit_pattern.h"
#include "model/evaluation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using armafit_test::bits;
using armafit_test::same_double;

namespace
{
    // A NaN serves three purposes here: an expected result, a coefficient that must never reach a
    // residual, and filler for output arrays. As filler it is strict, because an entry that is
    // left unwritten, or read before it is set, stays NaN or turns later sums into NaN.
    const double not_a_number = std::numeric_limits<double>::quiet_NaN();
    // Expected for sigma and value when a single observation leaves a nonzero residual, since n -
    // 1 is then 0 and its reciprocal is infinite.
    const double infinity = std::numeric_limits<double>::infinity();

    // The same generator as lcg_series in tests/reference/evaluation_reference.py: a
    // 64-bit LCG whose top 53 bits, scaled into [-4, 4), are exact in both languages.
    std::vector<double> lcg_series(uint64_t seed, int n)
    {
        uint64_t state = seed;
        std::vector<double> y;
        for (int i = 0; i < n; ++i)
        {
            // The state advances before it is used, so the seed itself never appears in the
            // series. The product wraps modulo 2^64, which is well defined for unsigned arithmetic
            // and part of the generator. Changing the constants, the type or this order changes
            // every series and invalidates the pasted results that depend on it.
            state = state * 6364136223846793005u + 1442695040888963407u;
            // The shift leaves an integer below 2^53, which a double holds exactly. Scaling gives
            // a value in [0, 1), then [0, 8), then [-4, 4). For example, a shifted state of 2^52
            // becomes 0.5, then 4.0, then 0.0. The result is a multiple of 2^-50 no larger than 4
            // in magnitude, so the subtraction does not round either.
            y.push_back(static_cast<double>(state >> 11) * 0x1p-53 * 8.0 - 4.0);
        }
        return y;
    }

    // One row of the table: the inputs of an evaluation first, then the results expected from it.
    // Rows are filled by position, and mu, delta and gamma, like S, sigma and value, are
    // neighbouring doubles, so swapping two fields here would still compile and silently change
    // what every row means.
    struct evaluation_case
    {
        // Becomes part of the test's name as well as the text printed on failure, so it has to be
        // unique and made of letters, digits and underscores, as GoogleTest requires.
        const char* name;
        // The autoregressive order. The first p observations get no residual of their own, so with
        // p at or above the series length nothing is computed and S is 0, as in ar_order_equals_n
        // and ar_order_above_n.
        int64_t p;
        // The moving-average order. When it exceeds p, the residual array grows by q - p leading
        // zeros that stand for residuals before the sample.
        int64_t q;
        // The length of this vector is n; the row has no separate count that could disagree with
        // it.
        std::vector<double> y;
        // Holds p entries, with the one at j - 1 applying to the observation j steps back. In
        // ar_order_equals_n the first is NaN, which shows that coefficients leave the residuals at
        // zero when there is no room for a recursion.
        std::vector<double> phi;
        // Holds q entries, with the one at j - 1 applying to the residual j steps back. In
        // ma_lag_one, 0.5 turns three observations of 1 into 1, then 1 - 0.5 = 0.5, then 1 - 0.25
        // = 0.75.
        std::vector<double> theta;
        // A level, not the constant that is subtracted: the constant is (1 - sum of phi) * mu. In
        // the intercept case that is 0.5 * 10 = 5, and 10 - 5 - 0.5 * 10 leaves 0.
        double mu;
        // Multiplies the index into the residual array, not into y, so leading zeros shift the
        // trend. With delta 1 and every observation 5, time_index_ma1 starts at index 1 and gives
        // 4, 3, 2, while time_index_ma2 starts at index 2 and gives 3, 2, 1.
        double delta;
        // Multiplies the square of the same index. In the quadratic case, gamma 2 subtracts 0, 2
        // and 8 from 1, 3 and 9, leaving 1 each time.
        double gamma;
        // When present it needs n + max(q - p, 0) entries, leading zeros included, because the
        // test compares as many entries as are listed here.
        std::vector<double> e; // the whole residual array; empty for the long series
        // The sum of squared residuals; the entries that are fixed at zero add nothing to it.
        double S;
        // The square root of S * (1 / (n - 1)). With one observation this is infinity for a
        // positive S and NaN for S = 0, because 0 times infinity is NaN.
        double sigma;
        // The objective, lower for a better fit. A perfect fit still has a finite value, because
        // 1e-9 is added to sigma squared before the logarithm is taken: three zero residuals give
        // about -28.3.
        double value;
    };

    // Made by `python3 tests/reference/evaluation_reference.py` (run from the repository
    // root) and pasted unchanged. The script follows the fixed order of operations with
    // Python doubles and a correctly rounded decimal logarithm, and checks the small worked
    // cases (up to no_parameters) against residuals and S worked out by hand. From
    // fractional_trend on, each case depends on the order of operations:
    // `evaluation_reference.py --matrix` recomputes every case with one order changed at a
    // time and lists the changes that each case catches; every change is caught.
    const std::vector<evaluation_case> evaluation_cases = {
        {"mean_only", 0, 0,
         {1.0, 2.0, 4.0},
         {}, {},
         2.0, 0.0, 0.0,
         {-0x1.0000000000000p+0, 0x0.0p+0, 0x1.0000000000000p+1},
         0x1.4000000000000p+2, 0x1.94c583ada5b53p+0, 0x1.48666d8536136p+2},
        {"ar_lag_one", 1, 0,
         {1.0, 0.5, 0.25},
         {0.5}, {},
         0.0, 0.0, 0.0,
         {0x0.0p+0, 0x0.0p+0, 0x0.0p+0},
         0x0.0p+0, 0x0.0p+0, -0x1.c53fd41f88db3p+4},
        {"ma_lag_one", 0, 1,
         {1.0, 1.0, 1.0},
         {}, {0.5},
         0.0, 0.0, 0.0,
         {0x0.0p+0, 0x1.0000000000000p+0, 0x1.0000000000000p-1, 0x1.8000000000000p-1},
         0x1.d000000000000p+0, 0x1.e768d399dc470p-1, 0x1.cdf8ce9fe5499p+1},
        {"intercept", 1, 0,
         {10.0, 10.0, 10.0},
         {0.5}, {},
         10.0, 0.0, 0.0,
         {0x0.0p+0, 0x0.0p+0, 0x0.0p+0},
         0x0.0p+0, 0x0.0p+0, -0x1.c53fd41f88db3p+4},
        {"time_index_ma1", 0, 1,
         {5.0, 5.0, 5.0},
         {}, {0.0},
         0.0, 1.0, 0.0,
         {0x0.0p+0, 0x1.0000000000000p+2, 0x1.8000000000000p+1, 0x1.0000000000000p+1},
         0x1.d000000000000p+4, 0x1.e768d399dc470p+1, 0x1.f1278b431f2e6p+2},
        {"time_index_ar1", 1, 0,
         {5.0, 5.0, 5.0},
         {0.0}, {},
         0.0, 1.0, 0.0,
         {0x0.0p+0, 0x1.0000000000000p+2, 0x1.8000000000000p+1},
         0x1.9000000000000p+4, 0x1.c48c6001f0ac0p+1, 0x1.e2e7f9549b67ap+2},
        {"time_index_ma2", 0, 2,
         {5.0, 5.0, 5.0},
         {}, {0.0, 0.0},
         0.0, 1.0, 0.0,
         {0x0.0p+0, 0x0.0p+0, 0x1.8000000000000p+1, 0x1.0000000000000p+1, 0x1.0000000000000p+0},
         0x1.c000000000000p+3, 0x1.52a7fa9d2f8eap+1, 0x1.ab3e5ac79e389p+2},
        {"quadratic", 0, 0,
         {1.0, 3.0, 9.0},
         {}, {},
         0.0, 0.0, 2.0,
         {0x1.0000000000000p+0, 0x1.0000000000000p+0, 0x1.0000000000000p+0},
         0x1.8000000000000p+1, 0x1.3988e1409212ep+0, 0x1.175c6095d77cfp+2},
        {"perfect_fit", 0, 0,
         {3.0, 3.0, 3.0},
         {}, {},
         3.0, 0.0, 0.0,
         {0x0.0p+0, 0x0.0p+0, 0x0.0p+0},
         0x0.0p+0, 0x0.0p+0, -0x1.c53fd41f88db3p+4},
        {"ar_order_equals_n", 3, 0,
         {2.0, -1.0, 7.0},
         {not_a_number, 2.0, -3.0}, {},
         4.0, 0.0, 0.0,
         {0x0.0p+0, 0x0.0p+0, 0x0.0p+0},
         0x0.0p+0, 0x0.0p+0, -0x1.c53fd41f88db3p+4},
        {"ar_order_above_n", 4, 1,
         {2.0, 7.0},
         {0.5, 0.25, 1.0, 2.0}, {0.3},
         0.0, 0.0, 0.0,
         {0x0.0p+0, 0x0.0p+0},
         0x0.0p+0, 0x0.0p+0, -0x1.2e2a8d6a5b3cdp+4},
        {"two_observations", 0, 0,
         {1.5, -0.25},
         {}, {},
         0.5, 0.0, 0.0,
         {0x1.0000000000000p+0, -0x1.8000000000000p-1},
         0x1.9000000000000p+0, 0x1.4000000000000p+0, 0x1.645f7dd30b15ep+1},
        {"one_observation_positive_S", 0, 0,
         {2.0},
         {}, {},
         0.5, 0.0, 0.0,
         {0x1.8000000000000p+0},
         0x1.2000000000000p+1, infinity, infinity},
        {"one_observation_zero_S", 1, 0,
         {2.0},
         {0.5}, {},
         0.0, 0.0, 0.0,
         {0x0.0p+0},
         0x0.0p+0, not_a_number, not_a_number},
        {"no_parameters", 0, 0,
         {1.0, -2.0, 0.5, 3.0},
         {}, {},
         0.0, 0.0, 0.0,
         {0x1.0000000000000p+0, -0x1.0000000000000p+1, 0x1.0000000000000p-1,
          0x1.8000000000000p+1},
         0x1.c800000000000p+3, 0x1.16f8334644df9p+1, 0x1.09586b55de241p+3},
        {"full_arma11_three_terms", 1, 1,
         {1.0, 2.5, 2.0, 3.5, 3.0, 4.2, 5.1, 4.8, 6.0, 6.3},
         {0.5}, {0.2},
         1.0, 0.1, 0.01,
         {0x0.0p+0, 0x1.63d70a3d70a3ep+0, -0x1.126e978d4fdf4p-2, 0x1.a9e1b089a0277p+0,
          -0x1.244a6223e1870p-3, 0x1.7a81dc0db2704p+0, 0x1.3e89de3ab35a1p+0,
          0x1.3e9bf20e7ac1cp-2, 0x1.9907900ea2d2ap+0, 0x1.8a77dadb6cf36p-1},
         0x1.789f965a738e9p+3, 0x1.24c01458e1e62p+0, 0x1.e0fc686fac818p+3},
        {"full_arma13_mean_drift", 1, 3,
         {1.0, 2.5, 2.0, 3.5, 3.0, 4.2, 5.1, 4.8, 6.0, 6.3},
         {0.2}, {0.1, 0.4, 0.3},
         0.2, 1.0, 0.0,
         {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, -0x1.b851eb851eb86p-1, -0x1.4978d4fdf3b65p+1,
          -0x1.7566cf41f212dp+0, -0x1.3698dcdb37c9ap+1, -0x1.f6325d4a5df22p+0,
          -0x1.25d750b44d7a0p+1, -0x1.d1a32d412bc47p+1, -0x1.9fee295bf7803p+1,
          -0x1.cbadffa1862e2p+1},
         0x1.e981f89fd7787p+5, 0x1.4dc06f592b7b6p+1, 0x1.745e6fa6ad618p+4},
        {"fractional_trend", 0, 0,
         lcg_series(6, 14),
         {}, {},
         0.3, 0.1, 0.03,
         {-0x1.8ea1942b5ac48p+1, -0x1.7c0d7e9add428p-5, 0x1.24e79ab9aab66p+1,
          -0x1.454637fa0b4b4p+1, 0x1.a80dc4e1fa90fp+0, -0x1.fadc2909822f2p+1,
          0x1.71c9a8b2675d5p+0, -0x1.91ad3d38ae49dp+0, -0x1.032f8f923ecc5p+1,
          0x1.0648ec3fa2d68p-5, -0x1.75765dd4f3555p+2, -0x1.7af796d2c5731p+2,
          -0x1.8985c21cec984p+2, -0x1.d6022175f6b46p+2},
         0x1.a2a567d39be60p+7, 0x1.00d01a2206ae6p+2, 0x1.368a89b7d3310p+5},
        {"intercept_against_ar_sum", 3, 0,
         {1.0, 1.0, 1.0, 1.0, 1.0, 1.0},
         {0.1, 0.2, 0.3}, {},
         1.0, 0.0, 0.0,
         {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x1.0000000000000p-53, 0x1.0000000000000p-53,
          0x1.0000000000000p-53},
         0x1.8000000000000p-105, 0x1.8c97ef43f7248p-54, -0x1.c53fd41f88db3p+5},
        {"arma33_mixed_magnitudes", 3, 3,
         lcg_series(22, 16),
         {0.81, -0.2437, 0.0173}, {-0.45, 0.127, -0.0031},
         1.7, -0.037, 0.0,
         {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x1.17ccf21e763b0p+1, -0x1.8b679c5deb8aep+1,
          -0x1.7fb25d9843ab2p+1, 0x1.444294d59e820p-2, 0x1.8c893a7842225p+1,
          -0x1.a6ce0a6f8930ep+1, 0x1.cea10e2e5c9f2p+1, -0x1.3de3532a4a1a8p+2,
          -0x1.4618468b9f8cfp+1, -0x1.5dc82002c47d4p+0, 0x1.02e9128ae9f7dp+2,
          -0x1.00efa9cb99047p+2, -0x1.9159b822e5de8p-1},
         0x1.ec6a877b3f2cdp+6, 0x1.6eb0f209aa14fp+1, 0x1.3857c370fda33p+5},
        {"arma14_offset_trend", 1, 4,
         lcg_series(21, 15),
         {0.33}, {0.21, -0.135, 0.0625, 0.0113},
         -0.6, 0.013, -0.0007,
         {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x1.117a728fd5e1cp+1, -0x1.d04399d9c9401p-2,
          -0x1.9513f71e0b16ap+1, -0x1.a6c876dc9c7e5p+0, -0x1.31a9fe5cd4294p-3,
          -0x1.59675a1a371c5p+1, 0x1.fc19fd78745c4p-3, 0x1.1b9877d5e87f7p+2,
          -0x1.e0eff04b21c30p+1, 0x1.9a569b0af5648p+2, 0x1.f91f64b5845c0p-2,
          0x1.e957a43646700p-8, 0x1.d0e7657b57ab4p+0, 0x1.1683ba20c397cp+1},
         0x1.b00f65c9cb008p+6, 0x1.638a27946c047p+1, 0x1.20dd8b9325ecep+5},
        {"arma21_quadratic", 2, 1,
         lcg_series(37, 12),
         {0.52, -0.31}, {0.27},
         0.4, 0.0, 0.011,
         {0x0.0p+0, 0x0.0p+0, -0x1.400f90d96491cp-1, 0x1.0195c864f4c8ep+1,
          -0x1.bdb4eb2f25b1ep+0, -0x1.73202b41aa3d0p+0, 0x1.e056c4b05592bp+0,
          -0x1.8f73c82b2dda0p+0, 0x1.b01aecc066878p-1, -0x1.eb30768ab56f1p+1,
          0x1.b5d72859ba966p+1, -0x1.7bf495f1c2622p+1},
         0x1.9bd4931fe512ap+5, 0x1.14e73197ea4b2p+1, 0x1.9c972fbc47d51p+4},
        {"arma52_long_ar", 5, 2,
         lcg_series(24, 20),
         {0.38, -0.121, 0.0457, 0.2, -0.0093}, {-0.36, 0.088},
         0.9, 0.0, 0.0,
         {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x0.0p+0, -0x1.8a5439218784dp+1,
          -0x1.2c00c6ca29368p+0, -0x1.3e1eb87c8ebebp+1, -0x1.fc54e35761f1dp+1,
          0x1.11f0b1d950960p-3, -0x1.c0b720dec3207p+0, -0x1.267314fa9f36cp-1,
          0x1.b085aa5fe002ap+0, -0x1.66ac59aee5a6cp+0, 0x1.427d43d068045p+1,
          -0x1.024b00017f393p+0, -0x1.bc96440dac0f6p+0, -0x1.0b38475d6462dp+1,
          -0x1.3148a90f9eda2p+2, -0x1.251493cae133cp+0},
         0x1.3f6b5d22b8800p+6, 0x1.06697d96d8d20p+1, 0x1.51e4531ff25c2p+5},
        {"arma25_long_ma", 2, 5,
         lcg_series(34, 20),
         {0.71, -0.15}, {0.41, -0.173, 0.059, 0.0227, -0.0041},
         -0.35, 0.023, 0.0,
         {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x0.0p+0, -0x1.6b5548adc54acp+2,
          0x1.e4633f44cbe81p+2, -0x1.c666b65bb1ad6p+2, 0x1.651fa4ce22f19p+2,
          -0x1.928ffd987faa8p+2, 0x1.45d04783a90fap+2, -0x1.5512f85956176p+1,
          -0x1.470a77bf80842p+1, 0x1.71d2005da642cp+1, -0x1.33b338787ba34p+2,
          0x1.6031109f1eaa4p-1, 0x1.4e88f93e56e51p+0, -0x1.0b37a1d632f7bp+2,
          0x1.e6b728374261ap+2, -0x1.d6f36be3d813ep+2, 0x1.905570559f1c0p+1,
          -0x1.383b2e5511ba8p+2, 0x1.8fc8ef4f00196p+1},
         0x1.c8914a368b9c0p+8, 0x1.39bad0339120dp+2, 0x1.dd5fbd05f0b41p+5},
        {"arma44_trend", 4, 4,
         lcg_series(41, 22),
         {0.29, -0.187, 0.0619, 0.0133}, {0.37, -0.093, 0.0411, -0.0077},
         0.45, -0.019, 0.0006,
         {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x0.0p+0, -0x1.698bfeb1e640ep+1, -0x1.c2ec1ea8e2cb7p+0,
          0x1.0a345cf5c8458p+0, -0x1.c874cdd9eb3bbp+0, -0x1.0a61df9642788p+1,
          -0x1.62528d190dd89p-1, -0x1.151206f5b8feep+1, -0x1.bee63be01bf28p-4,
          -0x1.65a210ee8e5b3p+1, -0x1.981570c6f9f1ap+0, 0x1.6eb8aa62ccd98p-2,
          0x1.fc5426555c27cp+0, 0x1.87afd5cdf351fp+0, -0x1.2dfebf2a18630p+0,
          -0x1.93fbe2d0138b1p+1, 0x1.3de04278db6dcp+2, -0x1.aee8406ac4aaep+2,
          0x1.0aa45fa3cb986p+1},
         0x1.fd3565d977198p+6, 0x1.3b268ff4c3955p+1, 0x1.94501294baaf6p+5},
        {"arma55_both_long", 5, 5,
         lcg_series(43, 24),
         {0.44, -0.137, 0.0529, -0.0181, 0.0071}, {-0.31, 0.119, -0.0463, 0.0217, -0.0059},
         -0.8, 0.0, 0.0,
         {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x1.74c78761fe504p+2,
          0x1.3b477e00bd2c0p-3, 0x1.be721e7da1ff8p+1, 0x1.7b57752395fdap+1, 0x1.390e0f562f227p+1,
          0x1.5a3656ae90248p-4, 0x1.1eea7e84c4ac7p+1, 0x1.b26a5c75d01dbp+0, 0x1.a79323dcd56a7p-1,
          -0x1.31fe83860ae68p+1, 0x1.25c5da1bd4436p+2, 0x1.dda9cdd75b4d0p+0,
          0x1.b18d5cde62abcp+0, 0x1.9251e657d98bbp+1, 0x1.2531dbf2f6886p-2, 0x1.9b45604499144p-1,
          0x1.ec07f46f44ac0p+0, -0x1.6423745d99b07p+1, 0x1.a3cf2285bbfcep+1},
         0x1.0ed176c6d7411p+7, 0x1.3693d7294c0c0p+1, 0x1.b6a02847e65e8p+5},
        {"arma71_run_time_ar", 7, 1,
         lcg_series(47, 26),
         {0.23, -0.11, 0.071, -0.043, 0.029, -0.017, 0.0089}, {0.47},
         0.6, 0.011, 0.0,
         {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x0.0p+0,
          0x1.3db308dc2ecd8p+0, -0x1.ca39b391eda2ap+1, 0x1.037e8991f72ccp+2,
          -0x1.187336551eed0p-4, -0x1.cfb420fd0284fp+0, 0x1.4070844cd91bfp+0,
          -0x1.1438e4145dc74p+1, 0x1.1511db5c618ecp-2, -0x1.d7654f866b74dp+1,
          0x1.19aa800bb84d8p-1, -0x1.260d8c976ad2dp+2, 0x1.10699e023ddb7p+1,
          -0x1.6c0028d8af678p-1, -0x1.3442e368cf549p+1, 0x1.83f95b48962f8p+0,
          0x1.52c143a050fcbp-1, -0x1.5bae918b86751p+0, 0x1.9a7178241308cp+1,
          -0x1.5eac03213cd51p+2},
         0x1.0624be3b4334fp+7, 0x1.2515ec5df3fffp+1, 0x1.cf741fa6c51d8p+5},
        {"arma17_run_time_ma", 1, 7,
         lcg_series(53, 26),
         {-0.38}, {0.26, -0.14, 0.083, -0.051, 0.033, -0.019, 0.0097},
         0.15, 0.0, 0.0,
         {0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x0.0p+0, 0x0.0p+0,
          0x1.0f2edf04145c4p+0, 0x1.9f9226a2252e2p+1, -0x1.33bf13c130452p-2,
          -0x1.2626670151e29p+1, -0x1.d9500b544e015p+0, -0x1.2d10e30408c02p+1,
          0x1.8deb73c1bef62p+1, -0x1.50f1dd59e9874p-1, -0x1.66f39c159c492p+0,
          -0x1.4f9228fbfd4f6p-3, -0x1.1cfa22a54fe24p-1, -0x1.17d91f85d1483p+2,
          0x1.5863777a6eb42p+0, -0x1.dd0c0486ebc1dp-1, 0x1.ddf398335e0d0p-5,
          0x1.bcf631722213fp+0, 0x1.b1906268d2ccbp+0, 0x1.a3299dc4ffc69p+1,
          -0x1.14e5b7b403aa4p-3, -0x1.39504043805c4p+0, 0x1.8f50c099f7225p+1,
          0x1.bd65b40938220p+1, -0x1.595a5e3c1c723p+1, -0x1.f9c553628f941p+0,
          -0x1.88ffad7882ffap+1},
         0x1.e30f9b5d0f67ap+6, 0x1.1953a22d6c016p+1, 0x1.c6efb62e9e24ap+5},
        {"long_mean_only", 0, 0,
         lcg_series(34, 2000),
         {}, {},
         0.1, 0.0, 0.0,
         {},
         0x1.4fcd8e30686b1p+13, 0x1.28c543677f410p+1, 0x1.1a73c33e67860p+12},
        {"long_arma33_trend", 3, 3,
         lcg_series(10, 1000),
         {0.45, -0.17, 0.063}, {0.3, 0.071, -0.0123},
         0.25, 0.0013, -1.7e-06,
         {},
         0x1.0c0b9be1779f4p+13, 0x1.771099388fe77p+1, 0x1.37b03ad4cec4dp+11},
        {"long_arma13_offset", 1, 3,
         lcg_series(19, 301),
         {-0.27}, {0.52, -0.19, 0.043},
         -0.11, 0.0021, 0.0,
         {},
         0x1.0eb1c1d3ac334p+11, 0x1.57e6c2146110fp+1, 0x1.6a0b09e64c9e6p+9},
    };

    // Failures name the case instead of dumping its bytes.
    void PrintTo(const evaluation_case& c, std::ostream* os)
    {
        *os << c.name;
    }

    // Carries no state of its own; it only ties the table's rows to the test below, so each row
    // runs and fails separately.
    class evaluation_test : public ::testing::TestWithParam<evaluation_case>
    {
    };

    TEST_P(evaluation_test, matches_the_reference_bit_for_bit)
    {
        const evaluation_case& c = GetParam();
        const int64_t n = static_cast<int64_t>(c.y.size());
        // The number of leading slots that let the first computed residual look back q places
        // without leaving the array. For p = 1 and q = 3 it is 2, so the first computed index is 3
        // and the recursion reads indices 2, 1 and 0.
        const int64_t M = std::max<int64_t>(c.q - c.p, 0);
        // Fatal on purpose: the buffer below is sized from n + M, so if the library counted
        // differently, evaluate could write beyond it.
        ASSERT_EQ(armafit::residual_count(c.p, c.q, n), n + M);
        // Garbage where the untouched entries must read 0.0, and a guard past the end.
        std::vector<double> e(static_cast<std::size_t>(n + M + 1), not_a_number);
        const double guard = -12345.5;
        e.back() = guard;
        // The arrays still belong to the case, which outlives the call. For order 0 the vector is
        // empty and its pointer must not be read.
        const armafit::coefficients k{c.phi.data(), c.theta.data(), c.mu, c.delta, c.gamma};

        const armafit::evaluation result = armafit::evaluate(c.p, c.q, c.y.data(), n, k, e.data());

        // A plain == would not do for these two checks, since the NaN expected in
        // one_observation_zero_S is unequal even to itself.
        EXPECT_TRUE(same_double(result.sigma, c.sigma)) << "sigma";
        EXPECT_TRUE(same_double(result.value, c.value)) << "value";
        // The first p + M entries, which equals max(p, q), precede the recursion. The bound is
        // capped at the array's length for p above n: ar_order_above_n has p = 4 and n = 2, so
        // only 2 entries exist. Comparing bits also rejects -0.0. This check covers the long
        // series too, which list no residuals.
        for (int64_t t = 0; t < std::min(c.p + M, n + M); ++t)
            EXPECT_EQ(bits(e[t]), bits(0.0)) << "unwritten residual " << t;
        for (std::size_t t = 0; t < c.e.size(); ++t)
            EXPECT_TRUE(same_double(e[t], c.e[t])) << "residual " << t;
        EXPECT_EQ(bits(e.back()), bits(guard)) << "written past the residual array";
        // With two observations the scaling factor is exactly 1, so sigma must be the root of S
        // with no further rounding. In two_observations, S = 1 + 0.5625 = 1.5625 and sigma is
        // 1.25; dividing by n instead would give about 0.88.
        if (n == 2)
        {
            EXPECT_EQ(bits(result.sigma), bits(std::sqrt(c.S))) << "n - 1 is 1";
        }
    }

    INSTANTIATE_TEST_SUITE_P(cases, evaluation_test, ::testing::ValuesIn(evaluation_cases),
                             [](const ::testing::TestParamInfo<evaluation_case>& info)
                             { return std::string(info.param.name); });

    // The worked example in decimal, by hand: residuals (-1, 0, 2), S = 5 over n - 1 = 2.
    TEST(evaluation_by_hand, mean_only_on_one_two_four)
    {
        const double y[] = {1.0, 2.0, 4.0};
        // NaN compares unequal to everything, so an entry that evaluate failed to write would fail
        // its check below.
        double e[3] = {not_a_number, not_a_number, not_a_number};
        // Both orders are 0, so null coefficient arrays are valid and must stay unread. With no
        // phi to sum, the constant subtracted is mu itself, 2.
        const armafit::coefficients k{nullptr, nullptr, 2.0, 0.0, 0.0};
        const armafit::evaluation result = armafit::evaluate(0, 0, y, 3, k, e);
        // Exact comparison is sound here because the inputs and differences are small integers,
        // which doubles represent without rounding.
        EXPECT_EQ(e[0], -1.0);
        EXPECT_EQ(e[1], 0.0);
        EXPECT_EQ(e[2], 2.0);
        // 5 * (1 / 2) is exactly 2.5, so both sides take the root of the same number and no
        // tolerance is needed.
        EXPECT_EQ(result.sigma, std::sqrt(2.5));
    }
}
