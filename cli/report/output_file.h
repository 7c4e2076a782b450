#ifndef ARMAFIT_CLI_OUTPUT_FILE_H
#define ARMAFIT_CLI_OUTPUT_FILE_H

#include <cstdio>
#include <string>
#include <string_view>

namespace armafit_cli
{
    // A file that the tool writes (--forecast-file, --residuals), whole or not at all: the
    // text goes to a temporary file beside the target, which replaces the target only once
    // complete, so a failed or interrupted run leaves the old file (or none), never part of
    // one. A target that is not a regular file (/dev/full, a pipe) is written directly. A
    // second interrupt, which ends the run at once (see catch_interrupts), removes the
    // temporary file of the output file opened last.
    struct output_file
    {
        std::string option;    // for messages: "--forecast-file"
        std::string path;      // as given
        std::string target;    // the file replaced: path with its symbolic links resolved
        std::string temporary; // "" when writing the target directly
        std::FILE* file = nullptr;

        output_file() = default;
        output_file(const output_file&) = delete;
        output_file& operator=(const output_file&) = delete;
        // Discards what was written, unless committed.
        ~output_file();
    };

    // Opens out for writing to path, named option in messages. The temporary file gets the
    // permissions of the file it replaces, or those of a new file.
    //   requires: out not open
    //   throws:   input_error when neither the temporary nor the target can be created
    void open_output(output_file& out, const std::string& option, const std::string& path);

    // Appends text.
    //   throws: write_error naming the option and the file
    void write_output(output_file& out, std::string_view text);

    // Flushes and closes out and puts it in the target's place.
    //   ensures: out is closed, the target holds exactly what was written
    //   throws:  write_error, with the temporary removed and the target as it was
    void commit_output(output_file& out);

    // Closes out and removes its temporary file; the target stays as it was. Safe on a
    // closed out.
    void discard_output(output_file& out) noexcept;
}

#endif
