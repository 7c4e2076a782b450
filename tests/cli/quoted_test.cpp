// Quoting input for messages: what may reach a terminal as it is, what is escaped, and
// where a long text is cut.
#include "read/quoted.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    TEST(quoted, escapes_what_a_terminal_would_act_on)
    {
        // name is printed when a case fails; shown is the whole expected result, outer quotes
        // included.
        struct quote_case
        {
            const char* name;
            // A std::string with an explicit size can hold a NUL: the third case has 6 bytes, the
            // second of them NUL.
            std::string text;
            std::string shown;
        };
        // The last cases fix the limit at 60 bytes of shown text, without the outer quotes and
        // dots. After 58 letters a four-character escape would reach 62, so it is left out whole;
        // after 57 letters one three-byte character fits exactly and the second is cut.
        const quote_case cases[] = {
            {"plain", "abc 1.5", "\"abc 1.5\""},
            {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
            {"NUL, CR, LF, tab", std::string("1\0" "2\r\n\t", 6), "\"1\\x002\\r\\n\\t\""},
            {"escape sequence and DEL", "\x1b[2J\x7f", "\"\\x1b[2J\\x7f\""},
            {"valid UTF-8 stays", "M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x98\x80",
             "\"M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x98\x80\""},
            {"C1 control (CSI)", "a\xC2\x9B" "2J", "\"a\\u009b2J\""},
            {"bidirectional override", "x\xE2\x80\xAEy", "\"x\\u202ey\""},
            {"stray continuation and lead bytes", "\x80\xC3", "\"\\x80\\xc3\""},
            {"overlong slash", "\xC0\xAF", "\"\\xc0\\xaf\""},
            {"surrogate", "\xED\xA0\x80", "\"\\xed\\xa0\\x80\""},
            {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\"\\xf4\\x90\\x80\\x80\""},
            {"cut before an escape", std::string(58, 'a') + "\x01", "\"" + std::string(58, 'a') + "...\""},
            {"cut before a character", std::string(57, 'a') + "\xE2\x82\xAC\xE2\x82\xAC",
             "\"" + std::string(57, 'a') + "\xE2\x82\xAC...\""},
            {"sixty bytes fit", std::string(60, 'a'), "\"" + std::string(60, 'a') + "\""},
        };
        for (const quote_case& c : cases)
            EXPECT_EQ(armafit_cli::quoted(c.text), c.shown) << c.name;
    }

    TEST(quoted, printable_leaves_quotes_and_has_no_limit_by_default)
    {
        // At 113 bytes this path is well past the limit of quoted, yet only its newline may
        // change.
        const std::string path = "dir \"x\"/" + std::string(100, 'f') + "\n.txt";
        EXPECT_EQ(armafit_cli::printable(path),
                  "dir \"x\"/" + std::string(100, 'f') + "\\n.txt");
    }
}
