// Starts from regressions shared between candidates: a long autoregression kept from one
// candidate must give every later one the very start it would have computed alone.
#include "series.h"

#include "analysis/choice/hannan_rissanen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace armafit::analysis;

    std::vector<model_spec> candidates()
    {
        std::vector<model_spec> out;
        for (int terms = 0; terms < 3; ++terms)
            for (int32_t p = 0; p <= 5; ++p)
                for (int32_t q = 0; p + q <= 5; ++q)
                {
                    model_spec m;
                    m.p = p;
                    m.q = q;
                    m.mean = terms == 1;
                    m.drift = terms == 2;
                    out.push_back(m);
                }
        return out;
    }

    TEST(hannan_rissanen_start, shared_long_regressions_give_the_same_bits)
    {
        // n = 30: the long order depends on p + q and the rows left, so few are shared;
        // n = 1000: one per set of deterministic terms and, with a drift, offset.
        for (int64_t n : {30, 1000})
        {
            const std::vector<double> y = analysis_test::arma11(analysis_test::lcg(n, 5), 0.6, 0.3, 1.0);
            long_autoregressions shared;
            for (int pass = 0; pass < 2; ++pass)
                for (const model_spec& m : candidates())
                {
                    const std::string name = "n = " + std::to_string(n) + ", ARMA(" + std::to_string(m.p) +
                                             "," + std::to_string(m.q) + ")" + (m.mean ? " mean" : "") +
                                             (m.drift ? " drift" : "");
                    const std::vector<double> alone = hannan_rissanen_start(m, y.data(), n);
                    const std::vector<double> kept = hannan_rissanen_start(m, y.data(), n, shared);
                    EXPECT_EQ(kept, alone) << name << ", pass " << pass;
                    if (m.q > 0 && n == 1000)
                    {
                        EXPECT_FALSE(alone.empty()) << name;
                    }
                }
            // With a drift the time index starts at max(0, q - p), 0 .. 5 for q > 0.
            if (n == 1000)
            {
                EXPECT_EQ(shared.done.size(), 2u + 6u) << "one long regression per set of terms";
            }
        }
    }

    TEST(hannan_rissanen_start, a_rank_deficient_long_regression_is_kept_as_such)
    {
        // A constant series: its lags and the mean's column are the same column.
        const std::vector<double> y(200, 3.0);
        model_spec m;
        m.p = 1;
        m.q = 1;
        m.mean = true;
        long_autoregressions shared;
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_TRUE(hannan_rissanen_start(m, y.data(), 200, shared).empty()) << pass;
        ASSERT_EQ(shared.done.size(), 1u);
        EXPECT_FALSE(shared.done[0].full_rank);
    }
}
