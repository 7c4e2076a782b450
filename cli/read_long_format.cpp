#include "read_long_format.h"

#include "input_error.h"
#include "number_text.h"
#include "quoted.h"
#include "read_number.h"
#include "text_lines.h"
#include "warning.h"

#include "batch/worker_pool.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace armafit_cli
{
    namespace
    {
        // Parts smaller than this are not worth a thread of their own.
        const uint64_t smallest_part = uint64_t(1) << 20;
        // Many keys in turn put each key in every part, and each part keeps a copy of each
        // of its keys: such files are read in this many parts, so that memory stays near
        // the values' size even for short series.
        const uint64_t few_parts = 2;

        // One time of a key: a number or text, and its line.
        struct last_time
        {
            bool seen = false;
            double number = 0.0;
            std::string text; // the field as written (text times: what is compared)
            int64_t line = 0;
        };

        // The times of one key within one part of the file: the first, which the merge
        // compares with the key's last time in the parts before, and the last.
        struct key_times
        {
            last_time first, last;
        };

        struct chosen_columns
        {
            size_t key = 0, value = 0, time = 0;
            bool timed = false;
            size_t needed = 0; // fields a row must have
        };

        // What every part of the file is read with.
        struct reading
        {
            std::string shown;
            table_layout table;
            chosen_columns c;
            bool time_kind_known = false; // else the first row tells
            bool numeric_time = false;
        };

        // The rows of one part of the file. Lines are counted from the part's first line
        // number, and every message is left without its "FILE:LINE" until the part's place
        // in the file is known: a key's error holds what follows it, and so does the first
        // underflow's text.
        struct part_result
        {
            armafit::key_groups groups;
            std::vector<key_times> times; // with a time column, one per key of groups
            underflow_log underflows;
            int64_t underflow_line = 0;
            int64_t lines = 0;            // the last line read
            bool failed = false;          // a fault of the file stopped the part at lines
            std::string fault;            // its message, lines counted from the part's start
            std::vector<size_t> global;   // the merge's: each key's place among all keys
            std::vector<size_t> offset;   // and where its values go in that key's series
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
            c.needed = std::max({c.key, c.value, c.time}) + 1;
            return c;
        }

        // The chosen fields of a row, as views into line or into fields.
        //   throws: input_error for a quote left open or a missing field
        void take_fields(std::string_view line, const reading& r, field_list& fields,
                         std::vector<std::string_view>& views, const text_lines& in)
        {
            views.resize(r.c.needed);
            if (view_fields(line, r.table.separator, r.c.needed, views.data()))
                return;
            if (!split_fields(line, r.table.separator, fields))
                throw input_error(where(in) + ": a quoted field does not end on its line");
            for (size_t index : {r.c.key, r.c.value, r.c.time})
                if (index >= fields.count)
                    throw input_error(missing_field(where(in), index, fields.count, r.table));
            for (size_t i = 0; i < r.c.needed; ++i)
                views[i] = fields.fields[i];
        }

        // Times are numbers when the first row's is one, else text.
        bool numeric_time_field(std::string_view time)
        {
            return read_number(time).kind == number_kind::finite;
        }

        bool is_after(const last_time& later, const last_time& earlier, bool numeric)
        {
            return numeric ? later.number > earlier.number : later.text > earlier.text;
        }

        std::string not_after(const std::string& where, const std::string& time,
                              const std::string& key, const last_time& earlier, bool numeric)
        {
            return where + ": time " + quoted(time) + " of key " + quoted(key) +
                   " is not after " +
                   quoted(numeric ? table_number(earlier.number) : earlier.text) + " on line " +
                   std::to_string(earlier.line);
        }

        void check_time(key_times& t, bool numeric, std::string_view time,
                        const std::string& key, const text_lines& in)
        {
            if (time.empty())
                throw input_error(where(in) + ": no time for key " + quoted(key));
            double number = 0.0;
            if (numeric)
            {
                const number_reading r = read_number(time);
                if (r.kind != number_kind::finite)
                    throw input_error(where(in) + ": time " + quoted(time) +
                                      " is not a finite number, as the first row's time is");
                number = r.value;
            }
            if (!t.last.seen)
                // The parts before this one are the merge's to compare with.
                t.first = last_time{true, number, std::string(time), in.line_number};
            else if (!(numeric ? number > t.last.number : time > std::string_view(t.last.text)))
                throw input_error(not_after(where(in), std::string(time), key, t.last, numeric));
            t.last.seen = true;
            t.last.number = number;
            if (!numeric)
                t.last.text.assign(time);
            t.last.line = in.line_number;
        }

        // Marks s with its first value that cannot be an observation.
        void mark(armafit::keyed_series& s, const text_lines& in, const std::string& why)
        {
            if (s.error_line != 0)
                return;
            s.error_line = in.line_number;
            s.error = ": " + why;
        }

        // Reads the rows of in into out; the first fault of the file is thrown.
        void read_rows(text_lines& in, reading& r, part_result& out)
        {
            field_list fields;
            std::vector<std::string_view> views;
            std::string_view line;
            const chosen_columns& c = r.c;
            armafit::key_groups& groups = out.groups;
            while (next_line(in, line))
            {
                out.lines = in.line_number;
                if (trim_blanks(line).empty())
                    continue;
                take_fields(line, r, fields, views, in);
                const size_t g = armafit::group_of(groups, views[c.key]);
                armafit::keyed_series& s = groups.series[g];
                // Keys in runs tend to have runs of one length: the key before's size is a
                // good first size, which saves each thread growing every key's array.
                if (s.values.empty() && g > 0)
                    s.values.reserve(groups.series[g - 1].values.size());
                const std::string_view text = views[c.value];
                const number_reading n = read_number(text);
                double value = n.value;
                if (n.kind == number_kind::finite && n.underflow)
                {
                    if (out.underflows.count == 0)
                        out.underflow_line = in.line_number;
                    note_underflow(out.underflows, n, text, std::string());
                }
                else if (n.kind == number_kind::not_finite)
                    mark(s, in, number_fault(n, text));
                else if (n.kind == number_kind::not_a_number && text.empty())
                {
                    value = std::numeric_limits<double>::quiet_NaN();
                    mark(s, in, "no value");
                }
                else if (n.kind != number_kind::finite)
                    throw input_error(where(in) + ": " + number_fault(n, text));
                if (c.timed)
                {
                    if (!r.time_kind_known)
                    {
                        r.numeric_time = numeric_time_field(views[c.time]);
                        r.time_kind_known = true;
                    }
                    if (g == out.times.size())
                        out.times.emplace_back();
                    check_time(out.times[g], r.numeric_time, views[c.time], s.key, in);
                }
                s.values.push_back(value);
            }
        }

        // Reads one part of the file; a fault of the file is kept in out, not thrown.
        void read_part(const text_lines& whole, uint64_t from, uint64_t to, reading r,
                       part_result& out)
        {
            text_lines in = open_part(whole, from, to);
            try
            {
                read_rows(in, r, out);
            }
            catch (const input_error& e)
            {
                out.failed = true;
                out.fault = e.what();
            }
        }

        // Whether times are numbers, from the first row after the header (at from). A row
        // that cannot be read leaves it unknown: the part that holds it fails on it first.
        void find_time_kind(const text_lines& whole, uint64_t from, reading& r)
        {
            text_lines in = open_part(whole, from, whole.size);
            in.block = 4096;
            std::string_view line;
            field_list fields;
            std::vector<std::string_view> views;
            while (next_line(in, line))
            {
                if (trim_blanks(line).empty())
                    continue;
                try
                {
                    take_fields(line, r, fields, views, in);
                }
                catch (const input_error&)
                {
                    return;
                }
                r.numeric_time = numeric_time_field(views[r.c.time]);
                r.time_kind_known = true;
                return;
            }
        }

        // Whether the first rows (at from) hold many keys in turn: then every key has rows in
        // every part, and each part keeps its own copy of every key, which for many short
        // series costs more memory than their values. Rows that cannot be read end the look.
        bool keys_in_turn(const text_lines& whole, uint64_t from, const reading& r)
        {
            text_lines in = open_part(whole, from, std::min(whole.size, from + (uint64_t(1) << 16)));
            std::string_view line;
            field_list fields;
            std::vector<std::string_view> views;
            armafit::key_groups keys;
            size_t rows = 0;
            try
            {
                while (next_line(in, line))
                {
                    if (trim_blanks(line).empty())
                        continue;
                    take_fields(line, r, fields, views, in);
                    armafit::group_of(keys, views[r.c.key]);
                    ++rows;
                }
            }
            catch (const input_error&)
            {
            }
            return rows >= 64 && keys.series.size() * 8 > rows;
        }

        // Where each key's pieces go once every part is read.
        struct key_place
        {
            size_t total = 0;  // values in all parts
            size_t pieces = 0; // parts that hold some
            size_t part = 0, local = 0; // the first part's
        };

        void for_each(armafit::batch::worker_pool* pool, int64_t count,
                      const std::function<void(int64_t)>& body)
        {
            if (pool)
                armafit::batch::parallel_for(*pool, count, body);
            else
                for (int64_t i = 0; i < count; ++i)
                    body(i);
        }

        std::string at_line(const std::string& shown, int64_t line)
        {
            return shown + ":" + std::to_string(line);
        }

        // The parts' keys in order of first appearance, each with its values in file order,
        // with the faults that the serial reading would have stopped at: the first by line
        // of those within a part and of the times that do not increase from one part to
        // the next.
        std::vector<armafit::keyed_series> merge(std::vector<part_result>& parts,
                                                 const std::vector<uint64_t>& bounds,
                                                 const text_lines& whole, const reading& r,
                                                 int64_t first_line,
                                                 armafit::batch::worker_pool* pool)
        {
            if (parts.size() == 1 && !parts[0].failed)
            {
                // Read in one part: its keys are all the keys.
                part_result& part = parts[0];
                for (armafit::keyed_series& s : part.groups.series)
                    if (s.error_line != 0)
                    {
                        s.error_line += first_line;
                        s.error = at_line(whole.shown, s.error_line) + s.error;
                    }
                if (part.groups.series.empty())
                    throw input_error(whole.shown + ": no observations");
                if (part.underflows.count > 0)
                {
                    part.underflows.first = at_line(whole.shown, first_line + part.underflow_line) +
                                            part.underflows.first;
                    warn(underflow_warning(part.underflows));
                }
                return std::move(part.groups.series);
            }
            armafit::key_groups all;
            std::vector<key_place> places;
            std::vector<last_time> last_times;
            underflow_log underflows;
            int64_t base = first_line; // the line before the part's first
            for (size_t p = 0; p < parts.size(); ++p)
            {
                part_result& part = parts[p];
                std::vector<armafit::keyed_series>& series = part.groups.series;
                part.global.resize(series.size());
                part.offset.resize(series.size());
                int64_t fault_line = part.failed ? base + part.lines : 0;
                std::string fault;
                for (size_t j = 0; j < series.size(); ++j)
                {
                    armafit::keyed_series& s = series[j];
                    const size_t g = armafit::group_of(all, s.key);
                    if (g == places.size())
                    {
                        places.push_back(key_place{0, 0, p, j});
                        last_times.emplace_back();
                    }
                    part.global[j] = g;
                    part.offset[j] = places[g].total;
                    places[g].total += s.values.size();
                    places[g].pieces += 1;
                    armafit::keyed_series& merged = all.series[g];
                    if (merged.error_line == 0 && s.error_line != 0)
                    {
                        merged.error_line = base + s.error_line;
                        merged.error = at_line(whole.shown, merged.error_line) + s.error;
                    }
                    // A key whose first row in the part is the part's fault has no time.
                    if (!r.c.timed || j >= part.times.size() || !part.times[j].first.seen)
                        continue;
                    const key_times& t = part.times[j];
                    last_time& before = last_times[g];
                    const int64_t line = base + t.first.line;
                    if (before.seen && !is_after(t.first, before, r.numeric_time) &&
                        (fault_line == 0 || line < fault_line))
                    {
                        fault_line = line;
                        fault = not_after(at_line(whole.shown, line), t.first.text, s.key, before,
                                          r.numeric_time);
                    }
                    before = t.last;
                    before.line = base + t.last.line;
                }
                if (fault_line != 0)
                {
                    if (!fault.empty())
                        throw input_error(fault);
                    // Read the part again where it lies in the file, for the fault's own
                    // message with its lines counted from the start.
                    text_lines in = open_part(whole, bounds[p], bounds[p + 1]);
                    in.line_number = base;
                    reading again = r;
                    part_result unused;
                    read_rows(in, again, unused);
                    throw input_error(part.fault);
                }
                if (part.underflows.count > 0 && underflows.count == 0)
                    underflows.first = at_line(whole.shown, base + part.underflow_line) +
                                       part.underflows.first;
                underflows.count += part.underflows.count;
                base += part.lines;
            }
            if (all.series.empty())
                throw input_error(whole.shown + ": no observations");

            // A key in one part takes that part's values as they are; the others are
            // copied into place, each part on its own thread.
            const int64_t keys = static_cast<int64_t>(all.series.size());
            const int64_t slices = std::min<int64_t>(keys, 64);
            for_each(pool, slices, [&](int64_t k) {
                for (int64_t g = keys * k / slices; g < keys * (k + 1) / slices; ++g)
                {
                    const key_place& place = places[static_cast<size_t>(g)];
                    std::vector<double>& values = all.series[static_cast<size_t>(g)].values;
                    if (place.pieces == 1)
                        values.swap(parts[place.part].groups.series[place.local].values);
                    else
                        values.resize(place.total);
                }
            });
            for_each(pool, static_cast<int64_t>(parts.size()), [&](int64_t p) {
                part_result& part = parts[static_cast<size_t>(p)];
                for (size_t j = 0; j < part.groups.series.size(); ++j)
                {
                    std::vector<double>& piece = part.groups.series[j].values;
                    const size_t g = part.global[j];
                    if (places[g].pieces > 1)
                        std::copy(piece.begin(), piece.end(),
                                  all.series[g].values.begin() +
                                      static_cast<std::ptrdiff_t>(part.offset[j]));
                    std::vector<double>().swap(piece);
                }
            });
            if (underflows.count > 0)
                warn(underflow_warning(underflows));
            return std::move(all.series);
        }
    }

    std::vector<armafit::keyed_series> read_long_format(const std::string& path,
                                                        const long_format_layout& layout,
                                                        armafit::batch::worker_pool* pool,
                                                        uint64_t part_bytes)
    {
        text_lines in = open_text(path);
        reading r;
        r.shown = in.shown;
        r.table.separator = layout.separator;
        r.table.separator_given = layout.separator != 0;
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
        r.table.first_line.assign(line);
        if (!r.table.separator_given)
            r.table.separator = detect_separator(line);
        if (!split_fields(line, r.table.separator, fields))
            throw input_error(where(in) + ": a quoted field does not end on its line");
        r.c = find_columns(fields, r.table, layout, where(in));

        const int64_t header_line = in.line_number;
        const uint64_t from = unread_offset(in);
        const int threads = pool ? pool->threads() : 1;
        const uint64_t rest = in.size > from ? in.size - from : 0;
        const bool automatic = part_bytes == 0;
        if (automatic)
            part_bytes = std::max(smallest_part, (rest + threads - 1) / uint64_t(threads));
        // Standard input and pipes are read as they come, in one part.
        std::vector<part_result> parts(1);
        std::vector<uint64_t> bounds;
        if (path != "-" && in.size > 0 && rest > part_bytes)
        {
            if (automatic && uint64_t(threads) > few_parts && keys_in_turn(in, from, r))
                part_bytes = std::max(part_bytes, (rest + few_parts - 1) / few_parts);
            bounds = part_bounds(in, from, part_bytes);
            if (r.c.timed)
                find_time_kind(in, from, r);
            parts.resize(bounds.size() - 1);
            for_each(pool, static_cast<int64_t>(parts.size()), [&](int64_t p) {
                const size_t i = static_cast<size_t>(p);
                read_part(in, bounds[i], bounds[i + 1], r, parts[i]);
            });
            return merge(parts, bounds, in, r, header_line, pool);
        }
        // Its faults are thrown as they come, its lines counted from the start.
        read_rows(in, r, parts[0]);
        return merge(parts, bounds, in, r, 0, pool);
    }
}
