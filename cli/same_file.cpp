#include "same_file.h"

#include "input_error.h"
#include "quoted.h"

#include <sys/stat.h>
#include <unistd.h>

namespace armafit_cli
{
    namespace
    {
        // Whether the two are one file that writing one would spoil for the other.
        bool same_file(const struct stat& a, const struct stat& b)
        {
            return a.st_dev == b.st_dev && a.st_ino == b.st_ino && !S_ISCHR(a.st_mode);
        }
    }

    void refuse_same_file(const std::string& input, const std::vector<output_path>& outputs)
    {
        struct stat in, standard_output, st;
        const bool input_known =
            input == "-" ? fstat(STDIN_FILENO, &in) == 0 : stat(input.c_str(), &in) == 0;
        const std::string input_name = input == "-" ? "standard input" : "the input " + quoted(input);
        const bool stdout_known = fstat(STDOUT_FILENO, &standard_output) == 0;
        // `>> data.csv` would append the fits to the data while they are read.
        if (input_known && stdout_known && S_ISREG(standard_output.st_mode) &&
            same_file(in, standard_output))
            throw input_error("standard output is " + input_name + "; refusing to write over it");
        for (const output_path& out : outputs)
        {
            if (out.path.empty() || stat(out.path.c_str(), &st) != 0)
                continue; // a file that does not exist yet is no other file
            if (input_known && same_file(in, st))
                throw input_error(out.option + " " + quoted(out.path) + " is " + input_name +
                                  "; refusing to write over it");
            // Replacing that file would leave standard output writing to a file with no name.
            if (stdout_known && S_ISREG(standard_output.st_mode) && same_file(standard_output, st))
                throw input_error(out.option + " " + quoted(out.path) +
                                  " is the file standard output goes to; name another");
        }
    }
}
