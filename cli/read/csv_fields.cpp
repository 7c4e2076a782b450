/*
 * Cuts a line into trimmed fields and works out which of them a reader needs. split_fields handles
 * quoting and fills a reusable field_list, while view_fields takes the quicker way without copies
 * and returns 0 when the line must go through split_fields. is_header and find_column work on a
 * first line that is already split. The table_layout passed along serves only the wording of
 * errors about missing columns.
 */
#include "csv_fields.h"

#include "input_error.h"
#include "quoted.h"
#include "read_number.h"

#include <algorithm>
#include <cstring>

namespace armafit_cli
{
    namespace
    {
        // The blanks that trim_blanks drops, which may stand around a quoted field.
        bool is_blank(char ch)
        {
            return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\f' || ch == '\v';
        }

        // Slots from earlier lines are cleared but not freed, so entries at or past count are
        // stale. The reference holds only until the next call, which may grow the vector and move
        // its strings.
        std::string& next_field(field_list& out)
        {
            if (out.count == out.fields.size())
                out.fields.emplace_back();
            std::string& field = out.fields[out.count++];
            field.clear();
            return field;
        }

        // A hint when the line seems to be split at something else than the separator.
        std::string separator_hint(const table_layout& layout)
        {
            if (layout.separator_given)
                return std::string();
            // A semicolon is looked for before a bar, and the first one found is the one
            // suggested.
            for (char other : {';', '|'})
                if (layout.first_line.find(other) != std::string::npos)
                    return std::string("; its fields are split at ") +
                           (layout.separator == '\t' ? "tabs" : "commas") +
                           ", give --sep '" + other + "' if they are split at '" + other + "'";
            return std::string();
        }

        std::string fields_text(size_t count)
        {
            return std::to_string(count) + (count == 1 ? " field" : " fields");
        }
    }

    split_result split_fields(std::string_view line, char separator, field_list& out)
    {
        out.count = 0;
        // Without quotes each separator ends a field: "a,,b" gives three fields with an empty
        // middle one, and an empty line gives one empty field.
        if (line.find('"') == std::string_view::npos)
        {
            while (true)
            {
                const size_t at = line.find(separator);
                next_field(out).assign(trim_blanks(line.substr(0, at)));
                if (at == std::string_view::npos)
                    return split_result::whole;
                line.remove_prefix(at + 1);
            }
        }
        size_t i = 0;
        while (true)
        {
            std::string& field = next_field(out);
            const size_t begin = i;
            // With tabs between fields, a tab is no blank.
            while (i < line.size() && is_blank(line[i]) && line[i] != separator)
                ++i;
            if (i < line.size() && line[i] == '"')
            {
                for (++i;; ++i)
                {
                    if (i == line.size())
                        return split_result::open_quote;
                    // A doubled quote adds one quote and steps over both, while a single one
                    // closes the field: "a""b" is read as a"b.
                    if (line[i] != '"')
                        field += line[i];
                    else if (i + 1 < line.size() && line[i + 1] == '"')
                        field += line[++i];
                    else
                        break;
                }
                // After the closing quote and its blanks only the separator or the end may follow,
                // so "a" ,b passes and "a"x is stray.
                for (++i; i < line.size() && is_blank(line[i]) && line[i] != separator; ++i)
                {
                }
                if (i < line.size() && line[i] != separator)
                {
                    out.stray = out.count - 1;
                    return split_result::stray_quote;
                }
            }
            else
            {
                // min turns "no further separator" into the end of the line, so the last field
                // needs no case of its own.
                const size_t at = std::min(line.find(separator, i), line.size());
                const std::string_view text = line.substr(begin, at - begin);
                if (text.find('"') != std::string_view::npos)
                {
                    out.stray = out.count - 1;
                    return split_result::stray_quote;
                }
                field.assign(trim_blanks(text));
                i = at;
            }
            // For "a," the step past the separator reaches the end, and one more round adds the
            // empty last field, as the path without quotes does.
            if (i == line.size())
                return split_result::whole;
            ++i; // the separator
        }
    }

    // Fields past count are still counted but not stored, so a result above count shows that the
    // line has more, and out needs room for only count views. Even an empty line counts as one
    // field, so 0 always means a quote. The views are valid only as long as the text behind line.
    size_t view_fields(std::string_view line, char separator, size_t count, std::string_view* out)
    {
        if (line.find('"') != std::string_view::npos)
            return 0;
        size_t fields = 0;
        while (true)
        {
            const size_t at = line.find(separator);
            if (fields < count)
                out[fields] = trim_blanks(line.substr(0, at));
            ++fields;
            if (at == std::string_view::npos)
                return fields;
            line.remove_prefix(at + 1);
        }
    }

    bool is_header(const field_list& line, size_t index)
    {
        const number_reading r = read_number(line.fields[index]);
        if (r.kind == number_kind::not_a_number)
            return true;
        const std::string& field = line.fields[index];
        // A word like nan can also be a data value, so it makes a header only without digits and
        // beside other fields that are all non-numbers. "nan,name" read at field 0 is a header;
        // "nan,3", "nan,inf" and a lone "nan" are data.
        const bool word = r.kind == number_kind::not_finite &&
                          field.find_first_of("0123456789") == std::string::npos;
        if (!word || line.count < 2)
            return false;
        for (size_t i = 0; i < line.count; ++i)
            if (i != index && read_number(line.fields[i]).kind != number_kind::not_a_number)
                return false;
        return true;
    }

    // One tab outweighs any number of commas, even a tab inside quotes.
    char detect_separator(std::string_view first_line)
    {
        return first_line.find('\t') != std::string_view::npos ? '\t' : ',';
    }

    size_t find_column(const field_list& header, const table_layout& layout,
                       const column_choice& column, const std::string& where)
    {
        if (column.name.empty())
        {
            if (column.number > header.count)
                throw input_error(missing_field(where, column.number - 1, header.count, layout));
            return column.number - 1;
        }
        // header.count is no valid index, so it stands for "not found yet". The scan goes on after
        // a match to catch a second column of the same name, and names must match exactly.
        size_t found = header.count;
        for (size_t i = 0; i < header.count; ++i)
        {
            if (header.fields[i] != column.name)
                continue;
            if (found != header.count)
                throw input_error(where + ": column " + quoted(column.name) +
                                  " is in the header twice (fields " + std::to_string(found + 1) +
                                  " and " + std::to_string(i + 1) + ")");
            found = i;
        }
        if (found == header.count)
            throw input_error(where + ": no column " + quoted(column.name) +
                              " in the header" + separator_hint(layout));
        return found;
    }

    // Only builds the text; throwing it is up to the caller. Index 3 with count 1 reads "no column
    // 4 (the line has 1 field)".
    std::string missing_field(const std::string& where, size_t index, size_t count,
                              const table_layout& layout)
    {
        return where + ": no column " + std::to_string(index + 1) + " (the line has " +
               fields_text(count) + ")" + separator_hint(layout);
    }
}
