#ifndef ARMAFIT_CLI_CHECKED_NUMBER_H
#define ARMAFIT_CLI_CHECKED_NUMBER_H

#include <string>
#include <vector>

namespace armafit_cli
{
    // The printed names of the values that are not finite, for one warning on stderr.
    typedef std::vector<std::string> non_finite_list;

    // v as table_number prints it; name appended to non_finite when v is not finite.
    std::string checked_table(double v, const std::string& name, non_finite_list& non_finite);

    // v as json_number prints it (null when not finite); name appended to non_finite then.
    std::string checked_json(double v, const std::string& name, non_finite_list& non_finite);

    // values as a JSON array of checked_json numbers, value k (from 1) named "name k".
    std::string checked_json_array(const std::vector<double>& values, const std::string& name,
                                   non_finite_list& non_finite);
}

#endif
