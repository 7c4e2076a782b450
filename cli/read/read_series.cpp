#include "read_series.h"

#include "csv_records.h"
#include "input_error.h"
#include "missing_value.h"
#include "read_number.h"
#include "text_lines.h"
#include "warning.h"

#include "batch/worker_pool.h"

#include <algorithm>
#include <limits>

namespace armafit_cli
{
    namespace
    {
        // The least a part holds when the file is shared out over the pool's threads.
        const uint64_t smallest_part = uint64_t(1) << 20;

        // Room for the rest of the bytes [from, to) of the file at the density of the lines
        // read so far, and an eighth more: pages never written cost no memory, while every
        // regrowth copies. Of a pipe (to 0) the size is unknown: twice the room, so that
        // copies are few.
        void make_room(std::vector<double>& y, const text_lines& in, uint64_t from, uint64_t to)
        {
            const size_t have = y.capacity();
            size_t wanted = std::max<size_t>(4096, to > 0 ? have + have / 4 : 2 * have);
            const uint64_t at = unread_offset(in);
            if (to > at && at > from && !y.empty())
            {
                const double per_byte =
                    static_cast<double>(y.size()) / static_cast<double>(at - from);
                const double estimate = static_cast<double>(y.size()) +
                                        per_byte * static_cast<double>(to - at) * 1.125;
                wanted = std::max(wanted, static_cast<size_t>(std::min(estimate, 1e15)));
            }
            y.reserve(wanted);
        }

        // The observations of a file of one number a line, or of a part of one, with what
        // the whole file's message needs of its first fault and underflow: their lines
        // counted from the part's start.
        struct plain_part
        {
            std::vector<double> y;
            int64_t lines = 0;
            int64_t fault_line = 0; // 0: fault, if any, is a whole message
            std::string fault;
            underflow_log underflows; // its first without the "FILE:LINE" before it
            int64_t underflow_line = 0;
        };

        // A line of a file of one number a line that holds none: blank, or a comment, whose
        // first non-blank character is '#'.
        bool is_skipped_plain_line(std::string_view line)
        {
            const std::string_view content = trim_blanks(line);
            return content.empty() || content[0] == '#';
        }

        // A gap, as the exact likelihood takes it: NaN.
        number_reading gap_reading()
        {
            number_reading r;
            r.kind = number_kind::finite;
            r.value = std::numeric_limits<double>::quiet_NaN();
            return r;
        }

        // Reads the lines of in, the bytes [from, to) of the file (to 0 for a pipe), into
        // out, up to the first line that holds no number (with gaps, a missing value is
        // one: NaN).
        void read_plain_lines(text_lines& in, uint64_t from, uint64_t to, bool gaps,
                              plain_part& out)
        {
            std::string_view line;
            try
            {
                while (next_line(in, line))
                {
                    if (is_skipped_plain_line(line))
                        continue;
                    const std::string_view content = trim_blanks(line);
                    number_reading r = read_number(content);
                    if (gaps && is_missing_value(content))
                        r = gap_reading();
                    else if (r.kind != number_kind::finite)
                    {
                        out.fault_line = in.line_number;
                        out.fault = ": " + number_fault(r, content);
                        break;
                    }
                    if (r.underflow)
                    {
                        if (out.underflows.count == 0)
                            out.underflow_line = in.line_number;
                        note_underflow(out.underflows, r, content, std::string());
                    }
                    if (out.y.size() == out.y.capacity())
                        make_room(out.y, in, from, to);
                    out.y.push_back(r.value);
                }
            }
            catch (const input_error& e)
            {
                out.fault = e.what();
            }
            out.lines = in.line_number;
        }

        // The parts' observations in file order, each part's released once it is copied;
        // the first fault of the file is thrown, as a reading from the top stops at it.
        std::vector<double> join(std::vector<plain_part>& parts, const std::string& shown)
        {
            size_t total = 0;
            int64_t base = 0;
            underflow_log underflows;
            for (const plain_part& part : parts)
            {
                if (!part.fault.empty() && part.fault_line == 0)
                    throw input_error(part.fault);
                if (!part.fault.empty())
                    throw input_error(shown + ":" + std::to_string(base + part.fault_line) +
                                      part.fault);
                if (part.underflows.count > 0 && underflows.count == 0)
                    underflows.first = shown + ":" +
                                       std::to_string(base + part.underflow_line) +
                                       part.underflows.first;
                underflows.count += part.underflows.count;
                total += part.y.size();
                base += part.lines;
            }
            if (total == 0)
                throw input_error(shown + ": no observations");
            std::vector<double> y = std::move(parts[0].y);
            y.reserve(total);
            for (size_t p = 1; p < parts.size(); ++p)
            {
                y.insert(y.end(), parts[p].y.begin(), parts[p].y.end());
                std::vector<double>().swap(parts[p].y);
            }
            if (underflows.count > 0)
                warn(underflow_warning(underflows));
            return y;
        }

        // A file of one number a line: a regular file of more than a part in parts on the
        // threads of pool, else from the top in one.
        std::vector<double> read_plain(text_lines& in, const std::string& path,
                                       armafit::batch::worker_pool* pool, uint64_t part_bytes,
                                       bool gaps)
        {
            const uint64_t from = unread_offset(in);
            const uint64_t rest = in.size > from ? in.size - from : 0;
            if (part_bytes == 0 && pool)
            {
                const uint64_t count = uint64_t(pool->threads()) + 1;
                part_bytes = std::max(smallest_part, (rest + count - 1) / count);
            }
            std::vector<plain_part> parts(1);
            if (pool && path != "-" && in.size > 0 && rest > part_bytes)
            {
                const std::vector<uint64_t> bounds = part_bounds(in, from, part_bytes);
                parts.resize(bounds.size() - 1);
                armafit::batch::parallel_for(*pool, static_cast<int64_t>(parts.size()),
                                             [&](int64_t p) {
                                                 const size_t i = static_cast<size_t>(p);
                                                 text_lines part =
                                                     open_part(in, bounds[i], bounds[i + 1]);
                                                 read_plain_lines(part, bounds[i], bounds[i + 1],
                                                                  gaps, parts[i]);
                                             });
            }
            else
                read_plain_lines(in, from, in.size, gaps, parts[0]);
            return join(parts, in.shown);
        }

        // The value of the record on line, which in reads.
        void append(std::vector<double>& y, const text_lines& in, int64_t line,
                    std::string_view text, bool gaps, underflow_log& underflows)
        {
            number_reading r = read_number(text);
            auto at = [&] { return in.shown + ":" + std::to_string(line); };
            if (gaps && is_missing_value(trim_blanks(text)))
                r = gap_reading();
            else if (r.kind != number_kind::finite)
                throw input_error(at() + ": " + number_fault(r, text));
            if (r.underflow)
                note_underflow(underflows, r, text, at());
            if (y.size() == y.capacity())
                make_room(y, in, 0, in.size);
            y.push_back(r.value);
        }
    }

    std::vector<double> read_series(const std::string& path, const column_choice& column,
                                    char separator, armafit::batch::worker_pool* pool,
                                    uint64_t part_bytes, bool gaps)
    {
        text_lines in = open_text(path);
        if (!column.given)
            return read_plain(in, path, pool, part_bytes, gaps);
        std::vector<double> y;
        underflow_log underflows;
        table_layout layout;
        layout.separator = separator;
        layout.separator_given = separator != 0;
        csv_record record;
        bool first_line = true;
        size_t index = 0;
        std::string_view line;
        while (next_line(in, line))
        {
            if (is_blank_line(line))
                continue;
            if (first_line)
            {
                layout.first_line.assign(line);
                if (!layout.separator_given)
                    layout.separator = detect_separator(line);
            }
            if (finish_record(in, line, layout.separator, record) == record_state::open_at_end)
                throw input_error(unended_quote(in.shown, record.line));
            const field_list& fields = record.fields;
            auto at = [&] { return in.shown + ":" + std::to_string(record.line); };
            if (first_line)
            {
                first_line = false;
                index = find_column(fields, layout, column, at());
                if (!column.name.empty() || is_header(fields, index))
                    continue;
            }
            if (index >= fields.count)
                throw input_error(missing_field(at(), index, fields.count, layout));
            append(y, in, record.line, fields.fields[index], gaps, underflows);
        }
        if (y.empty())
            throw input_error(in.shown + ": no observations");
        if (underflows.count > 0)
            warn(underflow_warning(underflows));
        return y;
    }
}
