#ifndef ARMAFIT_BATCH_GROUPED_SERIES_H
#define ARMAFIT_BATCH_GROUPED_SERIES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace armafit
{
    // Why a key's rows cannot be a series: its first value that cannot be an observation.
    struct key_error
    {
        size_t key = 0;       // the key's place
        int64_t line = 0;     // the line of that value
        std::string text;     // why, naming the file and that line
    };

    // The series of many keys, in order of first appearance, the values of all of them in
    // one array, key after key, each key's in the order of its rows.
    struct grouped_series
    {
        std::vector<double> values;       // every row's value, those that are not finite too
        std::vector<uint64_t> starts;     // key i's values: [starts[i], starts[i + 1])
        std::string key_bytes;            // the keys one after another
        std::vector<uint64_t> key_ends;   // key i's bytes end at key_ends[i]
        std::vector<key_error> errors;    // at most one a key, by place
    };

    inline size_t key_count(const grouped_series& g) { return g.key_ends.size(); }

    //   requires: i < key_count(g)
    inline std::string_view key_of(const grouped_series& g, size_t i)
    {
        const uint64_t begin = i == 0 ? 0 : g.key_ends[i - 1];
        return std::string_view(g.key_bytes).substr(begin, g.key_ends[i] - begin);
    }

    //   requires: i < key_count(g)
    inline const double* values_of(const grouped_series& g, size_t i)
    {
        return g.values.data() + g.starts[i];
    }

    //   requires: i < key_count(g)
    inline size_t size_of(const grouped_series& g, size_t i)
    {
        return static_cast<size_t>(g.starts[i + 1] - g.starts[i]);
    }

    // The error of key i, or nullptr when its rows are a series.
    const key_error* error_of(const grouped_series& g, size_t i);

    // Where the rows of keys go when grouped: row r belongs to key rows[r] (a number below
    // keys), and the keys get places 0, 1, ... in order of first appearance.
    //   requires: rows holds n entries, n < 2^32
    //   ensures:  rows[r] becomes row r's place among all rows grouped key after key in
    //             order of places, each key's rows in row order; starts (keys + 1 entries,
    //             those of keys without rows repeated at the end) tells where each key's
    //             rows start; the result: for each key number, its place (keys without
    //             rows: 2^32 - 1)
    std::vector<uint32_t> place_rows(uint32_t* rows, size_t n, size_t keys,
                                     std::vector<uint64_t>& starts);

    // Moves values[r] to values[to[r]] for every r, in place, one cycle of the permutation
    // after another.
    //   requires: to a permutation of [0, n); ensures: to[r] == r for every r
    void move_into_place(double* values, uint32_t* to, size_t n);

    // Groups rows in place: place_rows, then the values moved to the places.
    //   requires: values and rows hold n entries, n < 2^32
    std::vector<uint32_t> group_rows(double* values, uint32_t* rows, size_t n, size_t keys,
                                     std::vector<uint64_t>& starts);
}

#endif
