#ifndef ARMAFIT_CLI_OPTION_TABLE_H
#define ARMAFIT_CLI_OPTION_TABLE_H

#include "options.h"

#include <string>
#include <vector>

namespace armafit_cli
{
    // What an option does to the options once its value is read ("" for a flag).
    //   throws: input_error naming the option for a value out of range
    typedef void (*option_action)(const std::string& name, const std::string& value, options& o);

    // Where --help prints an example: after the last line of the help, or on a line below it.
    enum class place
    {
        after,
        below
    };

    // "e.g. --ar 2" in --help, its "e.g." at column.
    struct help_example
    {
        const char* arguments = ""; // "" for none
        place where = place::after;
        int column = 68;
    };

    // One option of the command line, declared once: the parser, --help and docs/cli.md all
    // read it. A row without an action is help only, on the input file or on an option
    // declared above.
    struct option_row
    {
        const char* name;         // "--ar"; "FILE" for the input file
        const char* alias;        // "-h", or nullptr
        const char* argument;     // "P"; nullptr for a flag, which takes no value
        const char* default_text; // the default as the reference states it, "" for none
        const char* group;        // the section of --help that lists it
        option_action action;
        help_example example;
        // The lines of the help column, '\n' between them; "" hangs the option's name on
        // the next line of the help of the row above, which then says what both do.
        const char* help;
    };

    // A section of --help: its title, then its rows, then note (indented two blanks).
    struct help_section
    {
        const char* title;
        const char* note; // "" for none
    };

    // Every row, in the order of --help.
    const std::vector<option_row>& option_rows();

    // Every section, in the order of --help; each row's group is one of their titles.
    const std::vector<help_section>& help_sections();

    // The row whose action handles name ("--ar", or an alias such as "-h"); nullptr for an
    // unknown name.
    const option_row* find_option(const std::string& name);
}

#endif
