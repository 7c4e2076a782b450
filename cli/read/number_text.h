#ifndef ARMAFIT_CLI_NUMBER_TEXT_H
#define ARMAFIT_CLI_NUMBER_TEXT_H

#include <string>

namespace armafit_cli
{
    // The shortest %.Ng (N <= 17) that reads back as exactly v; "inf", "-inf" or "nan"
    // for a value that is not finite.
    std::string table_number(double v);

    // %.17g, which reads back as exactly v; "null" for a value that is not finite, since
    // JSON has no infinity or NaN.
    std::string json_number(double v);
}

#endif
