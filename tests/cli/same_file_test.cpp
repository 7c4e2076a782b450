// Outputs checked pair by pair before a run: any two of the options that name files, one
// file under two names, existing or not yet, refused with both options named.
#include "report/same_file.h"

#include "read/input_error.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    using armafit_cli::output_path;

    // A directory of its own with an input file in it, removed with what the test put there.
    struct scratch_directory
    {
        std::string path;
        std::vector<std::string> made; // removed last first
        scratch_directory()
        {
            char name[] = "/tmp/same_file_XXXXXX";
            EXPECT_NE(mkdtemp(name), nullptr);
            path = name;
            file("input.csv");
        }
        std::string at(const std::string& name) const { return path + "/" + name; }
        void file(const std::string& name)
        {
            const int fd = open(at(name).c_str(), O_CREAT | O_WRONLY, 0600);
            EXPECT_GE(fd, 0) << name;
            close(fd);
            made.push_back(at(name));
        }
        void directory(const std::string& name)
        {
            EXPECT_EQ(mkdir(at(name).c_str(), 0700), 0) << name;
            made.push_back(at(name));
        }
        void symbolic_link(const std::string& to, const std::string& name)
        {
            EXPECT_EQ(symlink(to.c_str(), at(name).c_str()), 0) << name;
            made.push_back(at(name));
        }
        void hard_link(const std::string& to, const std::string& name)
        {
            EXPECT_EQ(link(at(to).c_str(), at(name).c_str()), 0) << name;
            made.push_back(at(name));
        }
        ~scratch_directory()
        {
            for (auto p = made.rbegin(); p != made.rend(); ++p)
                std::remove(p->c_str());
            rmdir(path.c_str());
        }
    };

    // The message of refuse_same_file, "" when it lets the run go on.
    std::string refusal(const std::string& input, const std::vector<output_path>& outputs)
    {
        try
        {
            armafit_cli::refuse_same_file(input, outputs);
        }
        catch (const armafit_cli::input_error& e)
        {
            return e.what();
        }
        return "";
    }

    TEST(refuse_same_file, any_two_outputs_that_are_one_file)
    {
        scratch_directory d;
        d.file("old.csv");
        d.hard_link("old.csv", "hard.csv");
        d.directory("sub");
        d.symbolic_link("sub", "via");
        d.symbolic_link("nowhere.csv", "dangling.csv");
        const char* const options[] = {"--residuals", "--forecast-file", "--accuracy-file"};
        struct pair_case
        {
            const char* name;
            std::string files[3]; // of the options above, "" for one not given
            int second, first;    // the options of the message, -1 when the run may go on
        };
        const std::vector<pair_case> cases = {
            {"residuals and forecasts, one existing file", {"old.csv", "old.csv", ""}, 1, 0},
            {"residuals and accuracy, a hard link", {"old.csv", "", "hard.csv"}, 2, 0},
            {"forecasts and accuracy, a file not there yet", {"", "new.csv", "sub/../new.csv"}, 2, 1},
            {"residuals and accuracy, through a link to a directory",
             {"via/new.csv", "x.csv", "sub/new.csv"}, 2, 0},
            {"three files", {"a.csv", "sub/a.csv", "via/b.csv"}, -1, -1},
            {"a dangling link and the file it names", {"dangling.csv", "nowhere.csv", ""}, -1, -1},
            {"an existing file and a new one beside it", {"old.csv", "sub/old.csv", ""}, -1, -1},
        };
        for (const pair_case& c : cases)
        {
            std::vector<output_path> outputs;
            for (int i = 0; i < 3; ++i)
                outputs.push_back({options[i], c.files[i].empty() ? "" : d.at(c.files[i])});
            const std::string expected =
                c.second < 0 ? ""
                             : outputs[c.second].option + " \"" + outputs[c.second].path +
                                   "\" is the file of " + outputs[c.first].option + " \"" +
                                   outputs[c.first].path +
                                   "\"; one would replace the other: name two files";
            EXPECT_EQ(refusal(d.at("input.csv"), outputs), expected) << c.name;
        }
        // A device may take every output.
        EXPECT_EQ(refusal(d.at("input.csv"), {{"--residuals", "/dev/null"},
                                              {"--forecast-file", "/dev/null"},
                                              {"--accuracy-file", "/dev/null"}}),
                  "");
    }
}
