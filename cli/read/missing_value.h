#ifndef ARMAFIT_CLI_MISSING_VALUE_H
#define ARMAFIT_CLI_MISSING_VALUE_H

#include <string_view>

namespace armafit_cli
{
    // Whether a field (its surrounding blanks already dropped) spells a missing value: the
    // empty field, NA and null as R and databases write them, NULL, and NaN in any case.
    bool is_missing_value(std::string_view text);
}

#endif
