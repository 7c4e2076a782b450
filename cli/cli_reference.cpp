// cli_reference: prints docs/cli.md, the option reference, from the option table, so that
// the reference cannot drift from the parser and --help (a test compares the two).
#include "option_help.h"

#include <cstdio>

int main()
{
    const std::string text = armafit_cli::reference_markdown();
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    {
        std::perror("cli_reference: standard output");
        return 2;
    }
    return 0;
}
