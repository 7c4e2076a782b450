/*
 * Cuts a line of a delimited table into trimmed fields and finds the column a user chose by name
 * or number. split_fields handles quotes and copies into a reusable field_list, while view_fields
 * copies nothing and turns down a line with a quote in it. find_column searches a header already
 * split and returns an index from 0; its errors, like those of missing_field, count columns from 1
 * and may end with a hint about the separator.
 */
#include "csv_fields.h"

#include "input_error.h"
#include "quoted.h"
#include "read_number.h"

#include <cstring>

namespace armafit_cli
{
    namespace
    {
        std::string& next_field(field_list& out)
        {
            // Strings left from earlier lines are reused, so only the first count entries of
            // fields belong to the current line.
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
            // The first match wins: a line with both is only asked about ';'.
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

    // False means a quote was still open at the end of the line; out then holds the fields as far
    // as they were read. An empty line gives one empty field, and "a," gives two.
    bool split_fields(std::string_view line, char separator, field_list& out)
    {
        out.count = 0;
        if (line.find('"') == std::string_view::npos)
        {
            while (true)
            {
                const size_t at = line.find(separator);
                next_field(out).assign(trim_blanks(line.substr(0, at)));
                if (at == std::string_view::npos)
                    return true;
                line.remove_prefix(at + 1);
            }
        }
        std::string* field = &next_field(out);
        bool in_quotes = false;
        for (size_t i = 0; i < line.size(); ++i)
        {
            const char ch = line[i];
            if (in_quotes)
            {
                // A doubled quote inside quotes stands for one quote character, so both are
                // consumed here.
                if (ch == '"' && i + 1 < line.size() && line[i + 1] == '"')
                {
                    *field += '"';
                    ++i;
                }
                else if (ch == '"')
                    in_quotes = false;
                else
                    *field += ch;
            }
            else if (ch == '"')
                in_quotes = true;
            else if (ch == separator)
            {
                // Trimmed once the quotes are gone, so blanks at either end count the same inside
                // quotes as outside.
                field->assign(trim_blanks(*field));
                field = &next_field(out);
            }
            else
                *field += ch;
        }
        field->assign(trim_blanks(*field));
        return !in_quotes;
    }

    // False for a quote or for fewer than count fields, when out may be partly filled. Fields past
    // count are ignored: "a,b,c" with count 2 gives a and b, and true.
    bool view_fields(std::string_view line, char separator, size_t count, std::string_view* out)
    {
        if (line.find('"') != std::string_view::npos)
            return false;
        for (size_t i = 0; i < count; ++i)
        {
            const size_t at = line.find(separator);
            out[i] = trim_blanks(line.substr(0, at));
            if (at == std::string_view::npos)
                return i + 1 == count;
            line.remove_prefix(at + 1);
        }
        return true;
    }

    char detect_separator(std::string_view first_line)
    {
        // A tab wins even when there are commas too; a line with neither is a single
        // comma-separated field.
        return first_line.find('\t') != std::string_view::npos ? '\t' : ',';
    }

    size_t find_column(const field_list& header, const table_layout& layout,
                       const column_choice& column, const std::string& where)
    {
        // Without a name the number decides; it counts from 1 and must not be 0.
        if (column.name.empty())
        {
            if (column.number > header.count)
                throw input_error(missing_field(where, column.number - 1, header.count, layout));
            return column.number - 1;
        }
        // header.count stands for "not found yet". The loop goes on after a match so that a
        // repeated name is an error instead of a silent choice.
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

    std::string missing_field(const std::string& where, size_t index, size_t count,
                              const table_layout& layout)
    {
        return where + ": no column " + std::to_string(index + 1) + " (the line has " +
               fields_text(count) + ")" + separator_hint(layout);
    }
}
