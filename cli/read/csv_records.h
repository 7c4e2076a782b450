#ifndef ARMAFIT_CLI_CSV_RECORDS_H
#define ARMAFIT_CLI_CSV_RECORDS_H

#include "csv_fields.h"
#include "text_lines.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace armafit_cli
{
    // A line that holds no record: nothing but blanks. A line that starts with '#' is a row
    // like any other, since the programs that write tables write no comments into them.
    bool is_blank_line(std::string_view line);

    // One record of a CSV/TSV file: one line, or several when a quoted field holds line ends.
    struct csv_record
    {
        field_list fields;
        std::string joined; // the record's lines with their ends, when it runs over several
        int64_t line = 0;   // its first line
    };

    enum class record_state
    {
        whole,       // fields hold the record
        open_at_end  // the lines ended inside a quoted field (fields: what came before)
    };

    // The fields of the record whose first line, line, next_line has just returned from in,
    // reading the lines after it while a quoted field is open; a quoted field keeps its
    // line ends as they are in the file.
    //   ensures: record.line is in's line number of line
    //   throws:  input_error "FILE:LINE: a quote inside field N, which does not start
    //            with one, or text after its closing quote (quote the whole field and
    //            double its quotes)" for the record's first line; input_error of next_line
    record_state finish_record(text_lines& in, std::string_view line, char separator,
                               csv_record& record);

    // "FILE:LINE: a quoted field does not end" for a record open at the end of the file.
    std::string unended_quote(const std::string& shown, int64_t line);
}

#endif
