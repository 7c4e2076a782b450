/*
 * Turns a short fwrite into a write_error that joins the output's name to the reason in errno.
 */
#include "write_error.h"

#include <cerrno>
#include <cstring>

namespace armafit_cli
{
    void write_all(std::FILE* stream, const std::string& text, const std::string& name)
    {
        if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stream) != text.size())
            throw write_error(name + ": " + std::strerror(errno));
    }
}
