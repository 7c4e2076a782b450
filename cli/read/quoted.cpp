/*
 * Makes text fit to show in a message by walking it once, copying or escaping one character at a
 * time. Bytes from 0x80 on go through the UTF-8 decoder, whose code point then decides between a
 * copy and an escape; the two public functions differ only in limit and in whether a double quote
 * is escaped.
 */
#include "quoted.h"

#include <cstdint>
#include <cstdio>

namespace armafit_cli
{
    size_t utf8_length(std::string_view text, size_t i, uint32_t& code)
    {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length;
        uint32_t min;
        // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 only code points
        // past 0x10FFFF.
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2, min = 0x80, code = lead & 0x1Fu;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, min = 0x800, code = lead & 0x0Fu;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4, min = 0x10000, code = lead & 0x07u;
        else
            return 0;
        if (text.size() - i < length)
            return 0;
        for (size_t j = 1; j < length; ++j)
        {
            const unsigned char next = static_cast<unsigned char>(text[i + j]);
            if ((next & 0xC0) != 0x80)
                return 0;
            // Each byte adds six bits: E2 80 AE gives 0x2, 0x80, then 0x202E.
            code = (code << 6) | (next & 0x3Fu);
        }
        // The lead alone does not rule these out: E0 80 80 decodes to 0, below its min of 0x800.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return 0;
        return length;
    }

    namespace
    {
        // Code points that a terminal acts on rather than shows.
        bool hidden(uint32_t code)
        {
            return (code >= 0x80 && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
                   (code >= 0x2066 && code <= 0x2069) || code == 0x200E || code == 0x200F ||
                   code == 0x061C;
        }

        std::string hex_escape(unsigned char byte)
        {
            char text[5];
            std::snprintf(text, sizeof text, "\\x%02x", byte);
            return text;
        }

        std::string escaped(std::string_view text, size_t limit, bool escape_quote)
        {
            std::string out;
            for (size_t i = 0; i < text.size();)
            {
                const unsigned char ch = static_cast<unsigned char>(text[i]);
                std::string piece;
                // Set back to 1 for an invalid byte, so that the loop moves on and the bytes after
                // it are tried afresh.
                size_t used = 1;
                uint32_t code = 0;
                if (ch == '\\')
                    piece = "\\\\";
                else if (ch == '"' && escape_quote)
                    piece = "\\\"";
                else if (ch == '\n')
                    piece = "\\n";
                else if (ch == '\r')
                    piece = "\\r";
                else if (ch == '\t')
                    piece = "\\t";
                else if (ch < 0x20 || ch == 0x7F)
                    piece = hex_escape(ch);
                else if (ch < 0x80)
                    piece.assign(1, static_cast<char>(ch));
                else if ((used = utf8_length(text, i, code)) == 0)
                    piece = hex_escape(ch), used = 1;
                else if (hidden(code))
                {
                    // Enough for six characters and the terminator, as hidden accepts nothing
                    // above 0x2069.
                    char u[9];
                    std::snprintf(u, sizeof u, "\\u%04x", static_cast<unsigned>(code));
                    piece = u;
                }
                else
                    piece.assign(text.substr(i, used));
                // Tested with the whole piece before it is added; the dots come on top of limit,
                // so a cut result may have limit + 3 bytes.
                if (out.size() + piece.size() > limit)
                    return out + "...";
                out += piece;
                i += used;
            }
            return out;
        }
    }

    std::string printable(std::string_view text, size_t limit)
    {
        return escaped(text, limit, false);
    }

    std::string quoted(std::string_view text)
    {
        return "\"" + escaped(text, 60, true) + "\"";
    }
}
