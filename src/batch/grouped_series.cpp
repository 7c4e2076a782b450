/*
 * Groups the values of many keys within their own array, key after key. place_rows counts each
 * key's rows and turns rows from key numbers into target positions, and move_into_place then
 * permutes the values by them, so the order of the two matters. error_of uses a binary search and
 * relies on errors being sorted by key.
 */
#include "grouped_series.h"

#include <algorithm>

namespace armafit
{
    const key_error* error_of(const grouped_series& g, size_t i)
    {
        const auto found = std::lower_bound(
            g.errors.begin(), g.errors.end(), i,
            [](const key_error& e, size_t key) { return e.key < key; });
        return found != g.errors.end() && found->key == i ? &*found : nullptr;
    }

    std::vector<uint32_t> place_rows(uint32_t* rows, size_t n, size_t keys,
                                     std::vector<uint64_t>& starts)
    {
        const uint32_t none = 0xFFFFFFFFu;
        std::vector<uint32_t> place(keys, none);
        std::vector<uint64_t> count;
        count.reserve(keys);
        for (size_t r = 0; r < n; ++r)
        {
            uint32_t& p = place[rows[r]];
            if (p == none)
            {
                p = static_cast<uint32_t>(count.size());
                count.push_back(0);
            }
            ++count[p];
        }
        // For rows 2, 0, 2 and 3 keys, key 2 gets place 0 and key 0 place 1. The counts 2, 1 give
        // starts 0, 2, 3, 3, and rows become 0, 2, 1.
        starts.assign(keys + 1, 0);
        for (size_t p = 0; p < count.size(); ++p)
            starts[p + 1] = starts[p] + count[p];
        for (size_t p = count.size(); p < keys; ++p)
            starts[p + 1] = starts[p];
        // Each row's place in row order, so that a key's rows keep their order; count
        // becomes each key's next free place.
        for (size_t p = 0; p < count.size(); ++p)
            count[p] = starts[p];
        for (size_t r = 0; r < n; ++r)
            rows[r] = static_cast<uint32_t>(count[place[rows[r]]]++);
        return place;
    }

    void move_into_place(double* values, uint32_t* to, size_t n)
    {
        // A row goes where it belongs, and the row it displaces is looked at next.
        for (size_t r = 0; r < n; ++r)
            while (to[r] != r)
            {
                // Each swap puts one value into its final position t, so the nested loops make
                // fewer than n swaps in all.
                const uint32_t t = to[r];
                std::swap(values[r], values[t]);
                std::swap(to[r], to[t]);
            }
    }

    std::vector<uint32_t> group_rows(double* values, uint32_t* rows, size_t n, size_t keys,
                                     std::vector<uint64_t>& starts)
    {
        std::vector<uint32_t> place = place_rows(rows, n, keys, starts);
        move_into_place(values, rows, n);
        return place;
    }
}
