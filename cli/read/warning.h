#ifndef ARMAFIT_CLI_WARNING_H
#define ARMAFIT_CLI_WARNING_H

#include <string>

namespace armafit_cli
{
    // "armafit: warning: MESSAGE" as one line on standard error; the run goes on.
    void warn(const std::string& message);
}

#endif
