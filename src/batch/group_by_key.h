#ifndef ARMAFIT_BATCH_GROUP_BY_KEY_H
#define ARMAFIT_BATCH_GROUP_BY_KEY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace armafit
{
    // The rows of one key of a long-format table: its series, in the order of the rows.
    struct keyed_series
    {
        std::string key;
        std::vector<double> values; // every row's value, those that are not finite too
        int64_t error_line = 0;     // the line of the first value that cannot be an
                                    // observation (not finite, or missing); 0 when none
        std::string error;          // why, naming the file and that line; "" when none
    };

    // The series of many keys, in order of first appearance, each key held once.
    struct key_groups
    {
        std::vector<keyed_series> series;

        // The rest is group_of's own: an open-addressing table whose slots hold a place
        // in series plus 1 (0: empty) beside 32 bits of the key's hash, so that a probe
        // seldom compares a key, and the place found last, which rows of one key in a
        // run find at once.
        std::vector<uint64_t> slots;
        size_t last = 0;
    };

    // The place of key's series in groups.series, a new empty one at the end when key is
    // new.
    //   ensures: groups.series[result].key == key; no allocation for a key seen before;
    //            on an exception (memory) groups is as it was
    size_t group_of(key_groups& groups, std::string_view key);
}

#endif
