/*
 * Builds the text of --help and the Markdown reference from one table of options, so both change
 * when a row does. Both walk the sections and pick for each the rows whose group has the section's
 * title, so the output follows the order of the sections and then of the rows. A row with empty
 * help shares that of the nearest row above it that has some: the help text stacks their names
 * beside it, and the reference points to that row. The usage and the closing text are fixed and
 * stand around the sections.
 */
#include "option_help.h"

#include "option_table.h"

#include <cstring>
#include <vector>

namespace armafit_cli
{
    namespace
    {
        // The names are in a column this wide, the help two blanks in, right of them.
        const size_t label_width = 20;

        // The text above the sections and below them; each raw string starts with a line end
        // that keeps it in the margin here, which "+ 1" drops.
        const char* const usage =
R"(
usage: armafit [options] FILE
       armafit --by KEY --column VALUE [--time T] [options] FILE     (many series)

Fits an ARIMA(p, d, q) model with optional mean, drift and quadratic trend to the series in
FILE ("-" reads standard input) by conditional maximum likelihood, and prints the fit, its
standard errors, root check and residual test, and forecasts with prediction intervals.

)";

        const char* const ending =
R"(
The table gives each parameter (ar1.., ma1.., mean, drift, quadratic) with its standard
error from the observed information (a central-difference Hessian of the objective at the
fit, steps 1e-4 relative to each parameter), sigma, the objective value
neg_log_likelihood, aic = 2 neg_log_likelihood + 2 (k + 1) and
bic = 2 neg_log_likelihood + (k + 1) ln n, how many refits the polish ran, the smallest
modulus of the AR and MA roots, and the Ljung-Box test of the residuals at lag
min(10, m / 5) with p + q degrees of freedom removed (m residuals).
Errors go to standard error as one line, with exit status 2 (a malformed file
stops a batch before any output; output that cannot be written, in any mode); exit
status 3: a batch in which some keys failed. --residuals, --forecast-file and
--accuracy-file are written beside their place and moved there when complete, so a failed
run leaves the old file; naming the input file (by any path) as one of them, or one file
as two of them, is refused. Each option is given once: a second is refused, not taken.

examples: armafit --ar 1 --ma 1 --mean --forecast 5 examples/data/arma11.txt
          armafit --auto --forecast 6 examples/data/visitors.txt
          armafit --auto --period 12 --forecast 24 examples/data/airpass.txt
          armafit --by store --column sales --auto --forecast 2 examples/data/stores.csv
          armafit --by store --column sales --time date --select 2,1 --mean \
                  --forecast 7 examples/data/stores.csv

Worked example, a trending monthly series: choose the order of its first differences, then
forecast half a year with 80% and 95% intervals and keep the residuals for a look:
  armafit --select 2,2 --diff 1 --mean examples/data/visitors.txt
      rank  model         k  ...  common_bic         ...
      1     ARIMA(1,1,0)  2  ...  522.0991312702939  ...  <- best
  armafit --ar 1 --diff 1 --mean --forecast 6 --residuals residuals.csv \
          examples/data/visitors.txt
      model               ARIMA(1,1,0) with mean
      terms_of            the series differenced once (119 values)
      ar1                 0.5283458654466194  0.07768261161232301
      mean                0.9432854552295543  0.41324849443416256
      ljung_box_p         0.17865446654102193
      h  value               lo80                hi80                lo95 ...
      1  367.4675811773804   364.74289828125177  370.192264073509    363.3005382824384 ...
The mean of the differences is the drift per month; the forecasts and intervals are of the
series itself.
)";

        // Splits at line ends without keeping them. The result has at least one line: an empty
        // text gives one empty line, and a text that finishes with a line end gives an empty last
        // one. row_lines counts on that minimum.
        std::vector<std::string> lines_of(const char* text)
        {
            std::vector<std::string> lines;
            const char* start = text;
            while (true)
            {
                const char* end = std::strchr(start, '\n');
                if (!end)
                {
                    lines.emplace_back(start);
                    return lines;
                }
                lines.emplace_back(start, end);
                start = end + 1;
            }
        }

        // "--max-order N|P,Q,T", "--help, -h".
        std::string label_of(const option_row& row)
        {
            std::string label = row.name;
            if (row.argument)
                label += std::string(" ") + row.argument;
            if (row.alias)
                label += std::string(", ") + row.alias;
            return label;
        }

        // Fills on the right up to width; a text already that long is returned whole, not cut, so
        // whatever follows it moves right.
        std::string padded(std::string text, size_t width)
        {
            if (text.size() < width)
                text.append(width - text.size(), ' ');
            return text;
        }

        // The lines --help gives row (and the rows after it that hang their names on its
        // help): the names down the left, a name too wide for its column on a line of its own.
        std::vector<std::string> row_lines(const std::vector<option_row>& rows, size_t first)
        {
            std::vector<std::string> labels{label_of(rows[first])};
            // Rows with empty help right after first are shown in its block: --backtest is
            // followed by --origins and --step, which gives three labels beside its one help text.
            for (size_t i = first + 1; i < rows.size() && !*rows[i].help; ++i)
                labels.push_back(label_of(rows[i]));
            std::vector<std::string> out;
            const std::vector<std::string> help = lines_of(rows[first].help);
            size_t label = 0;
            // A first name wider than the column goes out alone, and label moves on so that the
            // loop does not repeat it. "--auto-search fast|exhaustive" has 29 characters against
            // 20, so its help starts on the next line, beside an empty left column.
            if (labels[0].size() > label_width)
                out.push_back("  " + labels[label++]);
            // Runs until both lists are used up, so neither a name nor a help line is lost when
            // one list is longer. help has at least one line, hence out is not empty when its last
            // line is looked at below.
            for (size_t k = 0; k < help.size() || label < labels.size(); ++k)
            {
                const std::string left = label < labels.size() ? labels[label++] : "";
                const std::string text = k < help.size() ? help[k] : "";
                out.push_back("  " + padded(left, label_width) + " " + text);
            }
            const help_example& e = rows[first].example;
            // arguments is dereferenced, so a row without an example needs an empty string here,
            // not a null pointer.
            if (*e.arguments)
            {
                const std::string example = std::string("e.g. ") + e.arguments;
                // An example joins the last line only if that line ends before its column. For
                // --auto the last line has 23 characters of margin and names and 43 of help, 66 in
                // all, so it is padded to 69 and the example follows. A line of 69 or more would
                // put the example on a line of its own.
                if (e.where == place::after && out.back().size() < static_cast<size_t>(e.column))
                    out.back() = padded(out.back(), e.column) + example;
                else
                    out.push_back(padded("", e.column) + example);
            }
            return out;
        }

        // One option of docs/cli.md: its name, its help as one paragraph, its default and
        // example; an option whose help is another's says so.
        std::string reference_entry(const option_row& row, const option_row& owner)
        {
            std::string md = "\n### `" + label_of(row) + "`\n\n";
            if (!*row.help)
                md += "Set with `" + label_of(owner) + "`, whose help says what both do.\n";
            else
            {
                std::string paragraph;
                // The line breaks of the help are laid out for a terminal; here they become single
                // blanks, with none before the first line.
                for (const std::string& line : lines_of(row.help))
                    paragraph += (paragraph.empty() ? "" : " ") + line;
                md += paragraph + "\n";
            }
            if (*row.default_text)
                md += std::string("\nDefault: ") + row.default_text + ".\n";
            if (*row.example.arguments)
                md += std::string("\nExample: `armafit ") + row.example.arguments + "`\n";
            return md;
        }
    }

    std::string help_text()
    {
        std::string text = usage + 1;
        const std::vector<option_row>& rows = option_rows();
        for (const help_section& section : help_sections())
        {
            text += std::string(section.title) + "\n";
            // Scans the whole table for each section, so the rows of a section need not be
            // adjacent. A row with empty help is passed over, since row_lines puts its name in the
            // block of the row above it.
            for (size_t i = 0; i < rows.size(); ++i)
                if (*rows[i].help && std::strcmp(rows[i].group, section.title) == 0)
                    for (const std::string& line : row_lines(rows, i))
                        text += line + "\n";
            if (*section.note)
                for (const std::string& line : lines_of(section.note))
                    text += "  " + line + "\n";
            text += "\n";
        }
        return text + (ending + 1);
    }

    std::string reference_markdown()
    {
        std::string md =
            "# armafit options\n\n"
            "<!-- Made by cli_reference from the option table, cli/option_table.cpp: edit the "
            "table, then run build/linux/cli/cli_reference > docs/cli.md -->\n\n"
            "Every option of `armafit`, from the one table that the parser and `armafit --help` "
            "read. Each option is given once: a second is refused, not taken.\n\n"
            "```text\n" + std::string(usage + 1) + "```\n";
        const std::vector<option_row>& rows = option_rows();
        for (const help_section& section : help_sections())
        {
            md += std::string("\n## ") + section.title + "\n";
            // owner follows the last row with help through the whole table, rows of other sections
            // too, so that it is right when a matching row comes. At --step it still stands at
            // --backtest.
            size_t owner = 0;
            for (size_t i = 0; i < rows.size(); ++i)
            {
                if (*rows[i].help)
                    owner = i;
                if (std::strcmp(rows[i].group, section.title) == 0)
                    md += reference_entry(rows[i], rows[owner]);
            }
            if (*section.note)
                md += std::string("\n```text\n") + section.note + "\n```\n";
        }
        return md + "\n## Output, errors and exit status\n\n```text\n" + (ending + 1) + "```\n";
    }
}
