#ifndef ARMAFIT_CLI_INPUT_ERROR_H
#define ARMAFIT_CLI_INPUT_ERROR_H

#include <stdexcept>
#include <string>

namespace armafit_cli
{
    // A fault in the command line or the input file: one line for the user, exit status 2.
    struct input_error : std::runtime_error
    {
        explicit input_error(const std::string& message) : std::runtime_error(message) {}
    };
}

#endif
