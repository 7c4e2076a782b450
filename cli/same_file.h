#ifndef ARMAFIT_CLI_SAME_FILE_H
#define ARMAFIT_CLI_SAME_FILE_H

#include <string>
#include <vector>

namespace armafit_cli
{
    // A file the run writes, and the option that names it.
    struct output_path
    {
        std::string option; // "--forecast-file"
        std::string path;   // "" when not given
    };

    // Refuses a run that would write over the file it reads, or whose output file is the
    // file standard output goes to: files compared by identity (device and inode), so a
    // second name (./data.csv, a symbolic or hard link) is caught too. input "-" is
    // standard input's file. Devices (/dev/null) may be named twice.
    //   throws: input_error naming both, before anything is read or written
    void refuse_same_file(const std::string& input, const std::vector<output_path>& outputs);
}

#endif
