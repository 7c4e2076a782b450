#ifndef ARMAFIT_CLI_OPTION_HELP_H
#define ARMAFIT_CLI_OPTION_HELP_H

#include <string>

namespace armafit_cli
{
    // The text of --help: the usage, then each section of the option table with its rows
    // and its note, then what the output holds and the examples.
    std::string help_text();

    // docs/cli.md: the same table as Markdown, each option with its default and example.
    std::string reference_markdown();
}

#endif
