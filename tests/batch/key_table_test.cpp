// The key table: each key once, by its exact bytes, from one thread and from many at once;
// and rows grouped by key in place.
#include "batch/grouped_series.h"
#include "batch/key_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    armafit::key_id add(armafit::key_table& t, const std::string& key)
    {
        return armafit::find_or_add(t, key, armafit::key_hash(key));
    }

    TEST(key_table, one_number_per_exact_key)
    {
        std::unique_ptr<armafit::key_table> t(new armafit::key_table);
        // Keys that differ in length only, in blanks or case only, the empty key, one with
        // a NUL, and one beyond a short string.
        const std::string long_key(100, 'k');
        const std::vector<std::string> keys = {"b",      "a", "",   "ab", long_key, "a ",
                                               " a",     "A", "a\t", std::string("a\0", 2)};
        std::vector<armafit::key_id> ids;
        for (const std::string& k : keys)
            ids.push_back(add(*t, k));
        for (size_t i = 0; i < keys.size(); ++i)
        {
            EXPECT_EQ(add(*t, keys[i]), ids[i]) << i;
            EXPECT_EQ(armafit::key_bytes(*t, ids[i]), keys[i]) << i;
            for (size_t j = 0; j < i; ++j)
                EXPECT_NE(ids[i], ids[j]) << i << " " << j;
        }
        const armafit::key_numbering n = armafit::number_keys(*t);
        ASSERT_EQ(n.count, keys.size());
        std::vector<bool> seen(keys.size(), false);
        for (armafit::key_id id : ids)
        {
            const uint32_t d = armafit::dense_id(n, id);
            ASSERT_LT(d, keys.size());
            EXPECT_FALSE(seen[d]);
            seen[d] = true;
        }
    }

    TEST(key_table, many_keys_from_many_threads)
    {
        // 8 threads add the same 40000 keys (sharing long prefixes, differing in one byte)
        // in different orders while the shards grow: every thread gets the same number
        // for a key, and the numbers are 40000 different ones.
        std::unique_ptr<armafit::key_table> t(new armafit::key_table);
        const size_t count = 40000, threads = 8;
        auto key = [](size_t i) { return "store/" + std::string(40, 'x') + std::to_string(i); };
        std::vector<std::vector<armafit::key_id>> got(threads, std::vector<armafit::key_id>(count));
        std::vector<std::thread> workers;
        for (size_t w = 0; w < threads; ++w)
            workers.emplace_back([&, w] {
                for (size_t j = 0; j < count; ++j)
                {
                    const size_t i = (j * 7919 + w * 131) % count;
                    got[w][i] = add(*t, key(i));
                }
            });
        for (std::thread& w : workers)
            w.join();
        const armafit::key_numbering n = armafit::number_keys(*t);
        ASSERT_EQ(n.count, count);
        std::vector<bool> seen(count, false);
        for (size_t i = 0; i < count; ++i)
        {
            for (size_t w = 1; w < threads; ++w)
                ASSERT_EQ(got[w][i], got[0][i]) << i;
            ASSERT_EQ(armafit::key_bytes(*t, got[0][i]), key(i));
            const uint32_t d = armafit::dense_id(n, got[0][i]);
            ASSERT_FALSE(seen[d]);
            seen[d] = true;
        }
    }

    TEST(group_rows, keys_in_order_of_first_appearance_rows_in_order)
    {
        // Keys numbered 0..3 with rows 2 0 2 3 0 2 (key 1 has none): by hand, places
        // 2 -> 0, 0 -> 1, 3 -> 2, and values grouped 10 12 15 | 11 14 | 13.
        std::vector<double> values = {10, 11, 12, 13, 14, 15};
        std::vector<uint32_t> rows = {2, 0, 2, 3, 0, 2};
        std::vector<uint64_t> starts;
        const std::vector<uint32_t> place =
            armafit::group_rows(values.data(), rows.data(), rows.size(), 4, starts);
        EXPECT_EQ(place, (std::vector<uint32_t>{1, 0xFFFFFFFFu, 0, 2}));
        EXPECT_EQ(values, (std::vector<double>{10, 12, 15, 11, 14, 13}));
        EXPECT_EQ(starts, (std::vector<uint64_t>{0, 3, 5, 6, 6}));
    }
}
