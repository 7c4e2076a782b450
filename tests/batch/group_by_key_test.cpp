// Grouping by key: each key once, in order of first appearance.
#include "batch/group_by_key.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    TEST(group_by_key, keys_in_order_of_first_appearance)
    {
        armafit::key_groups g;
        // Keys that differ in length only, the empty key, and one beyond a short string.
        const std::string long_key(100, 'k');
        const std::string rows[] = {"b", "a", "b", "", "ab", long_key, "a", "", long_key};
        const size_t expected[] = {0, 1, 0, 2, 3, 4, 1, 2, 4};
        for (size_t i = 0; i < 9; ++i)
            EXPECT_EQ(armafit::group_of(g, rows[i]), expected[i]) << i;
        ASSERT_EQ(g.series.size(), 5u);
        const std::string keys[] = {"b", "a", "", "ab", long_key};
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(g.series[i].key, keys[i]);
            EXPECT_TRUE(g.series[i].values.empty());
            EXPECT_EQ(g.series[i].error_line, 0);
        }
    }

    TEST(group_by_key, many_keys_through_the_table_growing)
    {
        // Enough keys for the table to grow many times; keys that share long prefixes and
        // differ in one byte; looked up again in another order, interleaved with the last.
        armafit::key_groups g;
        const size_t count = 50000;
        auto key = [](size_t i) { return "store/" + std::string(40, 'x') + std::to_string(i); };
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(armafit::group_of(g, key(i)), i);
        for (size_t j = 0; j < count; ++j)
        {
            const size_t i = (j * 7919) % count;
            ASSERT_EQ(armafit::group_of(g, key(i)), i);
            ASSERT_EQ(armafit::group_of(g, key(count - 1 - i)), count - 1 - i);
        }
        ASSERT_EQ(g.series.size(), count);
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(g.series[i].key, key(i));
    }
}
