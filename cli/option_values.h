#ifndef ARMAFIT_CLI_OPTION_VALUES_H
#define ARMAFIT_CLI_OPTION_VALUES_H

#include "read/csv_fields.h"

#include <cstdint>
#include <string>
#include <vector>

namespace armafit_cli
{
    // The value of an option as a whole number in [0, limit]; "+" and "-0" are allowed.
    //   throws: input_error naming option, and what the number is, for anything else
    int64_t parse_count(const std::string& option, const std::string& text, int64_t limit,
                        const char* what);

    // The value of --sep: one character, or \t or "tab" for a tab, which is awkward to type.
    //   throws: input_error naming option for anything else, or for a quote or a line end
    char parse_separator(const std::string& option, const std::string& text);

    // text cut at every comma; "" gives one empty part.
    std::vector<std::string> split_commas(const std::string& text);

    // A column by header name or by number (from 1).
    //   throws: input_error naming option for an empty name or the number 0
    column_choice parse_column(const std::string& option, const std::string& text);
}

#endif
