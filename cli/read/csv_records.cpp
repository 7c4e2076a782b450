/*
 * Turns a line just read into one record: the line is split, and while the split ends inside an
 * open quote, the next line is added and the whole text split again. Running out of lines is
 * returned as a state, a stray quote is thrown.
 */
#include "csv_records.h"

#include "input_error.h"
#include "read_number.h"

namespace armafit_cli
{
    bool is_blank_line(std::string_view line) { return trim_blanks(line).empty(); }

    record_state finish_record(text_lines& in, std::string_view line, char separator,
                               csv_record& record)
    {
        // Taken before the loop, where next_line moves the count on.
        record.line = in.line_number;
        split_result result = split_fields(line, separator, record.fields);
        if (result == split_result::open_quote)
        {
            // The record goes on: its lines are joined with their ends and split again,
            // which a field that runs over many lines makes slow, and such fields are rare.
            record.joined.assign(line.data(), line.size() + in.end_length);
            while (result == split_result::open_quote)
            {
                std::string_view more;
                if (!next_line(in, more))
                    return record_state::open_at_end;
                // The view leaves out the line end, which lies right after it in memory, so the
                // longer length takes it in.
                record.joined.append(more.data(), more.size() + in.end_length);
                std::string_view text(record.joined);
                // Only the last line's end is dropped: "a and b" on two lines are split as "a\nb".
                text.remove_suffix(in.end_length);
                result = split_fields(text, separator, record.fields);
            }
        }
        if (result == split_result::stray_quote)
            throw input_error(in.shown + ":" + std::to_string(record.line) + ": a quote inside field " +
                              std::to_string(record.fields.stray + 1) +
                              ", which does not start with one, or text after its closing "
                              "quote (quote the whole field and double its quotes)");
        return record_state::whole;
    }

    std::string unended_quote(const std::string& shown, int64_t line)
    {
        return shown + ":" + std::to_string(line) + ": a quoted field does not end";
    }
}
