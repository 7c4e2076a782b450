/*
 * Turns what the long-format reader returns into plain strings and vectors that a test can compare
 * with literals. read_keys runs the reader on a path and layout and passes the grouped result to
 * series_of, which copies it out key by key in index order. Each copy owns its key, values and
 * error text.
 */
#ifndef ARMAFIT_TESTS_CLI_KEYED_SERIES_H
#define ARMAFIT_TESTS_CLI_KEYED_SERIES_H

#include "read/read_long_format.h"

#include <string>
#include <vector>

namespace armafit_test
{
    // One key of a long-format reading, as the tests compare it.
    struct keyed_series
    {
        std::string key;
        std::vector<double> values;
        int64_t error_line = 0; // 0: no error
        std::string error;
    };

    inline std::vector<keyed_series> series_of(const armafit::grouped_series& g)
    {
        std::vector<keyed_series> out;
        for (size_t i = 0; i < key_count(g); ++i)
        {
            keyed_series s;
            s.key = std::string(key_of(g, i));
            s.values.assign(values_of(g, i), values_of(g, i) + size_of(g, i));
            // A null pointer means the key has no error; error_line then stays 0 and error empty.
            if (const armafit::key_error* e = error_of(g, i))
            {
                s.error_line = e->line;
                s.error = e->text;
            }
            out.push_back(std::move(s));
        }
        return out;
    }

    // read_long_format's keys, as the tests compare them.
    inline std::vector<keyed_series> read_keys(const std::string& path,
                                               const armafit_cli::long_format_layout& layout,
                                               armafit::batch::worker_pool* pool = nullptr,
                                               uint64_t part_bytes = 0)
    {
        // The temporary grouped result lives until series_of has returned, so the copies are
        // complete before it goes.
        return series_of(armafit_cli::read_long_format(path, layout, pool, part_bytes));
    }
}

#endif
