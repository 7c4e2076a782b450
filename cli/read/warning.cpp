/*
 * Prints warnings through C stdio, unbuffered by this code.
 */
#include "warning.h"

#include <cstdio>

namespace armafit_cli
{
    void warn(const std::string& message)
    {
        // Passed as an argument, a % in message prints literally.
        std::fprintf(stderr, "armafit: warning: %s\n", message.c_str());
    }
}
