// A file of one number a line read in parts on many threads against what was written into
// it: the numbers as strtod reads each line, bit for bit, the fault and its line and the
// underflow warning worked out by hand, for parts cut at every byte of small files
// (between the CR and LF of a line end, inside a comment, with faults in later parts), and
// a file of some megabytes shared out over the threads.
#include "read/read_series.h"

#include "read/input_error.h"
#include "temp_file.h"

#include "batch/worker_pool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
    using armafit_test::temp_file;

    struct outcome
    {
        std::vector<double> y;
        std::string fault;
        std::string warnings;
    };

    outcome read(const std::string& path, armafit::batch::worker_pool* pool, uint64_t part_bytes)
    {
        outcome o;
        testing::internal::CaptureStderr();
        try
        {
            o.y = armafit_cli::read_series(path, armafit_cli::column_choice(), 0, pool, part_bytes);
        }
        catch (const armafit_cli::input_error& e)
        {
            o.fault = e.what();
        }
        o.warnings = testing::internal::GetCapturedStderr();
        return o;
    }

    std::vector<double> strtod_of(const std::vector<const char*>& texts)
    {
        std::vector<double> y;
        for (const char* text : texts)
            y.push_back(std::strtod(text, nullptr));
        return y;
    }

    // By their bits, so that -0 differs from 0.
    bool same_bits(const std::vector<double>& a, const std::vector<double>& b)
    {
        return a.size() == b.size() &&
               (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
    }

    struct plain_case
    {
        const char* name;
        std::string text;
        std::vector<const char*> numbers; // the observations as written
        // After the file's name: the fault, or the warning's first place and its count of
        // more values, worked out by hand from the text.
        std::string fault;
        std::string underflow;
    };

    TEST(read_series_in_parts, reads_as_one_reading_for_every_cut)
    {
        const std::vector<plain_case> cases = {
            {"comments, blank lines, CRLF and a byte-order mark",
             "\xEF\xBB\xBF# made by hand\r\n\r\n1.5\r\n  -2e-3 \r\n# 7\r\n-0\r\n\t3\r\n4",
             {"1.5", "-2e-3", "-0", "3", "4"}, "", ""},
            {"lone CRs, blanks and a last line ending in CR",
             "10\r\r 11.25\r12\r\r\r-13e2\r", {"10", "11.25", "12", "-13e2"}, "", ""},
            {"a fault late in the file",
             "1\n2\n3\n# x\n4\n\n5\nabc\n6\n", {}, ":8: not a number: \"abc\"", ""},
            {"a fault after CR and CRLF line ends",
             "1\r2\r\n\r3\r\ninf\n4\n", {}, ":5: not a finite number: \"inf\"", ""},
            {"hexadecimal in a later part",
             "1\n2\n3\n4\n0x10\n", {},
             ":5: hexadecimal numbers are not read (write it in decimal): \"0x10\"", ""},
            {"underflows in several parts",
             "1\n2\n# small\n3e-320\n4\n5\n1e-400\n6\n7e-310\n",
             {"1", "2", "3e-320", "4", "5", "1e-400", "6", "7e-310"}, "", ":4: \"3e-320\" "},
            {"an underflow before a fault", "1\n1e-320\n2\n3\nx\n", {}, ":5: not a number: \"x\"",
             ""},
            {"comments only", "# a\n\n  \n#b\n", {}, ": no observations", ""},
        };
        armafit::batch::worker_pool pool(3);
        for (const plain_case& c : cases)
        {
            const temp_file file(c.text);
            for (uint64_t part = 0; part <= c.text.size(); ++part)
            {
                const std::string context = std::string(c.name) + ", parts of " +
                                            std::to_string(part) + " bytes";
                const outcome o = read(file.path, part == 0 ? nullptr : &pool, part);
                if (!c.fault.empty())
                {
                    EXPECT_EQ(o.fault, file.path + c.fault) << context;
                    EXPECT_EQ(o.warnings, "") << context;
                    continue;
                }
                EXPECT_EQ(o.fault, "") << context;
                EXPECT_TRUE(same_bits(o.y, strtod_of(c.numbers))) << context;
                if (c.underflow.empty())
                    EXPECT_EQ(o.warnings, "") << context;
                else
                {
                    const std::string start = "armafit: warning: " + file.path + c.underflow;
                    EXPECT_EQ(o.warnings.substr(0, start.size()), start) << context;
                    EXPECT_NE(o.warnings.find("(2 more values underflow)\n"), std::string::npos)
                        << context << ": " << o.warnings;
                }
            }
        }
    }

    TEST(read_series_in_parts, a_file_of_megabytes_shared_out_over_the_threads)
    {
        // Some 4 MB of shortest and 17-digit forms, a comment and a blank line now and then.
        std::mt19937_64 rng(20261225);
        std::normal_distribution<double> noise(10.0, 3.0);
        std::vector<double> written;
        std::string text;
        char line[64];
        while (text.size() < (size_t(4) << 20))
        {
            const double v = noise(rng);
            std::snprintf(line, sizeof line, rng() % 2 ? "%.17g\n" : "%.6f\r\n", v);
            text += line;
            written.push_back(std::strtod(line, nullptr));
            if (rng() % 1000 == 0)
                text += "# a note\n\n";
        }
        const temp_file file(text);
        armafit::batch::worker_pool pool(3);
        const outcome o = read(file.path, &pool, 0);
        EXPECT_EQ(o.fault, "");
        EXPECT_EQ(o.warnings, "");
        EXPECT_TRUE(same_bits(o.y, written));
    }
}
