// Splitting a line into fields: what a quoted field keeps, what an unquoted one loses, and
// the quotes that neither rule allows; the header rule shared by both readers.
#include "read/csv_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using armafit_cli::field_list;
    using armafit_cli::split_fields;
    using armafit_cli::split_result;

    // Table-driven checks of how a line is cut into fields and how a first line is judged to be a
    // header. Each row goes through split_fields, and its result decides what is compared next: a
    // stray quote is checked by its position alone, while whole and open-quote lines are checked
    // field by field. Lines without any quote are split a second time into views, which must agree
    // with the copied fields. The header cases feed split fields to is_header together with the
    // index of the field to judge.
    struct split_case
    {
        const char* name;
        std::string line;
        char separator;
        split_result result;
        std::vector<std::string> fields; // the first count of out.fields
        // Zero-based index of the field holding the quote: in a,5" pipe,1 it is 1.
        size_t stray;                    // with stray_quote
    };

    TEST(split_fields, quoted_fields_keep_every_byte_unquoted_ones_lose_the_blanks)
    {
        const std::vector<split_case> cases = {
            {"plain", "a,1,x", ',', split_result::whole, {"a", "1", "x"}, 0},
            {"blanks around unquoted fields", " a ,\t1\t, x y ", ',', split_result::whole,
             {"a", "1", "x y"}, 0},
            {"quoted blanks and tabs kept", "\"a \",\" a\",\"a\t\"", ',', split_result::whole,
             {"a ", " a", "a\t"}, 0},
            {"blanks outside the quotes dropped", "  \"a\"  ,1", ',', split_result::whole,
             {"a", "1"}, 0},
            {"separator and doubled quote inside quotes", "\"a, \"\"b\"\"\",2", ',',
             split_result::whole, {"a, \"b\"", "2"}, 0},
            {"empty fields", ",,\"\"", ',', split_result::whole, {"", "", ""}, 0},
            {"tabs between fields are no blanks", "a\t\t\"b\"\t1", '\t', split_result::whole,
             {"a", "", "b", "1"}, 0},
            {"a quoted field open at the end", "a,\"b,1", ',', split_result::open_quote,
             {"a", "b,1"}, 0},
            {"a quote inside an unquoted field", "a,5\" pipe,1", ',', split_result::stray_quote,
             {"a", ""}, 1},
            {"text after a closing quote", "\"a\"b,1", ',', split_result::stray_quote, {"a"}, 0},
        };
        for (const split_case& c : cases)
        {
            field_list out;
            EXPECT_EQ(split_fields(c.line, c.separator, out), c.result) << c.name;
            // The fields listed in a stray-quote row are not compared. An open-quote row does go
            // on: there the separator after the quote belongs to the field, giving b,1 as one
            // field.
            if (c.result == split_result::stray_quote)
            {
                EXPECT_EQ(out.stray, c.stray) << c.name;
                continue;
            }
            // Must stop on a mismatch, since the loop below indexes c.fields by out.count.
            ASSERT_EQ(out.count, c.fields.size()) << c.name;
            for (size_t i = 0; i < out.count; ++i)
                EXPECT_EQ(out.fields[i], c.fields[i]) << c.name << " field " << i;
            // A line without quotes gives the same fields by views.
            if (c.line.find('"') == std::string::npos)
            {
                // The views may point into c.line, which outlives them here.
                std::vector<std::string_view> views(c.fields.size());
                EXPECT_EQ(armafit_cli::view_fields(c.line, c.separator, views.size(), views.data()),
                          c.fields.size())
                    << c.name;
                for (size_t i = 0; i < views.size(); ++i)
                    EXPECT_EQ(views[i], c.fields[i]) << c.name << " view " << i;
            }
        }
    }

    TEST(is_header, a_first_line_whose_field_is_no_number)
    {
        struct header_case
        {
            std::string line;
            size_t index;
            bool header;
        };
        // A finite number at the index means data even when other fields are text, as in a,1,5.
        // With inf there the other fields count: x,inf is a header but 3,inf is not. NA is no
        // number, so a,1,NA passes for a header.
        const std::vector<header_case> cases = {
            {"key,t,value", 2, true}, {"a,1,5", 2, false},   {"a,1,NA", 2, true},
            {"5", 0, false},          {"inf", 0, false},     {"x,inf", 1, true},
            {"3,inf", 1, false},      {"a,b,-1e3", 2, false}, {"price", 0, true},
        };
        for (const header_case& c : cases)
        {
            field_list fields;
            ASSERT_EQ(split_fields(c.line, ',', fields), split_result::whole);
            EXPECT_EQ(armafit_cli::is_header(fields, c.index), c.header) << c.line;
        }
    }
}
