#ifndef ARMAFIT_CLI_CSV_FIELDS_H
#define ARMAFIT_CLI_CSV_FIELDS_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace armafit_cli
{
    // Which field of a CSV/TSV line a reader takes.
    struct column_choice
    {
        bool given = false;
        std::string name;  // a header name, or empty when number is used
        size_t number = 0; // 1-based field number when name is empty
    };

    // The fields of one line; the strings keep their storage from line to line, so
    // splitting allocates only while lines grow.
    struct field_list
    {
        std::vector<std::string> fields; // the first count are this line's
        size_t count = 0;
        size_t stray = 0; // the field that split_fields found a stray quote in
    };

    // How a line's fields came out of split_fields.
    enum class split_result
    {
        whole,       // every field ends on the line
        open_quote,  // a quoted field is left open at the end of the line
        stray_quote  // a quote inside a field that does not start with one, or text after
                     // a closing quote: which field, the rule cannot tell
    };

    // Splits line at separator into out. A field whose first non-blank character is a
    // double quote is quoted: it keeps every byte up to its closing quote, the separator,
    // line ends and blanks too, and "" inside it stands for one quote; only blanks may
    // follow the closing quote. An unquoted field loses the blanks (space, tab) around it
    // and may hold no quote.
    //   ensures: out.count fields; with stray_quote, out.stray the 0-based field at fault
    split_result split_fields(std::string_view line, char separator, field_list& out);

    // The number of fields of line, and the first min(count, that number) of them, blanks
    // around them dropped, as views into line, without copying them: the fast path for a
    // line that has no quote.
    //   ensures: 0 when line holds a quote (split_fields then tells what it holds); else
    //            the same fields as split_fields
    size_t view_fields(std::string_view line, char separator, size_t count, std::string_view* out);

    // Whether the first line of a file, split into line, is a header, field index being
    // the column read: when that field is no number, or a word such as inf or NaN among
    // fields none of which is a number. The rule of both readers.
    //   requires: index < line.count
    bool is_header(const field_list& line, size_t index);

    // The separator when none is given: tab when the first line holds one, else comma.
    char detect_separator(std::string_view first_line);

    // How a file's lines are split, and its first line, which the messages about missing
    // columns look at for a hint.
    struct table_layout
    {
        char separator = ',';
        bool separator_given = false; // else detected from the first line
        std::string first_line;
    };

    // The 0-based field of column among the first line's fields: by name, or by number.
    //   requires: column.given
    //   throws:   input_error "WHERE: no column "NAME" in the header" or missing_field's
    //             message; or "WHERE: column "NAME" is in the header twice (fields I and J)"
    size_t find_column(const field_list& header, const table_layout& layout,
                       const column_choice& column, const std::string& where);

    // "WHERE: no column N (the line has M fields)" for the 0-based field index of a line
    // with count fields, with a hint about --sep when no separator was given and the
    // first line holds a semicolon or a bar.
    std::string missing_field(const std::string& where, size_t index, size_t count,
                              const table_layout& layout);
}

#endif
