#ifndef ARMAFIT_CLI_WRITE_ERROR_H
#define ARMAFIT_CLI_WRITE_ERROR_H

#include <cstdio>
#include <stdexcept>
#include <string>

namespace armafit_cli
{
    // Output that could not be written (a full disk, a closed pipe): one line for the user,
    // exit status 2 as for any other fault the user can mend, in every mode.
    struct write_error : std::runtime_error
    {
        explicit write_error(const std::string& message) : std::runtime_error(message) {}
    };

    // Writes text to stream, or a clear failure: a full disk must not pass for work done.
    //   throws: write_error naming name and the system's reason when fewer bytes went out
    void write_all(std::FILE* stream, const std::string& text, const std::string& name);
}

#endif
