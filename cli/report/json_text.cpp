/*
 * Turns arbitrary bytes into valid JSON strings, and tells whether bytes are valid UTF-8. Both
 * functions walk the text one character at a time by the same length rule, 1 for ASCII and
 * utf8_length beyond it, so they agree on what is malformed.
 */
#include "json_text.h"

#include "read/quoted.h"

#include <cstdint>
#include <cstdio>

namespace armafit_cli
{
    std::string json_string(std::string_view text)
    {
        std::string out = "\"";
        out.reserve(text.size() + 2);
        size_t i = 0;
        while (i < text.size())
        {
            const unsigned char ch = static_cast<unsigned char>(text[i]);
            uint32_t code;
            const size_t length = ch < 0x80 ? 1 : utf8_length(text, i, code);
            // Length 0 marks a malformed byte: that one byte is replaced and the scan resumes at
            // the next, so it still advances and a valid character behind it is kept.
            if (length == 0)
            {
                out += "\xef\xbf\xbd";
                ++i;
                continue;
            }
            if (ch == '"' || ch == '\\')
                out += '\\', out += static_cast<char>(ch);
            else if (ch < 0x20)
            {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", ch);
                out += escape;
            }
            else
                out.append(text.data() + i, length);
            i += length;
        }
        return out + "\"";
    }

    bool is_utf8(std::string_view text)
    {
        uint32_t code;
        for (size_t i = 0; i < text.size();)
        {
            const size_t length =
                static_cast<unsigned char>(text[i]) < 0x80 ? 1 : utf8_length(text, i, code);
            if (length == 0)
                return false;
            i += length;
        }
        return true;
    }
}
