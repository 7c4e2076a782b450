/*
 * Turns one field of text into a double with std::from_chars and words the messages for readings
 * that are refused or lost digits. read_number starts from a reading of kind not_a_number and
 * returns it unchanged when parsing fails; number_fault later picks its wording by that kind.
 * Underflow leaves the kind finite and sets a flag instead: note_underflow gathers such readings
 * in a log, which underflow_warning turns into one sentence.
 */
#include "read_number.h"

#include "number_text.h"
#include "quoted.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace armafit_cli
{
    namespace
    {
        // A line feed is not among these, so one kept inside a quoted field stays in the text and
        // makes it not a number.
        bool blank(char ch)
        {
            return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\f' || ch == '\v';
        }

        // A decimal whose mantissa has a nonzero digit is not zero, whatever it rounds to.
        bool nonzero_mantissa(std::string_view digits)
        {
            for (char ch : digits)
            {
                // Digits after the exponent mark say nothing about zero: "0e5" is still 0.
                if (ch == 'e' || ch == 'E')
                    return false;
                if (ch >= '1' && ch <= '9')
                    return true;
            }
            return false;
        }
    }

    std::string_view trim_blanks(std::string_view text)
    {
        // For a text of blanks alone, first reaches last and the result is empty.
        size_t first = 0, last = text.size();
        while (first < last && blank(text[first]))
            ++first;
        while (last > first && blank(text[last - 1]))
            --last;
        return text.substr(first, last - first);
    }

    number_reading read_number(std::string_view text)
    {
        number_reading r;
        std::string_view s = trim_blanks(text);
        // from_chars takes a minus sign only; strtod also takes a plus.
        if (!s.empty() && s[0] == '+')
        {
            s.remove_prefix(1);
            // Without this, "+-5" would lose its plus and read as -5.
            if (!s.empty() && (s[0] == '-' || s[0] == '+'))
                return r;
        }
        const std::string_view unsigned_part = !s.empty() && s[0] == '-' ? s.substr(1) : s;
        if (unsigned_part.size() >= 2 && unsigned_part[0] == '0' &&
            (unsigned_part[1] == 'x' || unsigned_part[1] == 'X'))
        {
            r.kind = number_kind::hexadecimal;
            return r;
        }
        // Reached by a lone "+" as well as by blank text.
        if (s.empty())
            return r;
        double value = 0.0;
        const char* end = s.data() + s.size();
        const std::from_chars_result got =
            std::from_chars(s.data(), end, value, std::chars_format::general);
        // The whole text must be used up: "1.5abc" stops at the "a". This holds out of range too,
        // so "1e999x" is refused here.
        if (got.ptr != end || got.ec == std::errc::invalid_argument)
            return r;
        if (got.ec == std::errc::result_out_of_range)
        {
            // from_chars leaves the value alone beyond the range; strtod gives 0, the
            // subnormal or the infinity, which tell underflow from overflow.
            const std::string copy(s);
            value = std::strtod(copy.c_str(), nullptr);
        }
        r.value = value;
        if (!std::isfinite(value))
        {
            r.kind = number_kind::not_finite;
            return r;
        }
        r.kind = number_kind::finite;
        // "1e-400" gives 0 from a mantissa of 1 and is flagged; "0e-400" is a true zero and is
        // not.
        r.underflow = std::fpclassify(value) == FP_SUBNORMAL ||
                      (value == 0.0 && nonzero_mantissa(unsigned_part));
        return r;
    }

    std::string number_fault(const number_reading& reading, std::string_view text)
    {
        const std::string shown = quoted(trim_blanks(text));
        switch (reading.kind)
        {
        case number_kind::not_finite:
            return "not a finite number: " + shown;
        case number_kind::hexadecimal:
            return "hexadecimal numbers are not read (write it in decimal): " + shown;
        default:
            return "not a number: " + shown;
        }
    }

    void note_underflow(underflow_log& log, const number_reading& reading,
                        std::string_view text, const std::string& where)
    {
        // Later calls raise the count but leave the first text alone.
        if (log.count++ > 0)
            return;
        log.first = where + ": " + quoted(trim_blanks(text)) +
                    (reading.value == 0.0
                         ? " is below the smallest double and reads as 0"
                         : " is below the normal doubles and reads with fewer digits as " +
                               table_number(reading.value));
    }

    std::string underflow_warning(const underflow_log& log)
    {
        if (log.count == 0)
            return std::string();
        // The first is described in full, so a count of 3 adds "(2 more values underflow)".
        const int64_t more = log.count - 1;
        return log.first + (more == 0 ? std::string()
                                      : " (" + std::to_string(more) +
                                            (more == 1 ? " more value underflows)"
                                                       : " more values underflow)"));
    }
}
