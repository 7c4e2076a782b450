#ifndef ARMAFIT_CLI_READ_SERIES_H
#define ARMAFIT_CLI_READ_SERIES_H

#include <string>
#include <vector>

namespace armafit_cli
{
    // Which field of a CSV/TSV line holds the series; none means one number per line.
    struct column_choice
    {
        bool given = false;
        std::string name;  // a header name, or empty when number is used
        size_t number = 0; // 1-based field number when name is empty
    };

    // Reads the series from path ("-" is standard input). Blank lines and lines whose
    // first non-blank character is '#' are skipped; every other line must hold a finite
    // number (in the chosen column; the first such line is a header when that field is
    // not a number, or always when the column is chosen by name). Fields are split at
    // tabs when the first line holds one, else at commas; a field may be double-quoted.
    //   throws: input_error naming the file and line at fault, or when no observation
    //           is found
    std::vector<double> read_series(const std::string& path, const column_choice& column);

    // Parses one finite number, all of text but surrounding blanks.
    //   ensures: false for anything else, including inf, nan and overflow
    bool parse_finite(const std::string& text, double& value);
}

#endif
