#ifndef ARMAFIT_CLI_READ_REGRESSORS_H
#define ARMAFIT_CLI_READ_REGRESSORS_H

#include "csv_fields.h"

#include "analysis/likelihood/regression_terms.h"
#include "batch/grouped_series.h"

#include <string>
#include <vector>

namespace armafit_cli
{
    // The regressor columns names of the table at path, one row for each of y's values, as
    // table_columns reads it. Each value is a decimal number read as the series' are; where
    // y is a gap (NaN) a regressor may be anything and is kept as NaN.
    //   ensures: rows = y.size(), columns = names.size(), named after the columns
    //   throws:  input_error naming the file, line and column: a value missing, not a
    //            number or not finite where y is observed; a column 0 at every
    //            observation; another number of rows than y has; those of table_columns
    armafit::analysis::regressors read_regressors(const std::string& path, char separator,
                                                  const std::vector<std::string>& names,
                                                  const std::vector<double>& y);

    // The columns names of the future file at path, one row per step ahead: every value a
    // finite decimal number.
    //   throws: input_error naming the file, line and column at fault, or "FILE: no rows";
    //           those of table_columns
    armafit::analysis::regressors read_future(const std::string& path, char separator,
                                              const std::vector<std::string>& names);

    // Regressors for every key of a batch, in the keys' places; a key whose rows cannot be
    // used has its error instead (one line, naming file, line and column).
    struct keyed_regressors
    {
        std::vector<armafit::analysis::regressors> of_key;
        std::vector<std::string> errors; // "" for a key whose regressors are whole
    };

    // The columns names of the long-format file at path for each key of series, row by row
    // beside its values (the rows of a key in file order, as read_long_format groups them);
    // each key checked as read_regressors checks one series, its fault its own error.
    //   requires: series read from the same file with the same key column and separator
    //   throws:   input_error for a fault of the file itself (those of table_columns, or a
    //             row count that differs from series')
    keyed_regressors read_keyed_regressors(const std::string& path, char separator,
                                           const column_choice& key,
                                           const std::vector<std::string>& names,
                                           const armafit::grouped_series& series);

    // The future file at path grouped by key column key: each key of series gets its rows
    // in file order, checked as read_future checks them, its fault its own error; a key
    // without rows gets the error "no rows in the --future file".
    //   throws: input_error for a key that series does not have (naming it and its first
    //           line), or those of table_columns
    keyed_regressors read_keyed_future(const std::string& path, char separator,
                                       const column_choice& key,
                                       const std::vector<std::string>& names,
                                       const armafit::grouped_series& series);
}

#endif
