#include "read_long_format.h"

#include "csv_records.h"
#include "input_error.h"
#include "missing_value.h"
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
#include <atomic>

#ifdef __GLIBC__
#include <malloc.h>
#endif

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
            bool gaps = false;        // missing values are gaps, not faults of their key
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
            uint32_t key = 0; // its number in the key table, or its place once known
            int64_t line = 0;
            std::string why;
        };

        // The rows of one part of the file, in file order. A regular file is read twice in
        // parts: first the keys (and numeric times) of its rows into arrays at the place that
        // the lines before the part bound, then, once every row's place among the grouped
        // rows is known, the values straight into theirs. Standard input is read once,
        // whole, into arrays that grow.
        struct part_rows
        {
            uint32_t* keys = nullptr;  // the first reading's: each row's key
            double* times = nullptr;   // and time, when the merge checks them
            size_t capacity = 0;
            const uint32_t* places = nullptr; // the second's: each row's place in values
            double* values = nullptr;
            const std::vector<uint64_t>* starts = nullptr; // where each key's places start
            size_t count = 0;          // the rows read
            std::vector<double> grown_values;
            std::vector<uint32_t> grown_keys;

            bool failed = false;       // a fault of the file or a cut in a quoted field
            std::vector<key_mark> marks;
            std::vector<bool> marked;  // read whole: by key number, the keys marked already
            std::atomic<int64_t>* first_mark = nullptr; // read in parts: by place, the first
                                                        // mark's line any part has found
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

        void check_time(std::vector<last_time>& last, key_id key, const reading& r,
                        std::string_view time, double number, int64_t line,
                        std::string_view key_text)
        {
            if (last.size() <= key)
                last.resize(std::max<size_t>(key + 1, 2 * last.size()));
            last_time& t = last[key];
            if (t.line != 0 &&
                !(r.numeric_time ? number > t.number : time > std::string_view(t.text)))
                throw input_error(at_line(r.shown, line) + ": time " + quoted(time) + " of key " +
                                  quoted(key_text) + " is not after " +
                                  quoted(r.numeric_time ? table_number(t.number) : t.text) +
                                  " on line " + std::to_string(t.line));
            t.line = line;
            t.number = number;
            if (!r.numeric_time)
                t.text.assign(time);
        }

        // The time field of a row: a number when times are numbers.
        double time_of(std::string_view time, const reading& r, std::string_view key,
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

        // The first row of a pipe without a header, read already as a possible header.
        struct pending_row
        {
            std::string text;
            int64_t line = 0; // 0: none
        };

        // Where rows come from: the lines of in, and the fields of the row last read.
        struct row_reader
        {
            text_lines& in;
            const reading& r;
            pending_row pending;
            csv_record record;
            std::vector<std::string_view> fields; // the chosen columns' views
        };

        // The next row into reader.fields, at its first line; false at the end.
        //   throws: input_error for a quote left open at the end or a row of other fields
        bool next_row(row_reader& reader, int64_t& at)
        {
            const reading& r = reader.r;
            std::string_view line;
            if (reader.pending.line != 0)
            {
                line = reader.pending.text;
                at = reader.pending.line;
                reader.pending.line = 0;
            }
            else
                do
                {
                    if (!next_line(reader.in, line))
                        return false;
                    at = reader.in.line_number;
                } while (is_blank_line(line));
            reader.fields.resize(r.c.needed);
            size_t count = view_fields(line, r.table.separator, r.c.needed, reader.fields.data());
            if (count == 0)
            {
                // A line with a quote: its fields are copied, and may run on.
                if (finish_record(reader.in, line, r.table.separator, reader.record) ==
                    record_state::open_at_end)
                    throw input_error(unended_quote(r.shown, at));
                count = reader.record.fields.count;
                for (size_t i = 0; i < r.c.needed && i < count; ++i)
                    reader.fields[i] = reader.record.fields.fields[i];
            }
            check_field_count(count, r, at);
            return true;
        }

        // The value of a row at line at; why tells what marks the key, if anything.
        //   throws: input_error for text that is not a number
        double value_of(std::string_view text, const reading& r, int64_t at, part_rows& out,
                        std::string& why)
        {
            const number_reading n = read_number(text);
            why.clear();
            if (n.kind == number_kind::finite && n.underflow)
            {
                if (out.underflows.count == 0)
                    out.underflow_line = at;
                note_underflow(out.underflows, n, text, std::string());
            }
            else if (is_missing_value(text))
            {
                // A gap, with an exact method: kept, and no mark on its key.
                if (!r.gaps)
                    why = text.empty() ? "missing value" : "missing value " + quoted(text);
                return std::numeric_limits<double>::quiet_NaN();
            }
            else if (n.kind == number_kind::not_finite)
                why = number_fault(n, text);
            else if (n.kind != number_kind::finite)
                throw input_error(at_line(r.shown, at) + ": " + number_fault(n, text));
            return n.value;
        }

        // A mark of key on line at, unless one before it is known: so that a file of many
        // missing values keeps a mark or so a key, not one a row.
        void note_mark(part_rows& out, uint32_t key, int64_t at, const std::string& why)
        {
            if (why.empty())
                return;
            if (out.first_mark)
            {
                std::atomic<int64_t>& first = out.first_mark[key];
                int64_t seen = first.load(std::memory_order_relaxed);
                do
                    if (seen <= at)
                        return;
                while (!first.compare_exchange_weak(seen, at, std::memory_order_relaxed));
            }
            else
            {
                if (out.marked.size() <= key)
                    out.marked.resize(std::max<size_t>(key + 1, 2 * out.marked.size()), false);
                if (out.marked[key])
                    return;
                out.marked[key] = true;
            }
            out.marks.push_back(key_mark{key, at, why});
        }

        // The number of a row's key; rows of one key in a run find it at once.
        struct key_lookup
        {
            std::string previous;
            key_id id = 0;
            bool any = false;
        };

        key_id look_up(key_lookup& l, armafit::key_table& keys, std::string_view key)
        {
            if (!l.any || key != l.previous)
            {
                l.id = armafit::find_or_add(keys, key, armafit::key_hash(key));
                l.previous.assign(key);
                l.any = true;
            }
            return l.id;
        }

        // The time of a row, checked against its key's last when times are checked here.
        double take_time(const row_reader& reader, reading& r, key_id key, int64_t at,
                         std::vector<last_time>& last)
        {
            const std::string_view time = reader.fields[r.c.time];
            if (!r.time_kind_known)
            {
                r.numeric_time = read_number(time).kind == number_kind::finite;
                r.time_kind_known = true;
            }
            const std::string_view key_text = reader.fields[r.c.key];
            const double number = time_of(time, r, key_text, at);
            if (r.check_times)
                check_time(last, key, r, time, number, at, key_text);
            return number;
        }

        // Reads the rows of in (after pending's) whole into out's growing arrays, the key of
        // each found in keys, times checked as they come; the first fault is thrown.
        void read_rows(text_lines& in, reading r, armafit::key_table& keys, part_rows& out,
                       const pending_row& pending = pending_row())
        {
            r.check_times = r.c.timed;
            row_reader reader{in, r, pending, {}, {}};
            std::vector<last_time> last;
            key_lookup lookup;
            std::string why;
            int64_t at = 0;
            while (next_row(reader, at))
            {
                const key_id key = look_up(lookup, keys, reader.fields[r.c.key]);
                const double value = value_of(reader.fields[r.c.value], r, at, out, why);
                note_mark(out, key, at, why);
                if (r.c.timed)
                    take_time(reader, r, key, at, last);
                out.grown_values.push_back(value);
                out.grown_keys.push_back(key);
                ++out.count;
            }
        }

        // The first reading of a part: the key of each row (and its time, checked here when
        // r says so) into out's arrays; the first fault is thrown.
        void read_keys(text_lines& in, reading r, armafit::key_table& keys, part_rows& out)
        {
            row_reader reader{in, r, {}, {}, {}};
            std::vector<last_time> last;
            key_lookup lookup;
            int64_t at = 0;
            while (next_row(reader, at))
            {
                // Every row takes a line at least: the lines bound the rows.
                if (out.count == out.capacity)
                    throw std::logic_error("more rows than lines");
                const key_id key = look_up(lookup, keys, reader.fields[r.c.key]);
                out.keys[out.count] = key;
                if (r.c.timed)
                {
                    const double time = take_time(reader, r, key, at, last);
                    if (out.times)
                        out.times[out.count] = time;
                }
                ++out.count;
            }
        }

        // The second reading of a part: the value of each row into its place; marks name
        // the key by its place. The first fault is thrown.
        void read_values(text_lines& in, const reading& r, part_rows& out, size_t rows)
        {
            row_reader reader{in, r, {}, {}, {}};
            std::string why;
            int64_t at = 0;
            while (next_row(reader, at))
            {
                if (out.count == rows)
                    throw std::logic_error("more rows than the first reading's");
                const uint32_t place = out.places[out.count++];
                out.values[place] = value_of(reader.fields[r.c.value], r, at, out, why);
                if (!why.empty())
                {
                    const std::vector<uint64_t>& starts = *out.starts;
                    const size_t key = static_cast<size_t>(
                        std::upper_bound(starts.begin(), starts.end(), place) - starts.begin() - 1);
                    note_mark(out, static_cast<uint32_t>(key), at, why);
                }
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

        // The key table is many small blocks, which the C library keeps for later once freed:
        // handed back to the system, their pages make room for the values.
        void release_free_memory()
        {
#ifdef __GLIBC__
            malloc_trim(0);
#endif
        }

        // The first reading's arrays of a regular file's rows, each row at most one line.
        struct row_arrays
        {
            std::unique_ptr<uint32_t[]> keys;
            std::unique_ptr<double[]> times;
        };

        // The lines of each part that bounds cuts from the regular file that whole reads.
        std::vector<uint64_t> lines_before_parts(const text_lines& whole,
                                                 const std::vector<uint64_t>& bounds,
                                                 armafit::batch::worker_pool* pool)
        {
            const size_t count = bounds.size() - 1;
            std::vector<uint64_t> lines(count + 1, 0);
            for_each(pool, static_cast<int64_t>(count), [&](int64_t p) {
                const size_t i = static_cast<size_t>(p);
                lines[i + 1] = count_lines(whole, bounds[i], bounds[i + 1]);
            });
            for (size_t i = 0; i < count; ++i)
                lines[i + 1] += lines[i];
            // Each row gets a 32-bit place in place_rows.
            if (lines[count] >= 0xFFFFFFFFull)
                throw input_error(whole.shown + ": more than 4294967294 lines");
            return lines;
        }

        // Runs read(part, in) for each part of the regular file that whole reads on the
        // threads of pool, in reading part's lines from bounds[part] on, counted from
        // lines_before + lines[part]. A part that fails (a fault of the file, or its last
        // record running past its end, which shows that a cut fell inside a quoted field)
        // only says so: which fault comes first in the file, only a reading of it whole
        // tells, values and times together.
        void read_parts(const text_lines& whole, const std::vector<uint64_t>& bounds,
                        const std::vector<uint64_t>& lines, int64_t lines_before,
                        std::vector<part_rows>& parts, armafit::batch::worker_pool* pool,
                        const std::function<void(size_t, text_lines&)>& read)
        {
            for_each(pool, static_cast<int64_t>(parts.size()), [&](int64_t p) {
                const size_t i = static_cast<size_t>(p);
                text_lines in = open_part(whole, bounds[i], bounds[i + 1]);
                in.line_number = lines_before + static_cast<int64_t>(lines[i]);
                try
                {
                    read(i, in);
                }
                catch (const std::exception&)
                {
                    parts[i].failed = true;
                }
            });
        }

        bool any_failed(const std::vector<part_rows>& parts)
        {
            return std::any_of(parts.begin(), parts.end(),
                               [](const part_rows& p) { return p.failed; });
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

        // The first reading's keys of the parts one after another in the first part's
        // array, numbered 0, 1, ... as numbering says; their number.
        size_t join_keys(std::vector<part_rows>& parts, const armafit::key_numbering& numbering,
                         armafit::batch::worker_pool* pool)
        {
            std::vector<size_t> at(parts.size() + 1, 0);
            for (size_t p = 0; p < parts.size(); ++p)
            {
                std::memmove(parts[0].keys + at[p], parts[p].keys, parts[p].count * sizeof(uint32_t));
                parts[p].keys = parts[0].keys + at[p];
                at[p + 1] = at[p] + parts[p].count;
            }
            const size_t rows = at[parts.size()];
            const size_t slices = std::min<size_t>(64, rows);
            uint32_t* keys = parts[0].keys;
            for_each(pool, static_cast<int64_t>(slices), [&](int64_t k) {
                const size_t slice = static_cast<size_t>(k);
                for (size_t i = rows * slice / slices; i < rows * (slice + 1) / slices; ++i)
                    keys[i] = armafit::dense_id(numbering, keys[i]);
            });
            return rows;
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
            std::vector<uint64_t> folded_hash(keys);
            const size_t slices = std::min<size_t>(64, keys);
            for_each(pool, static_cast<int64_t>(slices), [&](int64_t k) {
                const size_t slice = static_cast<size_t>(k);
                for (size_t i = keys * slice / slices; i < keys * (slice + 1) / slices; ++i)
                    folded_hash[i] = armafit::key_hash(folded(key_of(g, i)));
            });
            // Sorted by hash, then key: in 64 buckets by the hash's top bits, each sorted on
            // a thread of its own.
            std::vector<size_t> bucket(65, 0);
            for (uint64_t h : folded_hash)
                ++bucket[(h >> 58) + 1];
            for (size_t b = 0; b < 64; ++b)
                bucket[b + 1] += bucket[b];
            std::vector<std::pair<uint64_t, uint32_t>> hashes(keys);
            {
                std::vector<size_t> next(bucket.begin(), bucket.end() - 1);
                for (size_t i = 0; i < keys; ++i)
                    hashes[next[folded_hash[i] >> 58]++] = {folded_hash[i], static_cast<uint32_t>(i)};
            }
            std::vector<uint64_t>().swap(folded_hash);
            for_each(pool, 64, [&](int64_t b) {
                std::sort(hashes.begin() + static_cast<std::ptrdiff_t>(bucket[static_cast<size_t>(b)]),
                          hashes.begin() + static_cast<std::ptrdiff_t>(bucket[static_cast<size_t>(b) + 1]));
            });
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

        // Each key's first mark (the parts in file order, each mark's key its place), and
        // the warnings about underflows and keys spelled two ways.
        void finish(armafit::grouped_series& g, std::vector<part_rows>& parts,
                    const reading& r, armafit::batch::worker_pool* pool)
        {
            std::vector<bool> has_error(key_count(g), false);
            underflow_log underflows;
            for (part_rows& part : parts)
            {
                for (const key_mark& m : part.marks)
                {
                    if (has_error[m.key])
                        continue;
                    has_error[m.key] = true;
                    g.errors.push_back(
                        armafit::key_error{m.key, m.line, at_line(r.shown, m.line) + ": " + m.why});
                }
                // A file of many missing values has a mark for every key: one copy at a time.
                std::vector<key_mark>().swap(part.marks);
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
        }

        // The rows of a file read whole (read_rows), grouped by key in place: the values are
        // the array they were read into.
        armafit::grouped_series group_whole(part_rows& part, std::unique_ptr<armafit::key_table>& keys,
                                            const reading& r, armafit::batch::worker_pool* pool)
        {
            if (part.count == 0)
                throw input_error(r.shown + ": no observations");
            armafit::grouped_series g;
            const armafit::key_numbering numbering = armafit::number_keys(*keys);
            g.values = std::move(part.grown_values);
            for (uint32_t& key : part.grown_keys)
                key = armafit::dense_id(numbering, key);
            const std::vector<uint32_t> place = armafit::group_rows(
                g.values.data(), part.grown_keys.data(), part.count, numbering.count, g.starts);
            std::vector<uint32_t>().swap(part.grown_keys);
            list_keys(*keys, numbering, place, g, pool);
            for (key_mark& m : part.marks)
                m.key = place[armafit::dense_id(numbering, m.key)];
            keys.reset();
            std::vector<part_rows> one(1);
            one[0] = std::move(part);
            finish(g, one, r, pool);
            return g;
        }

        // The second reading of a regular file whose first reading (parts, their keys in
        // arrays) went well: each row's place from the keys, the keys listed in g and their
        // table freed, then the values read into their places. False when a part failed.
        bool read_values_in_parts(const text_lines& in, const std::vector<uint64_t>& bounds,
                                  const std::vector<uint64_t>& lines, const reading& r,
                                  int64_t lines_before, std::vector<part_rows>& parts,
                                  std::unique_ptr<armafit::key_table>& keys, row_arrays& arrays,
                                  armafit::batch::worker_pool* pool, armafit::grouped_series& g)
        {
            std::vector<size_t> counts;
            for (const part_rows& part : parts)
                counts.push_back(part.count);
            const armafit::key_numbering numbering = armafit::number_keys(*keys);
            const size_t rows = join_keys(parts, numbering, pool);
            if (rows == 0)
                throw input_error(r.shown + ": no observations");
            const std::vector<uint32_t> place =
                armafit::place_rows(arrays.keys.get(), rows, numbering.count, g.starts);
            list_keys(*keys, numbering, place, g, pool);
            keys.reset();
            release_free_memory();
            g.values.resize(rows);
            std::unique_ptr<std::atomic<int64_t>[]> first_mark(
                new std::atomic<int64_t>[numbering.count]);
            for (size_t k = 0; k < numbering.count; ++k)
                first_mark[k].store(std::numeric_limits<int64_t>::max(), std::memory_order_relaxed);
            std::vector<part_rows> second(parts.size());
            for (size_t i = 0; i < parts.size(); ++i)
            {
                second[i].places = parts[i].keys;
                second[i].values = g.values.data();
                second[i].starts = &g.starts;
                second[i].first_mark = first_mark.get();
            }
            read_parts(in, bounds, lines, lines_before, second, pool, [&](size_t i, text_lines& part) {
                read_values(part, r, second[i], counts[i]);
            });
            arrays = row_arrays();
            if (any_failed(second))
                return false;
            finish(g, second, r, pool);
            return true;
        }

        // A regular file in the parts that bounds cut: the keys of its rows first, then,
        // their places known, the values straight into them. A fault or a cut inside a
        // quoted field has the file read again whole.
        armafit::grouped_series read_twice(const text_lines& in, const std::vector<uint64_t>& bounds,
                                           const reading& r, int64_t lines_before,
                                           armafit::batch::worker_pool* pool)
        {
            std::unique_ptr<armafit::key_table> keys(new armafit::key_table);
            const std::vector<uint64_t> lines = lines_before_parts(in, bounds, pool);
            const size_t bound = static_cast<size_t>(lines.back()) + 1;
            row_arrays arrays;
            arrays.keys.reset(new uint32_t[bound]);
            std::vector<part_rows> parts(bounds.size() - 1);
            reading first = r;
            // One part checks times as it reads them; many, once all are read.
            first.check_times = r.c.timed && parts.size() == 1;
            if (r.c.timed && parts.size() > 1)
                arrays.times.reset(new double[bound]);
            for (size_t i = 0; i < parts.size(); ++i)
            {
                parts[i].keys = arrays.keys.get() + lines[i];
                parts[i].times = arrays.times ? arrays.times.get() + lines[i] : nullptr;
                parts[i].capacity = static_cast<size_t>(lines[i + 1] - lines[i]) + 1;
            }
            read_parts(in, bounds, lines, lines_before, parts, pool, [&](size_t i, text_lines& part) {
                read_keys(part, first, *keys, parts[i]);
            });
            const bool again = any_failed(parts) ||
                               (arrays.times && !times_increase(parts, armafit::number_keys(*keys)));
            arrays.times.reset();
            armafit::grouped_series g;
            if (!again &&
                read_values_in_parts(in, bounds, lines, r, lines_before, parts, keys, arrays, pool, g))
                return g;
            // Read again whole, which throws the first fault with the lines around it, or
            // reads the file when a cut fell inside a quoted field.
            g = armafit::grouped_series();
            parts.clear();
            arrays = row_arrays();
            keys.reset(new armafit::key_table);
            text_lines whole = open_part(in, bounds[0], in.size);
            whole.line_number = lines_before;
            part_rows all;
            read_rows(whole, r, *keys, all);
            return group_whole(all, keys, r, pool);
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
                if (!is_blank_line(line))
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
                    if (is_blank_line(line))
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
        r.gaps = layout.gaps;
        uint64_t from = 0;
        int64_t lines_before = 0;
        pending_row first_row;
        read_header(in, layout, r, from, lines_before, first_row);
        if (path == "-" || in.size == 0)
        {
            // Standard input and pipes are read as they come, whole; a first row read as a
            // possible header is read again from its text.
            std::unique_ptr<armafit::key_table> keys(new armafit::key_table);
            part_rows all;
            read_rows(in, r, *keys, all, first_row);
            return group_whole(all, keys, r, pool);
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
        return read_twice(in, bounds, r, lines_before, pool);
    }
}
