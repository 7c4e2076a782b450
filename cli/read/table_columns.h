#ifndef ARMAFIT_CLI_READ_TABLE_COLUMNS_H
#define ARMAFIT_CLI_READ_TABLE_COLUMNS_H

#include "csv_fields.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace armafit_cli
{
    // One row of a table as table_columns gives it: the fields of the columns asked for,
    // in the order asked, and the row's first line.
    typedef std::function<void(int64_t line, const std::vector<std::string_view>& fields)>
        table_row_fn;

    // Reads the table at path ("-" is standard input) row by row, as read_series reads a
    // table: blank lines skipped, fields split at separator (0: tab when the first line
    // holds one, else comma), quoted fields kept whole; the first record is the header,
    // in which each named column is looked up (a numbered one is taken as it is).
    //   ensures: row(line, fields) once per record after the header, in file order;
    //            returns the name the messages give the file
    //   throws:  input_error naming the file and line: a column not in the header or in it
    //            twice, a row without the field, a quote left open; what row throws
    std::string table_columns(const std::string& path, char separator,
                              const std::vector<column_choice>& columns, const table_row_fn& row);

    // Columns chosen by the names given.
    std::vector<column_choice> named_columns(const std::vector<std::string>& names);
}

#endif
