#ifndef ARMAFIT_CLI_READ_NUMBER_H
#define ARMAFIT_CLI_READ_NUMBER_H

#include <cstdint>
#include <string>
#include <string_view>

namespace armafit_cli
{
    enum class number_kind
    {
        finite,       // a finite double (possibly one that underflowed)
        not_finite,   // inf, infinity, nan, or a decimal beyond the largest double
        hexadecimal,  // 0x..., which the tool refuses rather than guess at
        not_a_number  // anything else, the empty text included
    };

    // What one field of input holds.
    struct number_reading
    {
        number_kind kind = number_kind::not_a_number;
        double value = 0.0;      // the double nearest the decimal (round to nearest even)
        bool underflow = false;  // finite, but the decimal is nonzero and the double is 0
                                 // or subnormal, so digits were lost
    };

    // Reads text, all of it but surrounding blanks (space, tab, CR, FF, VT), as one decimal
    // number with an optional sign: digits with an optional point and exponent, or inf,
    // infinity, nan in any case. The same double as strtod in the C locale for every such
    // text; never reads hexadecimal, never looks past text, and allocates only for a
    // decimal beyond the range of doubles.
    number_reading read_number(std::string_view text);

    // Why a reading that is not finite cannot be an observation, quoting the text, e.g.
    // `not a number: "abc"`, `not a finite number: "inf"`.
    //   requires: reading.kind != number_kind::finite
    std::string number_fault(const number_reading& reading, std::string_view text);

    // The observations of one file that underflowed, for one warning about them all.
    struct underflow_log
    {
        int64_t count = 0;
        std::string first; // what the first one was, where it was and what it reads as
    };

    // Counts reading, the first time with where ("FILE:LINE") and its text.
    //   requires: reading.underflow
    void note_underflow(underflow_log& log, const number_reading& reading,
                        std::string_view text, const std::string& where);

    // The warning about them, or "" when none underflowed.
    std::string underflow_warning(const underflow_log& log);

    // text without the blanks that read_number allows around a number.
    std::string_view trim_blanks(std::string_view text);
}

#endif
