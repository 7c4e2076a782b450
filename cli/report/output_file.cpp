/*
 * Writes a file through a temporary neighbour that is renamed over the target at commit, or
 * directly when the target exists and is not a regular file. open_output fills the output_file,
 * write_output appends to its stream, and commit_output or discard_output ends it; the destructor
 * discards what was not committed. Two members carry the state: a null file means closed, an empty
 * temporary means nothing to remove. The temporary's name is also registered for removal on a
 * second signal, and unregistered on commit or discard.
 */
#include "output_file.h"

#include "interrupt.h"
#include "read/input_error.h"
#include "read/quoted.h"
#include "write_error.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace armafit_cli
{
    namespace
    {
        // The permissions a new file gets: umask can only be read by setting it, and no
        // other thread creates files meanwhile.
        mode_t new_file_mode()
        {
            const mode_t mask = umask(077);
            umask(mask);
            // With a umask of 022 this gives 0644.
            return 0666 & ~mask;
        }

        std::string cannot_write(const output_file& out, int error)
        {
            return out.option + ": " + quoted(out.path) + ": cannot write: " + std::strerror(error);
        }

        // "DIR/.NAME.armafit-XXXXXX" beside target: the same file system, so that rename
        // replaces the target in one step, and hidden from a plain listing.
        std::string temporary_pattern(const std::string& target)
        {
            const size_t slash = target.rfind('/');
            const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
            const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
            return dir + "." + name + ".armafit-XXXXXX";
        }
    }

    output_file::~output_file() { discard_output(*this); }

    void open_output(output_file& out, const std::string& option, const std::string& path)
    {
        out.option = option;
        out.path = path;
        out.target = path;
        struct stat st;
        const bool exists = stat(path.c_str(), &st) == 0;
        if (exists && !S_ISREG(st.st_mode))
        {
            // A device or a pipe cannot be replaced, and holds no old content to keep.
            out.file = std::fopen(path.c_str(), "wb");
            if (!out.file)
                throw input_error(cannot_write(out, errno));
            return;
        }
        mode_t mode = new_file_mode();
        if (exists)
        {
            // Through a symbolic link the file it names is replaced, as writing it would.
            char resolved[PATH_MAX];
            if (realpath(path.c_str(), resolved))
                out.target = resolved;
            mode = st.st_mode & 07777;
        }
        std::string pattern = temporary_pattern(out.target);
        // mkstemp writes the name it chose over the X's in pattern, so pattern must be copied to
        // out.temporary only afterwards. It creates the file readable by its owner alone, hence
        // the fchmod below.
        const int fd = mkstemp(&pattern[0]);
        if (fd < 0)
            throw input_error(cannot_write(out, errno));
        out.temporary = pattern;
        remove_on_second_interrupt(out.temporary);
        if (fchmod(fd, mode) != 0 || !(out.file = fdopen(fd, "wb")))
        {
            // Saved first: close and discard_output may change errno before the message is built.
            const int error = errno;
            if (!out.file)
                close(fd);
            discard_output(out);
            throw input_error(cannot_write(out, error));
        }
    }

    void write_output(output_file& out, std::string_view text)
    {
        if (!text.empty() && std::fwrite(text.data(), 1, text.size(), out.file) != text.size())
            throw write_error(cannot_write(out, errno));
    }

    void commit_output(output_file& out)
    {
        std::FILE* file = out.file;
        // Taken out of out before closing, so that discard_output on the failure path does not
        // close the stream a second time.
        out.file = nullptr;
        const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
        // The error of the first step that failed is the one reported: a failed flush keeps its
        // errno even if fclose then fails as well.
        int error = errno;
        if (std::fclose(file) != 0 && flushed)
            error = errno;
        else if (flushed && !out.temporary.empty() &&
                 std::rename(out.temporary.c_str(), out.target.c_str()) != 0)
            error = errno;
        else if (flushed)
        {
            remove_on_second_interrupt("");
            out.temporary.clear();
            return;
        }
        discard_output(out);
        throw write_error(cannot_write(out, error));
    }

    void discard_output(output_file& out) noexcept
    {
        if (out.file)
            std::fclose(out.file);
        out.file = nullptr;
        if (!out.temporary.empty())
        {
            remove_on_second_interrupt("");
            unlink(out.temporary.c_str());
        }
        out.temporary.clear();
    }
}
