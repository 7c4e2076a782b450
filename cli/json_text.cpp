/*
 * Turns arbitrary bytes into a quoted JSON string that is always valid UTF-8. json_string walks
 * the text one character at a time, with utf8_length telling it how many bytes to copy or that the
 * byte at hand starts no valid character.
 */
#include "json_text.h"

#include <cstdio>

namespace armafit_cli
{
    namespace
    {
        // The length of the valid UTF-8 character at text[i], or 0 when it is not one
        // (overlong forms, surrogates and code points above U+10FFFF are not).
        size_t utf8_length(std::string_view text, size_t i)
        {
            const unsigned char lead = static_cast<unsigned char>(text[i]);
            size_t length;
            // Only the second byte's range depends on the lead byte; later bytes are always 0x80
            // to 0xbf. Narrowing it for four lead bytes is enough to shut out the forms named
            // above.
            unsigned min_second = 0x80, max_second = 0xbf;
            if (lead < 0x80)
                return 1;
            else if (lead >= 0xc2 && lead <= 0xdf)
                length = 2;
            else if (lead >= 0xe0 && lead <= 0xef)
            {
                length = 3;
                if (lead == 0xe0)
                    min_second = 0xa0;
                if (lead == 0xed)
                    max_second = 0x9f;
            }
            else if (lead >= 0xf0 && lead <= 0xf4)
            {
                length = 4;
                if (lead == 0xf0)
                    min_second = 0x90;
                if (lead == 0xf4)
                    max_second = 0x8f;
            }
            else
                return 0;
            // A character cut off by the end of the text is invalid, and the loop below never
            // reads past it.
            if (i + length > text.size())
                return 0;
            for (size_t j = 1; j < length; ++j)
            {
                const unsigned char ch = static_cast<unsigned char>(text[i + j]);
                const unsigned low = j == 1 ? min_second : 0x80, high = j == 1 ? max_second : 0xbf;
                if (ch < low || ch > high)
                    return 0;
            }
            return length;
        }
    }

    std::string json_string(std::string_view text)
    {
        std::string out = "\"";
        out.reserve(text.size() + 2);
        size_t i = 0;
        while (i < text.size())
        {
            const unsigned char ch = static_cast<unsigned char>(text[i]);
            const size_t length = utf8_length(text, i);
            if (length == 0)
            {
                // U+FFFD replaces one bad byte, and reading resumes at the next: e2 82 41 gives
                // two replacements, then A.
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
}
