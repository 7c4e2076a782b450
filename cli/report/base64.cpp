/*
 * Encodes a byte string as base64 text in one pass, three bytes at a time, with no state kept
 * between calls.
 */
#include "base64.h"

#include <cstdint>

namespace armafit_cli
{
    std::string base64(std::string_view bytes)
    {
        static const char digits[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        // The exact final length: 4 bytes give (4 + 2) / 3 * 4 = 8 digits, and empty input gives
        // 0.
        out.reserve((bytes.size() + 2) / 3 * 4);
        for (size_t i = 0; i < bytes.size(); i += 3)
        {
            // Three bytes make four digits of six bits; a short last group is padded.
            const size_t left = bytes.size() - i;
            // The cast to unsigned char keeps a byte of 0x80 or above from being sign-extended
            // over the neighbouring bits.
            uint32_t group = uint32_t{static_cast<unsigned char>(bytes[i])} << 16;
            if (left > 1)
                group |= uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8;
            if (left > 2)
                group |= static_cast<unsigned char>(bytes[i + 2]);
            out += digits[group >> 18 & 63];
            out += digits[group >> 12 & 63];
            // "Ma" has left = 2, so the third digit carries its last four bits and only the fourth
            // is padding: "TWE=".
            out += left > 1 ? digits[group >> 6 & 63] : '=';
            out += left > 2 ? digits[group & 63] : '=';
        }
        return out;
    }
}
