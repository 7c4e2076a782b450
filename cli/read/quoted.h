#ifndef ARMAFIT_CLI_QUOTED_H
#define ARMAFIT_CLI_QUOTED_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace armafit_cli
{
    // The length of the well-formed UTF-8 sequence of two to four bytes at text[i], with its
    // code point in code; 0 for anything else (a single byte, overlong forms, surrogates,
    // code points above U+10FFFF, a sequence cut off by the end).
    //   requires: i < text.size()
    size_t utf8_length(std::string_view text, size_t i, uint32_t& code);

    // text as it may go to a terminal: valid UTF-8 stays as it is; control bytes, NUL,
    // DEL, C1 controls, bidirectional overrides, backslash and invalid UTF-8 become
    // escapes (\x00, \r, \t, \n, \\, \u202e), so a message can neither move the cursor
    // nor hide a byte. Cut after at most limit bytes of output, never inside a character
    // or an escape, with "..." added when cut.
    std::string printable(std::string_view text, size_t limit = std::string::npos);

    // printable(text, 60) between double quotes (an inner quote escaped as \"): every
    // message that quotes input goes through here.
    std::string quoted(std::string_view text);
}

#endif
