#include "read_long_format.h"

#include "input_error.h"
#include "number_text.h"
#include "quoted.h"
#include "read_number.h"
#include "text_lines.h"
#include "warning.h"

#include <limits>

namespace armafit_cli
{
    namespace
    {
        // The latest time of one key; only the last is needed to check the order.
        struct last_time
        {
            bool seen = false;
            double number = 0.0;
            std::string text;
            int64_t line = 0;
        };

        struct chosen_columns
        {
            size_t key = 0, value = 0, time = 0;
            bool timed = false;
        };

        chosen_columns find_columns(const field_list& header, const table_layout& table,
                                    const long_format_layout& layout, const std::string& where)
        {
            chosen_columns c;
            c.key = find_column(header, table, layout.key, where);
            c.value = find_column(header, table, layout.value, where);
            c.timed = layout.time.given;
            if (c.timed)
                c.time = find_column(header, table, layout.time, where);
            auto same = [&](const char* a, const char* b, size_t field) {
                throw input_error(where + ": the " + a + " and the " + b +
                                  " are the same column (field " + std::to_string(field + 1) +
                                  ")");
            };
            if (c.key == c.value)
                same("key", "value", c.key);
            if (c.timed && c.time == c.key)
                same("key", "time", c.key);
            if (c.timed && c.time == c.value)
                same("value", "time", c.value);
            return c;
        }

        void check_time(last_time& last, bool numeric, const std::string& time,
                        const armafit::keyed_series& s, const text_lines& in)
        {
            if (time.empty())
                throw input_error(where(in) + ": no time for key " + quoted(s.key));
            std::string shown_last;
            bool after = true;
            if (numeric)
            {
                const number_reading r = read_number(time);
                if (r.kind != number_kind::finite)
                    throw input_error(where(in) + ": time " + quoted(time) +
                                      " is not a finite number, as the first row's time is");
                if (last.seen && !(r.value > last.number))
                    after = false, shown_last = table_number(last.number);
                last.number = r.value;
            }
            else
            {
                if (last.seen && !(time > last.text))
                    after = false, shown_last = last.text;
                last.text = time;
            }
            if (!after)
                throw input_error(where(in) + ": time " + quoted(time) + " of key " +
                                  quoted(s.key) + " is not after " + quoted(shown_last) +
                                  " on line " + std::to_string(last.line));
            last.seen = true;
            last.line = in.line_number;
        }

        // Marks s with its first value that cannot be an observation.
        void mark(armafit::keyed_series& s, const text_lines& in, const std::string& why)
        {
            if (s.error_line != 0)
                return;
            s.error_line = in.line_number;
            s.error = where(in) + ": " + why;
        }
    }

    std::vector<armafit::keyed_series> read_long_format(const std::string& path,
                                                        const long_format_layout& layout)
    {
        text_lines in = open_text(path);
        table_layout table;
        table.separator = layout.separator;
        table.separator_given = layout.separator != 0;
        field_list fields;
        std::string_view line;
        bool header = false;
        while (!header && next_line(in, line))
        {
            const std::string_view content = trim_blanks(line);
            header = !content.empty() && content[0] != '#';
        }
        if (!header)
            throw input_error(in.shown + ": no observations");
        table.first_line.assign(line);
        if (!table.separator_given)
            table.separator = detect_separator(line);
        if (!split_fields(line, table.separator, fields))
            throw input_error(where(in) + ": a quoted field does not end on its line");
        const chosen_columns c = find_columns(fields, table, layout, where(in));

        armafit::key_groups groups;
        std::vector<last_time> times;
        bool numeric_time = false;
        underflow_log underflows;
        while (next_line(in, line))
        {
            if (trim_blanks(line).empty())
                continue;
            if (!split_fields(line, table.separator, fields))
                throw input_error(where(in) + ": a quoted field does not end on its line");
            for (size_t index : {c.key, c.value, c.time})
                if (index >= fields.count)
                    throw input_error(missing_field(where(in), index, fields.count, table));
            const size_t g = armafit::group_of(groups, fields.fields[c.key]);
            armafit::keyed_series& s = groups.series[g];
            const std::string& text = fields.fields[c.value];
            const number_reading r = read_number(text);
            double value = r.value;
            if (r.kind == number_kind::finite && r.underflow)
                note_underflow(underflows, r, text, where(in));
            else if (r.kind == number_kind::not_finite)
                mark(s, in, number_fault(r, text));
            else if (r.kind == number_kind::not_a_number && text.empty())
            {
                value = std::numeric_limits<double>::quiet_NaN();
                mark(s, in, "no value");
            }
            else if (r.kind != number_kind::finite)
                throw input_error(where(in) + ": " + number_fault(r, text));
            if (c.timed)
            {
                if (groups.series.size() == 1 && s.values.empty())
                    numeric_time = read_number(fields.fields[c.time]).kind == number_kind::finite;
                if (g == times.size())
                    times.emplace_back();
                check_time(times[g], numeric_time, fields.fields[c.time], s, in);
            }
            s.values.push_back(value);
        }
        if (groups.series.empty())
            throw input_error(in.shown + ": no observations");
        if (underflows.count > 0)
            warn(underflow_warning(underflows));
        return std::move(groups.series);
    }
}
