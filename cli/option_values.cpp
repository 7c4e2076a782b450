/*
 * Turns the text of option values into numbers, characters, lists and column choices, so that the
 * code behind an option gets a checked value or an input_error that starts with the option's name.
 * Only split_commas accepts any text. parse_column leaves the range check of a column number to
 * parse_count.
 */
#include "option_values.h"

#include "read/input_error.h"
#include "read/quoted.h"

#include <cerrno>
#include <cstdlib>

namespace armafit_cli
{
    namespace
    {
        // Empty text fails too, so a lone "-" or "+" given to parse_count ends as not a whole
        // number.
        bool all_digits(const std::string& text)
        {
            if (text.empty())
                return false;
            for (char ch : text)
                if (ch < '0' || ch > '9')
                    return false;
            return true;
        }
    }

    int64_t parse_count(const std::string& option, const std::string& text, int64_t limit,
                        const char* what)
    {
        std::string digits = text;
        if (!digits.empty() && digits[0] == '+')
            digits.erase(0, 1);
        else if (!digits.empty() && digits[0] == '-' && all_digits(digits.substr(1)))
        {
            // -0 is zero, not a negative number.
            if (digits.find_first_not_of("0", 1) != std::string::npos)
                throw input_error(option + ": negative " + what + ": " + quoted(text));
            digits.erase(0, 1);
        }
        // strtoull would itself skip leading blanks and take a sign, so only bare digits may reach
        // it.
        if (!all_digits(digits))
            throw input_error(option + ": not a whole number: " + quoted(text));
        // strtoull sets errno on overflow but does not clear it on success, so a stale ERANGE
        // would reject a good number.
        errno = 0;
        const unsigned long long value = std::strtoull(digits.c_str(), nullptr, 10);
        if (errno == ERANGE || value > static_cast<unsigned long long>(limit))
            throw input_error(option + ": " + what + " " + quoted(text) +
                              " is above the limit of " + std::to_string(limit));
        return static_cast<int64_t>(value);
    }

    char parse_separator(const std::string& option, const std::string& text)
    {
        if (text == "\\t" || text == "tab")
            return '\t';
        if (text.size() != 1)
            throw input_error(option + ": expected one character, not " + quoted(text));
        if (text[0] == '"' || text[0] == '\n' || text[0] == '\r')
            throw input_error(option + ": " + quoted(text) + " cannot separate fields");
        return text[0];
    }

    std::vector<std::string> split_commas(const std::string& text)
    {
        std::vector<std::string> parts;
        size_t start = 0;
        while (true)
        {
            const size_t comma = text.find(',', start);
            // For the last part comma is npos, and substr cuts the oversized count at the end of
            // the text: "a,,b" gives "a", "" and "b".
            parts.push_back(text.substr(start, comma - start));
            if (comma == std::string::npos)
                return parts;
            start = comma + 1;
        }
    }

    column_choice parse_column(const std::string& option, const std::string& text)
    {
        if (text.empty())
            throw input_error(option + ": empty column name");
        column_choice c;
        c.given = true;
        // Digits alone are a number, so "3" is the third column, while "+3" is kept as a name.
        if (all_digits(text))
        {
            c.number = static_cast<size_t>(parse_count(option, text, 1000000, "column"));
            if (c.number == 0)
                throw input_error(option + ": columns are numbered from 1, not " + quoted(text));
        }
        else
            c.name = text;
        return c;
    }
}
