/*
 * Reads one numeric series from a text source, taking either a whole line or one field of each
 * line as a number. read_series pulls lines one by one and hands each accepted text to append,
 * which parses it, makes room and stores the value. In column mode the first line that is not
 * skipped fixes the separator and field index for the rest, so this happens before anything is
 * stored. Underflows are gathered on the way and warned of once after the last line.
 */
#include "read_series.h"

#include "input_error.h"
#include "read_number.h"
#include "text_lines.h"
#include "warning.h"

#include <algorithm>

namespace armafit_cli
{
    namespace
    {
        bool skipped(std::string_view content)
        {
            return content.empty() || content[0] == '#';
        }

        // Room for the rest of the file at the density of the lines read so far, and an
        // eighth more: pages never written cost no memory, while every regrowth copies.
        // Of a pipe the size is unknown: twice the room, so that copies are few.
        void make_room(std::vector<double>& y, const text_lines& in)
        {
            const size_t have = y.capacity();
            size_t wanted = std::max<size_t>(4096, in.size > 0 ? have + have / 4 : 2 * have);
            const uint64_t read = in.consumed + in.begin;
            // The test in.size > read also keeps the unsigned subtraction below from wrapping.
            // With y still empty there is no density to go by, and the first call reserves 4096.
            if (in.size > read && read > 0 && !y.empty())
            {
                // For example, 4096 values in the first 40960 bytes of 1000000 give 0.1 per byte,
                // and an estimate of 4096 + 0.1 * 959040 * 1.125 = 111988 values.
                const double per_byte = static_cast<double>(y.size()) / static_cast<double>(read);
                const double estimate = static_cast<double>(y.size()) +
                                        per_byte * static_cast<double>(in.size - read) * 1.125;
                // The cap keeps the conversion from double to size_t in range.
                wanted = std::max(wanted, static_cast<size_t>(std::min(estimate, 1e15)));
            }
            y.reserve(wanted);
        }

        void append(std::vector<double>& y, const text_lines& in, std::string_view text,
                    underflow_log& underflows)
        {
            const number_reading r = read_number(text);
            if (r.kind != number_kind::finite)
                throw input_error(where(in) + ": " + number_fault(r, text));
            if (r.underflow)
                note_underflow(underflows, r, text, where(in));
            // Tested before push_back, so that make_room and not the vector's own growth picks the
            // new capacity.
            if (y.size() == y.capacity())
                make_room(y, in);
            y.push_back(r.value);
        }

        // A first line is a header when its field is no number, or a word such as inf or
        // NaN among fields none of which is a number.
        bool is_header(const field_list& line, size_t index)
        {
            const number_reading r = read_number(line.fields[index]);
            if (r.kind == number_kind::not_a_number)
                return true;
            const std::string& field = line.fields[index];
            // "inf" is a word, while a number too large for a double has digits and stays data.
            const bool word = r.kind == number_kind::not_finite &&
                              field.find_first_of("0123456789") == std::string::npos;
            if (!word || line.count < 2)
                return false;
            // "nan,date" with index 0 is a header; "nan,3" is data, and append then rejects the
            // nan.
            for (size_t i = 0; i < line.count; ++i)
                if (i != index && read_number(line.fields[i]).kind != number_kind::not_a_number)
                    return false;
            return true;
        }
    }

    std::vector<double> read_series(const std::string& path, const column_choice& column,
                                    char separator)
    {
        text_lines in = open_text(path);
        std::vector<double> y;
        underflow_log underflows;
        table_layout layout;
        layout.separator = separator;
        layout.separator_given = separator != 0;
        field_list fields;
        bool first_line = true;
        size_t index = 0;
        std::string_view line;
        while (next_line(in, line))
        {
            const std::string_view content = trim_blanks(line);
            if (skipped(content))
                continue;
            if (!column.given)
            {
                append(y, in, content, underflows);
                continue;
            }
            if (first_line)
            {
                layout.first_line.assign(line);
                if (!layout.separator_given)
                    layout.separator = detect_separator(line);
            }
            if (!split_fields(line, layout.separator, fields))
                throw input_error(where(in) + ": a quoted field does not end on its line");
            if (first_line)
            {
                first_line = false;
                index = find_column(fields, layout, column, where(in));
                if (!column.name.empty() || is_header(fields, index))
                    continue;
            }
            // Checked on each row, since a later row may be shorter than the first; index is
            // 0-based, so index 2 needs three fields.
            if (index >= fields.count)
                throw input_error(missing_field(where(in), index, fields.count, layout));
            append(y, in, fields.fields[index], underflows);
        }
        if (y.empty())
            throw input_error(in.shown + ": no observations");
        if (underflows.count > 0)
            warn(underflow_warning(underflows));
        return y;
    }
}
