// The option table that the parser, --help and docs/cli.md read: well formed, every row in
// --help, every example accepted by the parser, and the parser's generic checks (a flag
// takes no value, an option with an argument needs one, no option twice) driven by it.
#include "option_help.h"
#include "option_table.h"
#include "options.h"

#include "read/input_error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace armafit_cli;

namespace
{
    // Builds argv as main would get it, with the program name first. The name goes in before any
    // pointer is taken, since an insertion moves the strings. args is a copy held by this call, so
    // the pointers stay valid until parse_options returns.
    options parse(std::vector<std::string> args)
    {
        args.insert(args.begin(), "armafit");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        return parse_options(static_cast<int>(argv.size()), argv.data());
    }

    // The message parse throws, "" when it accepts args.
    std::string fault_of(const std::vector<std::string>& args)
    {
        // Only input_error becomes a message; another exception leaves this function and fails the
        // test that called it.
        try
        {
            parse(args);
            return "";
        }
        catch (const input_error& e)
        {
            return e.what();
        }
    }

    // The arguments of an example as a shell passes them: split at blanks, the single
    // quotes around a word (--sep ';') dropped.
    std::vector<std::string> words(const std::string& text)
    {
        // --sep ';' gives the two words --sep and ; here. A quoted word with a blank inside would
        // be split and keep its quotes, so examples must not hold one. The size check keeps a lone
        // quote from counting as both the opening and the closing one.
        std::istringstream in(text);
        std::vector<std::string> out;
        for (std::string w; in >> w;)
            out.push_back(w.size() >= 2 && w.front() == '\'' && w.back() == '\''
                              ? w.substr(1, w.size() - 2)
                              : w);
        return out;
    }

    // A value each option with an argument accepts, for rows whose example gives none.
    const std::map<std::string, std::string> value_without_example{
        {"--deseason", "stl"}, {"--origins", "2"}, {"--step", "2"}};

    // The table above wins over the row's example; otherwise the value is the second word of the
    // example. A row with neither is recorded as a failure and yields an empty value, so the
    // caller can go on.
    std::string value_for(const option_row& row)
    {
        const auto it = value_without_example.find(row.name);
        if (it != value_without_example.end())
            return it->second;
        const std::vector<std::string> example = words(row.example.arguments);
        EXPECT_GE(example.size(), 2u) << row.name << " has no example value";
        return example.size() >= 2 ? example[1] : "";
    }
}

TEST(OptionTable, EveryRowIsInASectionAndEveryOptionDeclaredOnce)
{
    // insert(...).second is false for a text already in the set, which is how titles and names
    // show a duplicate.
    std::set<std::string> titles, used, names;
    for (const help_section& s : help_sections())
        EXPECT_TRUE(titles.insert(s.title).second) << s.title;
    const std::vector<option_row>& rows = option_rows();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const option_row& row = rows[i];
        EXPECT_TRUE(titles.count(row.group)) << row.name << ": no section " << row.group;
        used.insert(row.group);
        // A row with an action declares an option. One without is help only: it is FILE, or it
        // adds to an option declared in an earlier row, so the order of the rows matters.
        if (row.action)
        {
            EXPECT_EQ(std::string(row.name).compare(0, 2, "--"), 0) << row.name;
            EXPECT_TRUE(names.insert(row.name).second) << row.name << " declared twice";
        }
        else
            EXPECT_TRUE(std::string(row.name) == "FILE" || names.count(row.name))
                << row.name << ": help for an option not declared above";
        // An empty help text needs a row before it. The assertion on i has to stop the test at row
        // 0, because rows[i - 1] would lie outside the table.
        if (!*row.help)
        {
            // Its name hangs on the help of the row above, in the same section.
            ASSERT_GT(i, 0u) << row.name;
            EXPECT_STREQ(rows[i - 1].group, row.group) << row.name;
            EXPECT_TRUE(row.action) << row.name;
        }
    }
    // Each row's section was checked against titles above, so a difference left here is a title
    // that no row uses.
    EXPECT_EQ(used, titles) << "a section without rows";
}

TEST(OptionTable, FindsEachOptionByItsNamesAndNothingElse)
{
    for (const option_row& row : option_rows())
    {
        if (!row.action)
            continue;
        // Addresses are compared, so find_option has to return the table's own row; an equal copy
        // would fail.
        EXPECT_EQ(find_option(row.name), &row) << row.name;
        if (row.alias)
        {
            EXPECT_EQ(find_option(row.alias), &row) << row.alias;
        }
    }
    // Neither a longer name nor a name with =1 attached may match: splitting at the equals sign is
    // not left to find_option.
    for (const char* unknown : {"FILE", "--arr", "--", "-", "", "--ar=1", "-a"})
        EXPECT_EQ(find_option(unknown), nullptr) << unknown;
}

TEST(OptionTable, HelpListsEveryRowAtTheStartOfALine)
{
    const std::string help = help_text();
    const std::string reference = reference_markdown();
    for (const option_row& row : option_rows())
    {
        // Builds the label as name, argument, then a comma and the alias, leaving out what the row
        // lacks. Both the help text and the markdown headings must spell it this way.
        std::string label = row.name;
        if (row.argument)
            label += std::string(" ") + row.argument;
        if (row.alias)
            label += std::string(", ") + row.alias;
        // A name too wide for its column ends its line.
        const bool listed = help.find("\n  " + label + " ") != std::string::npos ||
                            help.find("\n  " + label + "\n") != std::string::npos;
        // The newline and two blanks in front tie the label to the start of a line; the blank or
        // newline behind it keeps a label from being found as the front of a longer one.
        EXPECT_TRUE(listed) << label;
        EXPECT_NE(reference.find("\n### `" + label + "`\n"), std::string::npos) << label;
        if (*row.example.arguments)
        {
            EXPECT_NE(help.find(std::string("e.g. ") + row.example.arguments + "\n"),
                      std::string::npos)
                << row.example.arguments;
        }
    }
}

TEST(OptionTable, EveryExampleIsAcceptedByTheParser)
{
    // What each example needs beside it to be a whole command line.
    const std::map<std::string, std::vector<std::string>> context{
        {"--sep", {"--column", "2"}},
        {"--xreg", {"--column", "sales"}},
        {"--future", {"--column", "sales", "--xreg", "promo"}},
        {"--start", {"--ar", "1", "--ma", "1", "--mean"}},
        {"--seasonal-diff", {"--period", "12"}},
        {"--criterion", {"--select", "2,2"}},
        {"--max-diff", {"--auto"}},
        {"--max-order", {"--auto"}},
        {"--auto-search", {"--auto"}},
        {"--by", {"--column", "sales"}},
        {"--time", {"--by", "store", "--column", "sales"}},
        {"--format", {"--by", "store", "--column", "sales"}},
        {"--forecast-file", {"--by", "store", "--column", "sales", "--forecast", "2"}},
        {"--accuracy-file", {"--by", "store", "--column", "sales", "--holdout", "2"}},
        {"--level", {"--forecast", "2"}},
    };
    for (const option_row& row : option_rows())
    {
        if (!row.action || !*row.example.arguments)
            continue;
        // The context comes first, then the example, then the file. For --sep this gives --column
        // 2 --sep ; series.txt. An option missing from context is tried with the file alone.
        std::vector<std::string> args;
        const auto it = context.find(row.name);
        if (it != context.end())
            args = it->second;
        for (const std::string& w : words(row.example.arguments))
            args.push_back(w);
        args.push_back("series.txt");
        EXPECT_EQ(fault_of(args), "") << row.example.arguments;
    }
}

TEST(OptionTable, FlagsTakeNoValueOthersNeedOneAndNoneComesTwice)
{
    for (const option_row& row : option_rows())
    {
        if (!row.action)
            continue;
        const std::string name = row.name;
        if (!row.argument)
        {
            EXPECT_EQ(fault_of({name + "=1", "series.txt"}), name + " takes no value");
            EXPECT_EQ(fault_of({name, name, "series.txt"}), name + " is given twice: give each option once");
            continue;
        }
        // The option stands last on purpose: before series.txt it would take the file name as its
        // value, and the fault would not appear.
        EXPECT_EQ(fault_of({"series.txt", name}), name + " needs a value (see --help)");
        const std::string value = value_for(row);
        // The two spellings, value as the next word and value after an equals sign, must count as
        // the same option. The value has to be one the option accepts, or a complaint about it
        // could come before the one about the repetition.
        EXPECT_EQ(fault_of({name, value, name + "=" + value, "series.txt"}),
                  name + " is given twice: give each option once");
    }
}
