#ifndef ARMAFIT_CLI_READ_LONG_FORMAT_H
#define ARMAFIT_CLI_READ_LONG_FORMAT_H

#include "csv_fields.h"

#include "batch/grouped_series.h"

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
        bool gaps = false;   // a missing value is a gap (NaN) that marks no key
    };

    // Reads a long-format CSV/TSV table from path ("-" is standard input) and groups its
    // rows by key.
    //   Blank lines are skipped; a line that starts with '#' is a row like any other (a
    //   key may start with '#', quoted or not). The first record is the header when a
    //   column is chosen by name, or when its value field is not a number (the rule of
    //   read_series); without a header it is the first row. Every row must have as many
    //   fields as that first record. Fields are split as split_fields says: a quoted field
    //   keeps every byte between its quotes, line ends too, so a key is exactly what the
    //   file says; an unquoted one loses the blanks around it. Line ends and the byte-order
    //   mark are read as for read_series.
    //   Each value is a decimal number. A missing value (empty, NA, null, NULL, or NaN in
    //   any case) or one that is not finite (inf, beyond the largest double) is kept (as NaN
    //   or inf) and marks its key: its error ("FILE:LINE: missing value "NA"", "FILE:LINE:
    //   not a finite number: "inf"") tells the first; with layout.gaps a missing value is
    //   kept as NaN and marks nothing. Any other text is a fault of the file.
    //   With a time column, its fields are numbers when the first row's is one (then
    //   every row's must be a finite number), else text compared byte by byte (ISO 8601
    //   dates and times compare in time order); each key's times must strictly increase.
    //   A regular file (not standard input) is read twice in parts on the threads of pool,
    //   when given (text times: in one part): parts of part_bytes, each cut at a line end;
    //   first the keys of the rows, into a table the parts share, then the values, each
    //   straight into its place among the grouped rows. part_bytes 0: the file shared out
    //   over the threads, at least 1 MiB a part. A fault in any part, a cut that fell inside
    //   a quoted field, or a time that does not increase from one part to the next has the
    //   file read again whole, which standard input always is.
    //   ensures: the keys in order of first appearance, each with its values in file order
    //            and at least one value; at the peak the values once, a 4-byte number per
    //            row and one copy of each key; one warning on standard error when
    //            values underflowed (kept as 0 or subnormal), and one when keys differ only
    //            by blanks or ASCII case; the same keys, values and messages (the first
    //            fault by line) whatever the parts and threads
    //   throws:  input_error naming the file and line at fault: those of read_series, the
    //            same column chosen twice, a row with another number of fields ("FILE:LINE:
    //            4 fields where the header has 3 ..."), text that is not a number, a time
    //            that does not increase ("FILE:LINE: time "T" of key "K" is not after "T0"
    //            on line L"), a quoted field open at the end of the file, or "FILE: no
    //            observations" when no row follows the header
    armafit::grouped_series read_long_format(const std::string& path,
                                             const long_format_layout& layout,
                                             armafit::batch::worker_pool* pool = nullptr,
                                             uint64_t part_bytes = 0);
}

#endif
