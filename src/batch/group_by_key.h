#ifndef ARMAFIT_BATCH_GROUP_BY_KEY_H
#define ARMAFIT_BATCH_GROUP_BY_KEY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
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
        std::unordered_map<std::string, size_t> index; // key -> its place in series
    };

    // The place of key's series in groups.series, a new empty one at the end when key is
    // new.
    //   ensures: groups.series[result].key == key; no allocation for a key seen before
    size_t group_of(key_groups& groups, const std::string& key);
}

#endif
