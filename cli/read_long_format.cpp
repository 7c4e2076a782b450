#include "read_long_format.h"

#include "csv_records.h"
#include "input_error.h"
#include "number_text.h"
#include "quoted.h"
#include "read_number.h"
#include "text_lines.h"
#include "warning.h"

#include "batch/key_table.h"
#include "batch/worker_pool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <unordered_set>

namespace armafit_cli
{
    namespace
    {
        using armafit::key_id;

        // Parts smaller than this are not worth a thread of their own.
        const uint64_t smallest_part = uint64_t(1) << 20;

        struct chosen_columns
        {
            size_t key = 0, value = 0, time = 0;
            bool timed = false;
            size_t needed = 0; // the fields up to the last chosen one
        };

        // What every part of the file is read with.
        struct reading
        {
            std::string shown;
            table_layout table;
            chosen_columns c;
            size_t fields = 0;        // every row's
            const char* fields_of = ""; // "the header" or "the first row"
            bool numeric_time = false;
            bool time_kind_known = false; // else the first row tells
            bool check_times = false; // each row's time against its key's last, as read
        };

        // A key's last time, for the check made as rows are read.
        struct last_time
        {
            int64_t line = 0; // 0: none yet
            double number = 0.0;
            std::string text;
        };

        // The first value of a key in a part that cannot be an observation.
        struct key_mark
        {
            key_id key = 0;
            int64_t line = 0; // counted from the part's start
            std::string why;
        };

        // The rows of one part of the file, in file order: into the arrays given (a regular
        // file, whose lines bound its rows), or grown as they come (standard input).
        struct part_rows
        {
            double* values = nullptr;
            uint32_t* keys = nullptr;
            double* times = nullptr; // numeric times, when the merge checks them
            size_t count = 0, capacity = 0;
            std::vector<double> grown_values;
            std::vector<uint32_t> grown_keys;

            int64_t lines = 0;         // the last line read
            bool failed = false;       // a fault of the file or a cut in a quoted field
            std::vector<key_mark> marks;
            underflow_log underflows;  // its first without the "FILE:LINE" before it
            int64_t underflow_line = 0;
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

        std::string at_line(const std::string& shown, int64_t line)
        {
            return shown + ":" + std::to_string(line);
        }

        // A row must have every field the header has: one more is most often a separator
        // in a field that is not quoted, which would shift the fields after it.
        void check_field_count(size_t count, const reading& r, int64_t line)
        {
            if (count == r.fields)
                return;
            throw input_error(at_line(r.shown, line) + ": " + std::to_string(count) +
                              (count == 1 ? " field" : " fields") + " where " + r.fields_of +
                              " has " + std::to_string(r.fields) +
                              (count > r.fields ? " (a field that holds the separator must be "
                                                  "quoted)"
                                                : ""));
        }

        // The spellings of a missing value: the empty field, NA and null as R and databases
        // write them, and NaN in any case.
        bool is_missing(std::string_view text)
        {
            if (text.empty() || text == "NA" || text == "null" || text == "NULL")
                return true;
            return text.size() == 3 && (text[0] | 0x20) == 'n' && (text[1] | 0x20) == 'a' &&
                   (text[2] | 0x20) == 'n';
        }

        void check_time(std::vector<last_time>& last, key_id key, const reading& r,
                        std::string_view time, double number, int64_t line,
                        const armafit::key_table& keys)
        {
            if (last.size() <= key)
                last.resize(std::max<size_t>(key + 1, 2 * last.size()));
            last_time& t = last[key];
            if (t.line != 0 &&
                !(r.numeric_time ? number > t.number : time > std::string_view(t.text)))
                throw input_error(at_line(r.shown, line) + ": time " + quoted(time) + " of key " +
                                  quoted(armafit::key_bytes(keys, key)) + " is not after " +
                                  quoted(r.numeric_time ? table_number(t.number) : t.text) +
                                  " on line " + std::to_string(t.line));
            t.line = line;
            t.number = number;
            if (!r.numeric_time)
                t.text.assign(time);
        }

        // The time field of a row: a number when times are numbers.
        double time_of(std::string_view time, const reading& r, const std::string& key,
                       int64_t line)
        {
            if (time.empty())
                throw input_error(at_line(r.shown, line) + ": no time for key " + quoted(key));
            if (!r.numeric_time)
                return 0.0;
            const number_reading n = read_number(time);
            if (n.kind != number_kind::finite)
                throw input_error(at_line(r.shown, line) + ": time " + quoted(time) +
                                  " is not a finite number, as the first row's time is");
            return n.value;
        }

        void add_row(part_rows& out, double value, uint32_t key, double time)
        {
            if (out.capacity == 0)
            {
                out.grown_values.push_back(value);
                out.grown_keys.push_back(key);
            }
            else
            {
                // Every row takes a line at least: the lines bound the rows.
                if (out.count == out.capacity)
                    throw std::logic_error("more rows than lines");
                out.values[out.count] = value;
                out.keys[out.count] = key;
                if (out.times)
                    out.times[out.count] = time;
            }
            ++out.count;
        }

        // The first row of a pipe without a header, read already as a possible header.
        struct pending_row
        {
            std::string text;
            int64_t line = 0; // 0: none
        };

        // Reads the rows of in (after pending's) into out, the key of each found in keys;
        // the first fault of the file is thrown.
        void read_rows(text_lines& in, reading r, armafit::key_table& keys, part_rows& out,
                       const pending_row& pending = pending_row())
        {
            csv_record record;
            std::vector<std::string_view> views(r.c.needed);
            std::vector<last_time> last;
            std::unordered_set<key_id> marked;
            std::string previous_key;
            key_id previous_id = 0;
            bool any_key = false, first = pending.line != 0;
            std::string_view line;
            while (true)
            {
                int64_t at = 0;
                if (first)
                {
                    line = pending.text;
                    at = pending.line;
                    first = false;
                }
                else if (!next_line(in, line))
                    break;
                else if (is_skipped_line(line))
                    continue;
                else
                    at = in.line_number;
                size_t count = view_fields(line, r.table.separator, r.c.needed, views.data());
                if (count == 0)
                {
                    // A line with a quote: its fields are copied, and may run on.
                    if (finish_record(in, line, r.table.separator, record) ==
                        record_state::open_at_end)
                        throw input_error(unended_quote(r.shown, at));
                    count = record.fields.count;
                    for (size_t i = 0; i < r.c.needed && i < count; ++i)
                        views[i] = record.fields.fields[i];
                }
                check_field_count(count, r, at);
                const std::string_view key = views[r.c.key];
                // Rows of one key in a run find it at once.
                if (!any_key || key != previous_key)
                {
                    previous_id = armafit::find_or_add(keys, key, armafit::key_hash(key));
                    previous_key.assign(key);
                    any_key = true;
                }
                const std::string_view text = views[r.c.value];
                const number_reading n = read_number(text);
                double value = n.value;
                std::string why;
                if (n.kind == number_kind::finite && n.underflow)
                {
                    if (out.underflows.count == 0)
                        out.underflow_line = at;
                    note_underflow(out.underflows, n, text, std::string());
                }
                else if (is_missing(text))
                {
                    value = std::numeric_limits<double>::quiet_NaN();
                    why = text.empty() ? "missing value" : "missing value " + quoted(text);
                }
                else if (n.kind == number_kind::not_finite)
                    why = number_fault(n, text);
                else if (n.kind != number_kind::finite)
                    throw input_error(at_line(r.shown, at) + ": " + number_fault(n, text));
                if (!why.empty() && marked.insert(previous_id).second)
                    out.marks.push_back(key_mark{previous_id, at, why});
                double time = 0.0;
                if (r.c.timed)
                {
                    if (!r.time_kind_known)
                    {
                        r.numeric_time = read_number(views[r.c.time]).kind == number_kind::finite;
                        r.time_kind_known = true;
                    }
                    time = time_of(views[r.c.time], r, previous_key, at);
                    if (r.check_times)
                        check_time(last, previous_id, r, views[r.c.time], time, at, keys);
                }
                add_row(out, value, previous_id, time);
            }
        }

        void for_each(armafit::batch::worker_pool* pool, int64_t count,
                      const std::function<void(int64_t)>& body)
        {
            if (pool)
                armafit::batch::parallel_for(*pool, count, body);
            else
                for (int64_t i = 0; i < count; ++i)
                    body(i);
        }

        // The arrays of a regular file's rows, each row at most one line.
        struct row_arrays
        {
            std::unique_ptr<double[]> values, times;
            std::unique_ptr<uint32_t[]> keys;
        };

        // The rows of the regular file that whole reads, from bounds[0] on, in the parts that
        // bounds cut on the threads of pool, each part's in arrays at the place that the lines
        // before it bound, its lines counted from lines_before. One part is read with its
        // times checked and its faults thrown as they come; of many, a part that fails (a
        // fault of the file, or its last record running past its end, which shows that a cut
        // fell inside a quoted field) only says so.
        std::vector<part_rows> read_file(const text_lines& whole, const std::vector<uint64_t>& bounds,
                                         const reading& r, int64_t lines_before,
                                         armafit::key_table& keys, armafit::batch::worker_pool* pool,
                                         row_arrays& arrays)
        {
            const size_t count = bounds.size() - 1;
            std::vector<uint64_t> lines(count + 1, 0);
            for_each(pool, static_cast<int64_t>(count), [&](int64_t p) {
                const size_t i = static_cast<size_t>(p);
                lines[i + 1] = count_lines(whole, bounds[i], bounds[i + 1]);
            });
            for (size_t i = 0; i < count; ++i)
                lines[i + 1] += lines[i];
            // Each row gets a 32-bit place in group_rows.
            if (lines[count] >= 0xFFFFFFFFull)
                throw input_error(whole.shown + ": more than 4294967294 lines");
            const bool one = count == 1;
            reading each = r;
            each.check_times = one && r.c.timed;
            const size_t size = static_cast<size_t>(lines[count]) + 1;
            arrays.values.reset(new double[size]);
            arrays.keys.reset(new uint32_t[size]);
            if (r.c.timed && !one)
                arrays.times.reset(new double[size]);
            std::vector<part_rows> parts(count);
            for (size_t i = 0; i < count; ++i)
            {
                parts[i].values = arrays.values.get() + lines[i];
                parts[i].keys = arrays.keys.get() + lines[i];
                parts[i].times = arrays.times ? arrays.times.get() + lines[i] : nullptr;
                parts[i].capacity = static_cast<size_t>(lines[i + 1] - lines[i]) + (i + 1 == count);
            }
            for_each(pool, static_cast<int64_t>(count), [&](int64_t p) {
                const size_t i = static_cast<size_t>(p);
                text_lines in = open_part(whole, bounds[i], bounds[i + 1]);
                in.line_number = lines_before + static_cast<int64_t>(lines[i]);
                if (one)
                {
                    read_rows(in, each, keys, parts[i]);
                    return;
                }
                try
                {
                    read_rows(in, each, keys, parts[i]);
                }
                catch (const std::exception&)
                {
                    parts[i].failed = true;
                }
            });
            return parts;
        }

        // Whether the numeric times of the parts' rows increase within each key, checked
        // in file order.
        bool times_increase(const std::vector<part_rows>& parts,
                            const armafit::key_numbering& numbering)
        {
            std::vector<double> last(numbering.count, 0.0);
            std::vector<bool> seen(numbering.count, false);
            for (const part_rows& part : parts)
                for (size_t i = 0; i < part.count; ++i)
                {
                    const uint32_t k = armafit::dense_id(numbering, part.keys[i]);
                    if (seen[k] && !(part.times[i] > last[k]))
                        return false;
                    seen[k] = true;
                    last[k] = part.times[i];
                }
            return true;
        }

        // The rows of the parts one after another in the first part's arrays.
        void close_gaps(std::vector<part_rows>& parts)
        {
            size_t at = 0;
            for (part_rows& part : parts)
            {
                std::memmove(parts[0].values + at, part.values, part.count * sizeof(double));
                std::memmove(parts[0].keys + at, part.keys, part.count * sizeof(uint32_t));
                at += part.count;
            }
        }

        // A key without its blanks and with ASCII letters in lower case.
        std::string folded(std::string_view key)
        {
            std::string s;
            for (char ch : key)
                if (ch != ' ' && ch != '\t')
                    s += (ch >= 'A' && ch <= 'Z') ? char(ch + 32) : ch;
            return s;
        }

        // Keys that differ only by blanks or the case of ASCII letters are most often one
        // key spelled two ways: one warning names the first such pair and counts the keys
        // spelled like one before them.
        void warn_of_near_keys(const armafit::grouped_series& g, armafit::batch::worker_pool* pool)
        {
            const size_t keys = key_count(g);
            std::vector<std::pair<uint64_t, uint32_t>> hashes(keys);
            const size_t slices = std::min<size_t>(64, keys);
            for_each(pool, static_cast<int64_t>(slices), [&](int64_t k) {
                const size_t slice = static_cast<size_t>(k);
                for (size_t i = keys * slice / slices; i < keys * (slice + 1) / slices; ++i)
                    hashes[i] = {armafit::key_hash(folded(key_of(g, i))), static_cast<uint32_t>(i)};
            });
            std::sort(hashes.begin(), hashes.end());
            size_t alike = 0;
            std::pair<size_t, size_t> first{0, 0};
            // A run of equal hashes holds the keys of one folded spelling in key order (a
            // collision of the hash, which the comparison tells apart, at worst hides one).
            for (size_t i = 1; i < hashes.size(); ++i)
            {
                if (hashes[i].first != hashes[i - 1].first ||
                    folded(key_of(g, hashes[i - 1].second)) != folded(key_of(g, hashes[i].second)))
                    continue;
                const std::pair<size_t, size_t> pair{hashes[i - 1].second, hashes[i].second};
                if (alike++ == 0 || pair < first)
                    first = pair;
            }
            if (alike > 0)
                warn("keys " + quoted(key_of(g, first.first)) + " and " +
                     quoted(key_of(g, first.second)) +
                     " differ only by blanks or case, and are fitted as different keys" +
                     (alike > 1 ? " (" + std::to_string(alike) +
                                      " keys are spelled so like one before them)"
                                : ""));
        }

        // The keys of table in the order of places: for each key number, its place.
        void list_keys(const armafit::key_table& table, const armafit::key_numbering& numbering,
                       const std::vector<uint32_t>& place, armafit::grouped_series& g,
                       armafit::batch::worker_pool* pool)
        {
            std::vector<uint32_t> by_place(numbering.count);
            for (size_t s = 0; s < armafit::key_table::shard_count; ++s)
                for (size_t local = 0; local < table.shards[s].records.size(); ++local)
                    by_place[place[numbering.first[s] + local]] =
                        static_cast<uint32_t>((local << armafit::key_table::shard_bits) | s);
            g.key_ends.resize(numbering.count);
            uint64_t end = 0;
            for (size_t i = 0; i < by_place.size(); ++i)
                g.key_ends[i] = end += armafit::key_bytes(table, by_place[i]).size();
            g.key_bytes.resize(end);
            const size_t keys = by_place.size();
            const size_t slices = std::min<size_t>(64, keys);
            for_each(pool, static_cast<int64_t>(slices), [&](int64_t k) {
                const size_t slice = static_cast<size_t>(k);
                for (size_t i = keys * slice / slices; i < keys * (slice + 1) / slices; ++i)
                {
                    const std::string_view key = armafit::key_bytes(table, by_place[i]);
                    if (!key.empty())
                        std::memcpy(&g.key_bytes[g.key_ends[i] - key.size()], key.data(), key.size());
                }
            });
        }

        // The parts' rows grouped by key in order of first appearance, with each key's first
        // mark, and the warnings about underflows and keys spelled two ways. The rows are in
        // arrays (read as they came: in the first part's own, their values copied); the
        // arrays of their keys and the key table are freed once no longer needed.
        armafit::grouped_series group(std::vector<part_rows>& parts,
                                      std::unique_ptr<armafit::key_table>& keys,
                                      const reading& r, armafit::batch::worker_pool* pool,
                                      row_arrays& arrays)
        {
            armafit::grouped_series g;
            const armafit::key_numbering numbering = armafit::number_keys(*keys);
            size_t rows = 0;
            for (const part_rows& part : parts)
                rows += part.count;
            if (rows == 0)
                throw input_error(r.shown + ": no observations");
            uint32_t* row_keys = parts[0].keys;
            std::unique_ptr<double[]> values = std::move(arrays.values);
            if (!values)
            {
                values.reset(new double[rows]);
                std::copy(parts[0].grown_values.begin(), parts[0].grown_values.end(), values.get());
                std::vector<double>().swap(parts[0].grown_values);
                row_keys = parts[0].grown_keys.data();
            }
            else
                close_gaps(parts);
            const size_t slices = std::min<size_t>(64, rows);
            for_each(pool, static_cast<int64_t>(slices), [&](int64_t k) {
                const size_t slice = static_cast<size_t>(k);
                for (size_t i = rows * slice / slices; i < rows * (slice + 1) / slices; ++i)
                    row_keys[i] = armafit::dense_id(numbering, row_keys[i]);
            });
            const std::vector<uint32_t> place =
                armafit::group_rows(values.get(), row_keys, rows, numbering.count, g.starts);
            g.values = std::move(values);
            arrays.keys.reset();
            std::vector<uint32_t>().swap(parts[0].grown_keys);
            list_keys(*keys, numbering, place, g, pool);
            keys.reset();

            // Each key's first mark, parts in file order.
            std::vector<bool> has_error(numbering.count, false);
            underflow_log underflows;
            for (part_rows& part : parts)
            {
                for (const key_mark& m : part.marks)
                {
                    const size_t k = place[armafit::dense_id(numbering, m.key)];
                    if (has_error[k])
                        continue;
                    has_error[k] = true;
                    g.errors.push_back(
                        armafit::key_error{k, m.line, at_line(r.shown, m.line) + ": " + m.why});
                }
                if (part.underflows.count > 0 && underflows.count == 0)
                    underflows.first = at_line(r.shown, part.underflow_line) + part.underflows.first;
                underflows.count += part.underflows.count;
            }
            std::sort(g.errors.begin(), g.errors.end(),
                      [](const armafit::key_error& a, const armafit::key_error& b) {
                          return a.key < b.key;
                      });
            if (underflows.count > 0)
                warn(underflow_warning(underflows));
            warn_of_near_keys(g, pool);
            return g;
        }

        // The first record of the file: its header, or without one its first row, which then
        // tells the fields of every row; from is where the rows start.
        void read_header(text_lines& in, const long_format_layout& layout, reading& r,
                         uint64_t& from, int64_t& lines_before, pending_row& first_row)
        {
            std::string_view line;
            bool found = false;
            uint64_t start = unread_offset(in);
            while (next_line(in, line))
            {
                if (!is_skipped_line(line))
                {
                    found = true;
                    break;
                }
                start = unread_offset(in);
            }
            if (!found)
                throw input_error(in.shown + ": no observations");
            r.table.first_line.assign(line);
            if (!r.table.separator_given)
                r.table.separator = detect_separator(line);
            const int64_t first = in.line_number;
            csv_record record;
            if (finish_record(in, line, r.table.separator, record) == record_state::open_at_end)
                throw input_error(unended_quote(in.shown, first));
            r.c = find_columns(record.fields, r.table, layout, at_line(in.shown, first));
            r.fields = record.fields.count;
            const bool named = !layout.key.name.empty() || !layout.value.name.empty() ||
                               (layout.time.given && !layout.time.name.empty());
            if (named || is_header(record.fields, r.c.value))
            {
                r.fields_of = "the header";
                from = unread_offset(in);
                lines_before = in.line_number;
            }
            else
            {
                r.fields_of = "the first row";
                from = start;
                lines_before = first - 1;
                first_row.line = first;
                first_row.text = record.joined.empty() ? std::string(line) : record.joined;
            }
        }

        // Whether times are numbers, from the first row (at from). A row that cannot be read
        // leaves them numbers: its fault is found where it lies.
        bool first_time_is_number(const text_lines& whole, uint64_t from, const reading& r)
        {
            text_lines in = open_part(whole, from, whole.size);
            in.block = 4096;
            std::string_view line;
            csv_record record;
            try
            {
                while (next_line(in, line))
                {
                    if (is_skipped_line(line))
                        continue;
                    if (finish_record(in, line, r.table.separator, record) != record_state::whole ||
                        record.fields.count <= r.c.time)
                        return true;
                    return read_number(record.fields.fields[r.c.time]).kind == number_kind::finite;
                }
            }
            catch (const input_error&)
            {
            }
            return true;
        }
    }

    armafit::grouped_series read_long_format(const std::string& path,
                                             const long_format_layout& layout,
                                             armafit::batch::worker_pool* pool,
                                             uint64_t part_bytes)
    {
        text_lines in = open_text(path);
        reading r;
        r.shown = in.shown;
        r.table.separator = layout.separator;
        r.table.separator_given = layout.separator != 0;
        uint64_t from = 0;
        int64_t lines_before = 0;
        pending_row first_row;
        read_header(in, layout, r, from, lines_before, first_row);
        std::unique_ptr<armafit::key_table> keys(new armafit::key_table);
        if (path == "-" || in.size == 0)
        {
            // Standard input and pipes are read as they come, in one part, times checked
            // as they come too; a first row read as a possible header is read again from
            // its text.
            std::vector<part_rows> parts(1);
            reading one = r;
            one.check_times = r.c.timed;
            read_rows(in, one, *keys, parts[0], first_row);
            row_arrays none;
            return group(parts, keys, r, pool, none);
        }
        if (r.c.timed)
        {
            r.numeric_time = first_time_is_number(in, from, r);
            r.time_kind_known = true;
        }
        const int threads = pool ? pool->threads() : 1;
        const uint64_t rest = in.size - std::min(in.size, from);
        if (part_bytes == 0)
            part_bytes = std::max(smallest_part, (rest + threads - 1) / uint64_t(threads));
        std::vector<uint64_t> bounds = part_bounds(in, from, part_bytes);
        // Text times are compared as they are read, in one part.
        if (r.c.timed && !r.numeric_time)
            bounds = {from, in.size};
        row_arrays arrays;
        std::vector<part_rows> parts =
            read_file(in, bounds, r, lines_before, *keys, pool, arrays);
        const bool failed = std::any_of(parts.begin(), parts.end(),
                                        [](const part_rows& p) { return p.failed; });
        if (failed || (parts.size() > 1 && r.c.timed &&
                       !times_increase(parts, armafit::number_keys(*keys))))
        {
            // Read again in one part, which throws the first fault with the lines around it,
            // or reads the file whole when a cut fell inside a quoted field.
            parts.clear();
            arrays = row_arrays();
            keys.reset(new armafit::key_table);
            parts = read_file(in, {from, in.size}, r, lines_before, *keys, pool, arrays);
        }
        arrays.times.reset();
        return group(parts, keys, r, pool, arrays);
    }
}
