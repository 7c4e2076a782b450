#ifndef ARMAFIT_CLI_OPTIONS_H
#define ARMAFIT_CLI_OPTIONS_H

#include "model_spec.h"
#include "read_series.h"

#include <cstdint>
#include <string>
#include <vector>

namespace armafit_cli
{
    // The highest AR or MA order accepted: the optimiser's working storage grows with the
    // square of the parameter count.
    const int32_t max_order = 1000;

    // The longest forecast accepted.
    const int64_t max_horizon = 1000000;

    // Everything the command line asks for.
    struct options
    {
        model_spec model;
        bool start_given = false;
        std::vector<double> start;
        bool polish = true;
        bool select = false;
        int32_t select_p = 0;
        int32_t select_q = 0;
        bool by_aic = false; // rank by BIC unless --criterion aic
        int64_t horizon = 0;
        column_choice column;
        char separator = 0; // 0: detected from the file's first line
        bool json = false;
        bool help = false;
        bool version = false;
        std::string file;
    };

    // Parses argv[1 .. argc-1]; --opt VALUE and --opt=VALUE both work, "--" ends the
    // options and "-" is standard input.
    //   ensures: with neither help nor version, file is set and every value is in range
    //   throws:  input_error naming the option or value at fault
    options parse_options(int argc, char** argv);

    // The text of --help.
    std::string help_text();
}

#endif
