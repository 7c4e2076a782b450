#ifndef ARMAFIT_CLI_JSON_TEXT_H
#define ARMAFIT_CLI_JSON_TEXT_H

#include <string>
#include <string_view>

namespace armafit_cli
{
    // text as a JSON string, quotes included: '"' and '\' escaped, control bytes as \u00XX,
    // and each byte that is not part of valid UTF-8 replaced by U+FFFD, since JSON text
    // must be UTF-8.
    std::string json_string(std::string_view text);

    // Whether text is valid UTF-8 throughout, so that json_string keeps every byte of it.
    bool is_utf8(std::string_view text);
}

#endif
