#ifndef ARMAFIT_CLI_READ_SERIES_H
#define ARMAFIT_CLI_READ_SERIES_H

#include "csv_fields.h"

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
    // Reads the series from path ("-" is standard input). Blank lines are skipped, and in a
    // file of one number a line (no column) so are lines whose first non-blank character is
    // '#'; in a table a '#' line is a row like any other. Every other line must hold a finite
    // decimal number (in the chosen column; the first such line is a header when the
    // column is chosen by name, or when that field is not a number, or is inf or nan on
    // a line of several fields none of the others a number). Fields are split at separator, or when it is 0
    // at tabs when the first line holds one, else at commas; a field may be
    // double-quoted. Lines end at LF, CRLF or a lone CR; a UTF-8 byte-order mark is
    // skipped. The file is read in blocks and the series is the one copy kept. With pool, a
    // regular file of one number a line (no column) is read in parts of part_bytes, each cut
    // at a line end, on its threads and this one, and joined in file order, each part's
    // numbers released once copied; part_bytes 0: the file shared out over the threads, at
    // least 1 MiB a part. The result, warning and faults are those of one reading. With
    // gaps, a missing value (see is_missing_value; in a file of one number a line a blank
    // line stays skipped) is read as a gap, NaN.
    //   ensures: one warning on standard error when observations underflowed (kept as
    //            0 or subnormal), naming the first
    //   throws:  input_error naming the file and line at fault (the text at fault quoted
    //            printably), for UTF-16 text, or when no observation is found
    std::vector<double> read_series(const std::string& path, const column_choice& column,
                                    char separator = 0,
                                    armafit::batch::worker_pool* pool = nullptr,
                                    uint64_t part_bytes = 0, bool gaps = false);
}

#endif
