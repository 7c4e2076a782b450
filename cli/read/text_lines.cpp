#include "text_lines.h"

#include "input_error.h"
#include "quoted.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace armafit_cli
{
    namespace
    {
        // Large enough that the calls cost nothing beside the parsing, small enough to
        // vanish beside the series.
        const size_t block_size = size_t(1) << 20;
        // A part is read by one of many threads at once: smaller blocks keep their buffers'
        // sum small beside the series.
        const size_t part_block_size = size_t(1) << 18;

        int keep_open(std::FILE*) { return 0; }

        [[noreturn]] void cannot_read(const text_lines& in, int error)
        {
            throw input_error(in.shown + ": cannot read: " + std::strerror(error));
        }

        // Moves the unread bytes to the front, grows the buffer when a line fills it, and
        // reads the next block behind them.
        void refill(text_lines& in)
        {
            if (in.begin > 0)
            {
                std::memmove(in.buffer.get(), in.buffer.get() + in.begin, in.end - in.begin);
                in.consumed += in.begin;
                in.end -= in.begin;
                in.begin = 0;
            }
            if (in.end == in.capacity)
            {
                const size_t grown = std::max(in.block, 2 * in.capacity);
                std::unique_ptr<char[]> bigger(new char[grown]);
                if (in.end > 0)
                    std::memcpy(bigger.get(), in.buffer.get(), in.end);
                in.buffer = std::move(bigger);
                in.capacity = grown;
            }
            if (in.part_of >= 0)
            {
                const size_t wanted = static_cast<size_t>(
                    std::min<uint64_t>(in.capacity - in.end, in.limit - in.offset));
                size_t got = 0;
                while (got < wanted)
                {
                    const ssize_t n = pread(in.part_of, in.buffer.get() + in.end + got,
                                            wanted - got, static_cast<off_t>(in.offset + got));
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n < 0)
                        cannot_read(in, errno);
                    if (n == 0)
                        cannot_read(in, EIO); // the file shrank while it was read
                    got += static_cast<size_t>(n);
                }
                in.offset += got;
                in.at_eof = in.offset == in.limit;
                in.end += got;
                in.lf_known = in.cr_known = false;
                return;
            }
            errno = 0;
            const size_t got = std::fread(in.buffer.get() + in.end, 1, in.capacity - in.end,
                                          in.file.get());
            if (std::ferror(in.file.get()))
                cannot_read(in, errno);
            if (got < in.capacity - in.end)
                in.at_eof = true;
            in.end += got;
            in.lf_known = in.cr_known = false;
        }

        // ASCII text in UTF-16 has a zero byte beside nearly every character.
        bool looks_like_utf16(const unsigned char* bytes, size_t size)
        {
            const size_t pairs = std::min<size_t>(size, 64) / 2;
            if (pairs < 2)
                return false;
            size_t low_zero = 0, high_zero = 0;
            for (size_t i = 0; i < pairs; ++i)
            {
                const bool first = bytes[2 * i] == 0, second = bytes[2 * i + 1] == 0;
                low_zero += !first && second;
                high_zero += first && !second;
            }
            return (low_zero * 4 >= pairs * 3 && high_zero == 0) ||
                   (high_zero * 4 >= pairs * 3 && low_zero == 0);
        }

        // The position of the next ch at or after in.begin, or in.end; a search is
        // repeated only once the line ends have passed its result.
        size_t next_of(text_lines& in, char ch, size_t& found, bool& known)
        {
            if (!known || found < in.begin)
            {
                // A part not read yet has no buffer, and memchr must not see a null pointer.
                const void* p = in.begin == in.end ? nullptr
                                                   : std::memchr(in.buffer.get() + in.begin, ch,
                                                                 in.end - in.begin);
                found = p ? static_cast<size_t>(static_cast<const char*>(p) - in.buffer.get())
                          : in.end;
                known = true;
            }
            return found;
        }
    }

    text_lines open_text(const std::string& path)
    {
        text_lines in;
        in.shown = path == "-" ? "<stdin>" : printable(path);
        in.block = block_size;
        if (path == "-")
            in.file = std::unique_ptr<std::FILE, int (*)(std::FILE*)>(stdin, keep_open);
        else
        {
            std::FILE* f = std::fopen(path.c_str(), "rb");
            if (!f)
                throw input_error(in.shown + ": cannot open: " + std::strerror(errno));
            in.file = std::unique_ptr<std::FILE, int (*)(std::FILE*)>(f, std::fclose);
        }
        struct stat status;
        if (fstat(fileno(in.file.get()), &status) == 0 && S_ISREG(status.st_mode))
            in.size = static_cast<uint64_t>(status.st_size);
        refill(in);
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(in.buffer.get());
        if (in.end >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) ||
                            (bytes[0] == 0xFE && bytes[1] == 0xFF)))
            throw input_error(in.shown + ": UTF-16 text; save it as UTF-8");
        if (in.end >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
            in.begin = 3;
        else if (looks_like_utf16(bytes, in.end))
            throw input_error(in.shown + ": UTF-16 text; save it as UTF-8");
        return in;
    }

    bool next_line(text_lines& in, std::string_view& line)
    {
        while (true)
        {
            const size_t lf = next_of(in, '\n', in.next_lf, in.lf_known);
            const size_t cr = next_of(in, '\r', in.next_cr, in.cr_known);
            const size_t stop = std::min(lf, cr);
            const char* buffer = in.buffer.get();
            if (stop < in.end && !(stop == cr && stop + 1 == in.end && !in.at_eof))
            {
                line = std::string_view(buffer + in.begin, stop - in.begin);
                const bool crlf = stop == cr && stop + 1 < in.end && buffer[stop + 1] == '\n';
                in.end_length = crlf ? 2 : 1;
                in.begin = stop + in.end_length;
                ++in.line_number;
                return true;
            }
            if (in.at_eof && stop == in.end)
            {
                if (in.begin == in.end)
                    return false;
                line = std::string_view(buffer + in.begin, in.end - in.begin);
                in.end_length = 0;
                in.begin = in.end;
                ++in.line_number;
                return true;
            }
            // No line end in the buffer, or a CR as its last byte, which may be half a CRLF.
            refill(in);
        }
    }

    text_lines open_part(const text_lines& whole, uint64_t from, uint64_t to)
    {
        text_lines in;
        in.shown = whole.shown;
        in.size = whole.size;
        in.part_of = fileno(whole.file.get());
        in.offset = in.consumed = from;
        in.limit = to;
        // A part shorter than a block needs no more than its bytes (and a byte for the test
        // that the buffer is not full).
        in.block = static_cast<size_t>(std::min<uint64_t>(part_block_size, to - from + 1));
        in.at_eof = from == to;
        return in;
    }

    uint64_t next_line_start(const text_lines& whole, uint64_t at)
    {
        text_lines in = open_part(whole, at, whole.size);
        in.block = 4096;
        while (in.begin < in.end || !in.at_eof)
        {
            if (in.begin == in.end)
            {
                refill(in);
                continue;
            }
            const char* p = in.buffer.get() + in.begin;
            const char* found = nullptr;
            for (const char* q = p; q < in.buffer.get() + in.end; ++q)
                if (*q == '\n' || *q == '\r')
                {
                    found = q;
                    break;
                }
            if (!found)
            {
                in.begin = in.end;
                continue;
            }
            const uint64_t pos = in.consumed + static_cast<uint64_t>(found - in.buffer.get());
            if (*found == '\n' || pos + 1 == whole.size)
                return pos + 1;
            // A CR: the line end is one byte or two, as the next byte says.
            char next = 0;
            if (found + 1 < in.buffer.get() + in.end)
                next = found[1];
            else
            {
                in.begin = in.end;
                refill(in);
                next = in.buffer.get()[in.begin];
            }
            return pos + (next == '\n' ? 2 : 1);
        }
        return whole.size;
    }

    std::vector<uint64_t> part_bounds(const text_lines& whole, uint64_t from, uint64_t part_bytes)
    {
        std::vector<uint64_t> bounds{from};
        for (uint64_t at = from + part_bytes; at < whole.size; at += part_bytes)
        {
            // A line that ends right before at ends its part there.
            const uint64_t start = next_line_start(whole, at - 1);
            if (start >= whole.size)
                break;
            if (start > bounds.back())
                bounds.push_back(start);
            at = std::max(at, start);
        }
        bounds.push_back(whole.size);
        return bounds;
    }

    uint64_t count_lines(const text_lines& whole, uint64_t from, uint64_t to)
    {
        text_lines in = open_part(whole, from, to);
        uint64_t lines = 0;
        char last = '\n';
        bool cr_before = false; // the block before ended in a CR
        while (!in.at_eof)
        {
            in.begin = in.end;
            refill(in);
            const char* p = in.buffer.get() + in.begin;
            const char* end = in.buffer.get() + in.end;
            if (p == end)
                break;
            // A CR is a line end of its own unless an LF follows, which counts instead.
            if (cr_before && *p != '\n')
                ++lines;
            if (!std::memchr(p, '\r', static_cast<size_t>(end - p)))
                // Without a CR, the LFs are the line ends, and memchr finds them fastest.
                for (const char* q = p; (q = static_cast<const char*>(
                                             std::memchr(q, '\n', static_cast<size_t>(end - q))));
                     ++q)
                    ++lines;
            else
                for (const char* q = p; q < end; ++q)
                    lines += *q == '\n' || (*q == '\r' && q + 1 < end && q[1] != '\n');
            last = end[-1];
            cr_before = last == '\r';
        }
        if (cr_before)
            ++lines;
        return lines + (last != '\n' && last != '\r' ? 1 : 0);
    }

    std::string where(const text_lines& in)
    {
        return in.shown + ":" + std::to_string(in.line_number);
    }
}
