#ifndef ARMAFIT_CLI_BASE64_H
#define ARMAFIT_CLI_BASE64_H

#include <string>
#include <string_view>

namespace armafit_cli
{
    // bytes in base64 (RFC 4648: A-Z a-z 0-9 + /, padded with '=' to a multiple of four),
    // the text in which any bytes pass through JSON unchanged.
    std::string base64(std::string_view bytes);
}

#endif
