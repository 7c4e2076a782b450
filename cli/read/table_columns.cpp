/*
 * Streams a table and hands the chosen fields of each row to a callback. The first non-blank
 * record turns the column choices into field indices, which then pick the fields of later records.
 * A fault throws midway, so the callback may already have seen the rows before it.
 */
#include "table_columns.h"

#include "csv_records.h"
#include "input_error.h"
#include "text_lines.h"

namespace armafit_cli
{
    std::string table_columns(const std::string& path, char separator,
                              const std::vector<column_choice>& columns, const table_row_fn& row)
    {
        text_lines in = open_text(path);
        table_layout layout;
        layout.separator = separator;
        layout.separator_given = separator != 0;
        csv_record record;
        std::vector<size_t> index;
        // Refilled for every row with views of text that later reads overwrite, so a callback must
        // copy what it keeps.
        std::vector<std::string_view> fields(columns.size());
        std::string_view line;
        while (next_line(in, line))
        {
            if (is_blank_line(line))
                continue;
            const bool header = index.empty() && !columns.empty();
            if (header)
            {
                // Copied, since line's view dies with the next read while missing_field still
                // needs the text.
                layout.first_line.assign(line);
                if (!layout.separator_given)
                    layout.separator = detect_separator(line);
            }
            // A quoted field can span lines, so this may read further from in.
            if (finish_record(in, line, layout.separator, record) == record_state::open_at_end)
                throw input_error(unended_quote(in.shown, record.line));
            const std::string at = in.shown + ":" + std::to_string(record.line);
            if (header)
            {
                for (const column_choice& c : columns)
                    index.push_back(find_column(record.fields, layout, c, at));
                continue;
            }
            for (size_t j = 0; j < columns.size(); ++j)
            {
                // With index 3, a row of 3 fields fails; surplus fields are ignored.
                if (index[j] >= record.fields.count)
                    throw input_error(missing_field(at, index[j], record.fields.count, layout));
                fields[j] = record.fields.fields[index[j]];
            }
            row(record.line, fields);
        }
        return in.shown;
    }

    // Keeps order and duplicates, so fields[j] in a row belongs to names[j].
    std::vector<column_choice> named_columns(const std::vector<std::string>& names)
    {
        std::vector<column_choice> columns;
        for (const std::string& name : names)
            columns.push_back(column_choice{true, name, 0});
        return columns;
    }
}
