#ifndef ARMAFIT_CLI_READ_LONG_FORMAT_H
#define ARMAFIT_CLI_READ_LONG_FORMAT_H

#include "csv_fields.h"

#include "batch/group_by_key.h"

#include <cstdint>
#include <string>
#include <vector>

namespace armafit
{
    namespace batch
    {
        struct worker_pool;
    }
}

namespace armafit_cli
{
    // The columns of a long-format table: one row per observation, the series it belongs
    // to named by its key.
    struct long_format_layout
    {
        column_choice key;   // required
        column_choice value; // required
        column_choice time;  // optional: when given, each key's times must increase
        char separator = 0;  // 0: tab when the header holds one, else comma
    };

    // Reads a long-format CSV/TSV table from path ("-" is standard input) in one pass and
    // groups its rows by key.
    //   The first line that is neither blank nor a '#' comment is the header; after it
    //   only blank lines are skipped, so a key may start with '#'. Columns are chosen by
    //   header name or 1-based number; fields are split and quoted as for read_series
    //   (a key may hold the separator and "" for a quote), line ends and the byte-order
    //   mark too. Every row must have the chosen fields.
    //   Each value is a decimal number. One that is not finite (inf, nan, beyond the
    //   largest double) or an empty field is kept in the key's values (as inf or NaN)
    //   and marks the key: its error_line and error ("FILE:LINE: not a finite number:
    //   "inf"" or "FILE:LINE: no value") tell the first. Any other text is a fault of the
    //   file.
    //   With a time column, its fields are numbers when the first row's is one (then
    //   every row's must be a finite number), else text compared byte by byte (ISO 8601
    //   dates and times compare in time order); each key's times must strictly increase.
    //   A regular file (not standard input) is read in parts on the threads of pool, when
    //   given: parts of part_bytes, each cut at a line end, each thread grouping its part's
    //   rows, then joined in file order. part_bytes 0: the file shared out over the
    //   threads, at least 1 MiB a part, and two parts only when its first rows hold many
    //   keys in turn (each part keeps a copy of each of its keys).
    //   ensures: the keys in order of first appearance, each with its values in file
    //            order and at least one value; memory about the values' size, one copy of
    //            each key and, with a time column, of its last time; one warning on
    //            standard error when values underflowed (kept as 0 or subnormal); the
    //            same keys, values and messages (the first fault by line) whatever the
    //            parts and threads
    //   throws:  input_error naming the file and line at fault: those of read_series, the
    //            same column chosen twice, text that is not a number, a time that does not
    //            increase ("FILE:LINE: time "T" of key "K" is not after "T0" on line L"),
    //            or "FILE: no observations" when no row follows the header
    std::vector<armafit::keyed_series> read_long_format(const std::string& path,
                                                        const long_format_layout& layout,
                                                        armafit::batch::worker_pool* pool = nullptr,
                                                        uint64_t part_bytes = 0);
}

#endif
