#ifndef ARMAFIT_CLI_TEXT_LINES_H
#define ARMAFIT_CLI_TEXT_LINES_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace armafit_cli
{
    // A text file read in large blocks, one line at a time, so that no more than a block
    // and the longest line are held in memory whatever the file's size.
    struct text_lines
    {
        std::string shown;          // the file's name in messages ("<stdin>" for "-")
        int64_t line_number = 0;    // of the line last returned, counted from 1
        uint64_t size = 0;          // the file's size in bytes when known, else 0
        uint64_t consumed = 0;      // bytes before the unread part of the buffer
        size_t end_length = 0;      // the bytes of the last line's end: 0 (none), 1 or 2

        // The rest is the reader's own. A reader of a part of a file (open_part) reads
        // with pread from offset up to limit through the whole file's descriptor instead.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{nullptr, nullptr};
        int part_of = -1;
        uint64_t offset = 0, limit = 0;
        size_t block = 0;
        std::unique_ptr<char[]> buffer;
        size_t capacity = 0, begin = 0, end = 0;
        size_t next_lf = 0, next_cr = 0; // positions found by the last searches
        bool lf_known = false, cr_known = false, at_eof = false;
    };

    // Opens path ("-" is standard input) and reads its first block. A UTF-8 byte-order
    // mark is skipped.
    //   throws: input_error "NAME: cannot open: REASON", "NAME: cannot read: REASON", or
    //           "NAME: UTF-16 text; save it as UTF-8" for a UTF-16 byte-order mark or, with
    //           none, the zero bytes that UTF-16 puts beside every ASCII character
    text_lines open_text(const std::string& path);

    // The next line into line, without its end (LF, CRLF or a lone CR); a last line
    // without an end counts. line stays valid until the next call, and so do the
    // in.end_length bytes of its end right after it.
    //   ensures: false at the end of the file, with line untouched
    //   throws:  input_error "NAME: cannot read: REASON"
    bool next_line(text_lines& in, std::string_view& line);

    // The bytes [from, to) of the regular file that whole reads, for another thread to read
    // line by line beside it (pread does not move the file's position, so readers of
    // parts may run at once). Its lines are counted from 0; no byte-order mark is looked for.
    //   requires: whole reads a regular file (whole.size > 0), from <= to <= whole.size,
    //             from at the start of a line; whole outlives the part
    text_lines open_part(const text_lines& whole, uint64_t from, uint64_t to);

    // The offset of the first line that starts after at in the regular file that whole
    // reads: past the first LF, CR or CRLF at or after at (a CRLF is never split), or
    // whole.size when no line end follows.
    //   throws: input_error "NAME: cannot read: REASON"
    uint64_t next_line_start(const text_lines& whole, uint64_t at);

    // Where the parts of the regular file that whole reads start when it is cut from from
    // on into parts of about part_bytes, each at the start of a line; whole.size at the end.
    //   requires: from at the start of a line, from <= whole.size, part_bytes >= 1
    //   throws:   input_error "NAME: cannot read: REASON"
    std::vector<uint64_t> part_bounds(const text_lines& whole, uint64_t from, uint64_t part_bytes);

    // The number of lines in the bytes [from, to) of the regular file that whole reads,
    // a last line without an end counted: a bound on the records there.
    //   requires: from <= to <= whole.size, neither inside a CRLF
    //   throws:   input_error "NAME: cannot read: REASON"
    uint64_t count_lines(const text_lines& whole, uint64_t from, uint64_t to);

    // The offset in the file of the first byte that next_line has not returned yet.
    inline uint64_t unread_offset(const text_lines& in) { return in.consumed + in.begin; }

    // "NAME:LINE" of the line last returned, for messages.
    std::string where(const text_lines& in);
}

#endif
