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

    // Refuses a run that would write over the file it reads, whose output file is the file
    // standard output goes to, or two of whose outputs are one file, so that one would
    // replace the other. Files that exist are compared by identity (device and inode), so a
    // second name (./data.csv, a symbolic or hard link) is caught too; two outputs that do
    // not exist yet are compared by their paths, the part that exists resolved (symbolic links,
    // "." and "..") and the rest with "." and ".." taken out. input "-" is standard
    // input's file. Devices (/dev/null) may be named twice.
    //   throws: input_error naming both, before anything is read or written
    void refuse_same_file(const std::string& input, const std::vector<output_path>& outputs);
}

#endif
