#include "analysis/choice/fourier_pairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

using namespace armafit::analysis;

namespace
{
    using pairs = std::vector<int32_t>;

    // A criterion read from a table of sets; a set not in it scores +inf.
    struct table_score
    {
        std::map<pairs, double> table;
        std::vector<pairs> asked;
        double operator()(const std::vector<fourier_term>& terms)
        {
            pairs k;
            for (const fourier_term& t : terms)
                k.push_back(t.pairs);
            asked.push_back(k);
            const auto it = table.find(k);
            return it == table.end() ? std::numeric_limits<double>::infinity() : it->second;
        }
    };

    pairs chosen_pairs(const fourier_choice& c)
    {
        pairs k;
        for (const fourier_term& t : c.chosen)
            k.push_back(t.pairs);
        return k;
    }
}

TEST(FourierPairsLimit, HalfThePeriodLessTheZeroSineAndAtMostTen)
{
    const struct
    {
        double P;
        int32_t limit;
    } cases[] = {{3.0, 1}, {4.0, 1}, {5.0, 2}, {7.0, 3}, {12.0, 5}, {13.0, 6},
                 {52.18, 10}, {24.0, 10}, {21.5, 10}, {20.0, 9}, {2.5, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(fourier_pairs_limit(c.P), c.limit) << c.P;
}

TEST(ChooseFourierPairs, EachRoundKeepsTheBestSingleStepUntilNoneImproves)
{
    // A bowl with its floor at (3, 2); the second period's step is the better one in the
    // first round, the first period's in the next two.
    table_score s;
    s.table = {{{1, 1}, 10.0}, {{2, 1}, 9.0}, {{1, 2}, 8.0}, {{2, 2}, 6.0}, {{1, 3}, 7.5},
               {{3, 2}, 5.0}, {{2, 3}, 6.5}, {{4, 2}, 5.5}, {{3, 3}, 5.2}};
    const fourier_choice c = choose_fourier_pairs({24.0, 168.0}, std::ref(s));
    EXPECT_EQ(chosen_pairs(c), (pairs{3, 2}));
    EXPECT_EQ(c.chosen[0].period, 24.0);
    EXPECT_EQ(c.chosen[1].period, 168.0);
    EXPECT_EQ(c.criterion, 5.0);
    const std::vector<pairs> order = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 3},
                                      {3, 2}, {2, 3}, {4, 2}, {3, 3}};
    EXPECT_EQ(s.asked, order);
    ASSERT_EQ(c.trials.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(c.trials[i].pairs, order[i]);
}

TEST(ChooseFourierPairs, FailedFitsTiesAndLimits)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    {
        // A fit that failed (NaN) is never kept, even beside a worse finite one.
        table_score s;
        s.table = {{{1}, 3.0}, {{2}, nan}};
        const fourier_choice c = choose_fourier_pairs({12.0}, std::ref(s));
        EXPECT_EQ(chosen_pairs(c), (pairs{1}));
        EXPECT_TRUE(std::isinf(c.trials[1].criterion));
    }
    {
        // An equal criterion is no improvement, and an equal pair of steps keeps the first.
        table_score s;
        s.table = {{{1, 1}, 4.0}, {{2, 1}, 3.0}, {{1, 2}, 3.0}, {{3, 1}, 3.0}, {{2, 2}, 3.0}};
        const fourier_choice c = choose_fourier_pairs({7.0, 12.0}, std::ref(s));
        EXPECT_EQ(chosen_pairs(c), (pairs{2, 1}));
    }
    {
        // A period of 4 takes one pair only: the search never asks for a second.
        table_score s;
        s.table = {{{1, 1}, 4.0}, {{1, 2}, 3.0}, {{1, 3}, 2.0}, {{1, 4}, 1.0}};
        const fourier_choice c = choose_fourier_pairs({4.0, 9.0}, std::ref(s));
        EXPECT_EQ(chosen_pairs(c), (pairs{1, 4}));
        for (const pairs& k : s.asked)
            EXPECT_EQ(k[0], 1);
    }
}
