// The long-format reader in parts on many threads against the same file read in one part:
// the same keys, the same values bit for bit, the same errors and line numbers and the same
// warning, for parts cut at every byte of small files (inside a key's run, right after
// the header, between the CR and LF of a line end, with faults in later parts).
#include "read/read_long_format.h"

#include "keyed_series.h"
#include "read/input_error.h"
#include "temp_file.h"

#include "batch/worker_pool.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    using armafit_test::keyed_series;
    using armafit_test::read_keys;
    using armafit_cli::column_choice;
    using armafit_cli::long_format_layout;

    using armafit_test::temp_file;

    // Both columns are chosen by header name, and the given flags mark the choice as made. An
    // empty time name leaves the time column as the struct's defaults have it, so a table without
    // times needs only two arguments.
    long_format_layout layout(const std::string& key, const std::string& value,
                              const std::string& time = "")
    {
        long_format_layout l;
        l.key.given = l.value.given = true;
        l.key.name = key;
        l.value.name = value;
        if (!time.empty())
        {
            l.time.given = true;
            l.time.name = time;
        }
        return l;
    }

    // What one reading gave: its series, or the message of its fault; and its warnings.
    struct outcome
    {
        std::vector<keyed_series> series;
        std::string fault;
        std::string warnings;
    };

    // Turns one reading into a value that can be compared, whether it succeeds or throws. A null
    // pool with part_bytes 0 is the one-part reading the tests measure against; a null pool with a
    // size reads the parts in turn, and a pool with 0 leaves the size to the reader.
    outcome read(const std::string& path, const long_format_layout& l,
                 armafit::batch::worker_pool* pool, uint64_t part_bytes)
    {
        outcome o;
        testing::internal::CaptureStderr();
        try
        {
            // When read_keys throws, this assignment never happens, so a faulty reading has an
            // empty series beside its message.
            o.series = read_keys(path, l, pool, part_bytes);
        }
        catch (const armafit_cli::input_error& e)
        {
            o.fault = e.what();
        }
        // This has to run after a fault as well as after a success: it ends the capture begun
        // above, and GoogleTest allows only one stderr capture at a time. Only input_error is
        // caught, so another exception would leave the function with the capture still open.
        o.warnings = testing::internal::GetCapturedStderr();
        return o;
    }

    // Values compared by their bits, so that NaN equals NaN and -0 differs from 0.
    bool same_bits(const std::vector<double>& a, const std::vector<double>& b)
    {
        // The sizes are compared first because memcmp is given a's length for both buffers. Empty
        // vectors skip the call, since their data() may be null and memcmp must not be passed a
        // null pointer even for zero bytes.
        return a.size() == b.size() &&
               (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
    }

    // Checks everything an outcome holds, with the one-part reading as the expected side. Series
    // are matched by position, so the order of the keys must agree too, not just the set of them.
    void expect_same(const outcome& serial, const outcome& parts, const std::string& context)
    {
        EXPECT_EQ(parts.fault, serial.fault) << context;
        EXPECT_EQ(parts.warnings, serial.warnings) << context;
        // An ASSERT, because the loop below indexes both vectors by the serial count. It leaves
        // only this function, so the calling test goes on to its next cut.
        ASSERT_EQ(parts.series.size(), serial.series.size()) << context;
        for (size_t i = 0; i < serial.series.size(); ++i)
        {
            const keyed_series &a = serial.series[i], &b = parts.series[i];
            EXPECT_EQ(b.key, a.key) << context << " key " << i;
            EXPECT_TRUE(same_bits(b.values, a.values)) << context << " key " << a.key;
            EXPECT_EQ(b.error_line, a.error_line) << context << " key " << a.key;
            EXPECT_EQ(b.error, a.error) << context << " key " << a.key;
        }
    }

    struct parts_case
    {
        const char* name;
        std::string text;
        long_format_layout columns;
        // The one-part reading's fault after the file's name, or its keys' error lines,
        // worked out by hand from the text.
        std::string fault;
        std::vector<int64_t> error_lines;
    };

    TEST(read_in_parts, equals_one_part_for_every_cut)
    {
        const long_format_layout kv = layout("k", "v"), kvt = layout("k", "v", "t");
        const std::vector<parts_case> cases = {
            {"runs of keys, CRLF, keys that start with # and a byte-order mark",
             "\xEF\xBB\xBF\r\n\r\nk,v\r\n#a,1\r\n#a,2.5\r\n #a,-0\r\nb,3\r\n\r\nb,4\r\n"
             "b,5\r\n# c,6\r\n#a,7\r\n# c,8",
             kv, "", {0, 0, 0}},
            {"interleaved quoted keys, lone CR, a last line ending in CR",
             "k\tv\r\"x\ty\"\t1\rz\t2\r\"x\ty\"\t3\rz\t0.1\r\r\"q\"\"\"\t4\rz\t5\r", kv, "",
             {0, 0, 0}},
            {"values that mark their key in several parts",
             "k,v\na,1\nb,inf\na,2\nb,3\nc,\na,nan\nb,\nc,4\na,5\n", kv, "", {7, 3, 6}},
            {"a fault in a later part after a key's mark in an earlier one",
             "k,v\na,1\nb,inf\na,2\nb,3\na,4\nb,5\na,6\nb,x\na,7\n", kv,
             ":9: not a number: \"x\"", {}},
            {"a row without its value field late in the file",
             "k,v\na,1\na,2\na,3\na,4\na,5\na,6\nb\n", kv, ":8: 1 field where the header has 2",
             {}},
            {"a quote left open late in the file", "k,v\na,1\na,2\na,3\na,4\n\"a,5\na,6\n", kv,
             ":6: a quoted field does not end", {}},
            {"numeric times increasing across every cut",
             "k,t,v\na,1,1\nb,1,2\na,2,3\nb,10,4\na,3,5\nb,11,6\na,20,7\n", kvt, "", {0, 0}},
            {"numeric time going back from one part to the next",
             "k,t,v\na,1,1\na,2,2\nb,5,3\nb,6,4\nb,7,5\nb,8,6\na,2,7\nb,9,8\n", kvt,
             ":8: time \"2\" of key \"a\" is not after \"2\" on line 3", {}},
            {"text time going back, then a value fault further on",
             "k,t,v\na,2024-01,1\nb,2024-01,1\nb,2024-02,1\nb,2024-03,1\na,2023-12,1\nb,2024-04,x\n",
             kvt, ":6: time \"2023-12\" of key \"a\" is not after \"2024-01\" on line 2", {}},
            {"a value fault before a time going back",
             "k,t,v\na,5,1\nb,1,1\nb,2,1\nb,3,1\nb,4,x\na,1,1\n", kvt,
             ":6: not a number: \"x\"", {}},
            {"a time going back within a later part",
             "k,t,v\na,1,1\na,2,1\na,3,1\na,4,1\nb,7,1\nb,6,1\n", kvt,
             ":7: time \"6\" of key \"b\" is not after \"7\" on line 6", {}},
            {"text among numeric times late in the file",
             "k,t,v\na,1,1\na,2,1\nb,3,1\nb,4,1\nb,y,1\n", kvt,
             ":6: time \"y\" is not a finite number, as the first row's time is", {}},
            {"text times, the first row's telling",
             "k,t,v\n\na,x1,1\na,x2,1\nb,1,1\nb,2,1\na,x3,1\n", kvt, "", {0, 0}},
            {"underflows in several parts: one warning naming the first",
             "k,v\na,1\na,1e-400\nb,2\nb,1e-310\na,3e-400\n", kv, "", {0, 0}},
            // A cut inside a quoted field that holds line ends has the file read in one part.
            {"keys holding line ends, LF, CRLF and CR, one that starts with #",
             "k,v\n\"a\nb\",1\n\"# said\n\"\"hi\",7\n\"c\r\nd\",2\n\"a\nb\",3\n\"e\r\r\nf\",4\n\"c\r\nd\",5\n"
             "\"\n\n\",6\n",
             kv, "", {0, 0, 0, 0, 0}},
            {"a comment line late in the file is a row of one field",
             "k,v\na,1\na,2\na,3\na,4\n# made by hand\na,5\n", kv,
             ":6: 1 field where the header has 2", {}},
            {"a key over lines beside its one-line spelling, and missing values",
             "k,v\nx,1\ny,NA\n\"x\n\",2\ny,3\nz,\"\"\n", kv, "", {0, 3, 0, 7}},
            {"a quote left open after line ends in quotes",
             "k,v\n\"a\nb\",1\n\"a\nb\",2\n\"c,3\nd,4\n", kv, ":6: a quoted field does not end", {}},
            {"a row of more fields after a quoted line end",
             "k,v\n\"a\nb\",1\nc,2\nc,3\nc,4,5\n", kv,
             ":6: 3 fields where the header has 2 (a field that holds the separator must be "
             "quoted)", {}},
            {"only blank lines after the header", "k,v\n\n\r\n  \n\n", kv, ": no observations",
             {}},
        };
        armafit::batch::worker_pool pool(4);
        for (const parts_case& c : cases)
        {
            temp_file f(c.text);
            // The one-part reading is first held to the answers worked out by hand, so the later
            // comparisons do not merely show that all readings agree with each other.
            const outcome serial = read(f.path, c.columns, nullptr, 0);
            EXPECT_EQ(serial.fault, c.fault.empty() ? "" : f.path + c.fault) << c.name;
            ASSERT_EQ(serial.series.size(), c.error_lines.size()) << c.name;
            for (size_t i = 0; i < c.error_lines.size(); ++i)
                EXPECT_EQ(serial.series[i].error_line, c.error_lines[i]) << c.name << " " << i;
            // Sizes start at 1 because 0 is not a part size but leaves the choice to the reader.
            // They go up to the length of the whole text.
            for (uint64_t bytes = 1; bytes <= c.text.size(); ++bytes)
            {
                const std::string context = std::string(c.name) + ", parts of " +
                                            std::to_string(bytes) + " bytes";
                // The same cuts are read on the pool and then without one. A failure in both
                // points to how parts are cut or joined, a failure on the threads alone to how
                // they share work.
                expect_same(serial, read(f.path, c.columns, &pool, bytes), context + " on 4 threads");
                expect_same(serial, read(f.path, c.columns, nullptr, bytes), context + " in turn");
            }
        }
    }

    TEST(read_in_parts, many_keys_on_many_threads)
    {
        // 3000 rows of 300 keys, interleaved and in runs, parts of a few rows each.
        std::string text = "id,value\n";
        for (int i = 0; i < 3000; ++i)
        {
            // The first 1500 rows go round all 300 keys five times; the rest give each key a run
            // of five rows. Key 2 thus gets rows 2, 302, 602, 902 and 1202, then 1510 to 1514.
            const int key = i < 1500 ? i % 300 : (i - 1500) / 5;
            text += "key " + std::to_string(key) + "," + std::to_string(i) + ".25\n";
        }
        temp_file f(text);
        const long_format_layout l = layout("id", "value");
        const outcome serial = read(f.path, l, nullptr, 0);
        ASSERT_EQ(serial.series.size(), 300u);
        // By hand: key k holds k + 300 j for j < 5, then 1500 + 5 k + j for j < 5.
        for (int k = 0; k < 300; ++k)
        {
            std::vector<double> expected;
            for (int j = 0; j < 5; ++j)
                expected.push_back(k + 300 * j + 0.25);
            for (int j = 0; j < 5; ++j)
                expected.push_back(1500 + 5 * k + j + 0.25);
            ASSERT_EQ(serial.series[k].key, "key " + std::to_string(k));
            // Plain equality is enough here: every value ends in .25, which a double holds
            // exactly.
            ASSERT_EQ(serial.series[k].values, expected) << k;
        }
        armafit::batch::worker_pool pool(8);
        // The longest row, such as "key 299,2999.25", takes 16 bytes with its line end. Parts of 1
        // byte are therefore smaller than any row, parts of 17 shift their cuts along the rows,
        // and 9999 divides the text of about 46 kB into only a few parts.
        for (uint64_t bytes : {1, 17, 100, 1000, 9999})
            expect_same(serial, read(f.path, l, &pool, bytes),
                        "parts of " + std::to_string(bytes) + " bytes");
    }

    TEST(read_in_parts, files_over_a_mebibyte_split_over_the_threads)
    {
        // Parts chosen by the reader, one per thread: a few keys in long interleaved runs and
        // many keys in turn, with times, and a fault on the last line.
        armafit::batch::worker_pool pool(4);
        // With 7 keys each one returns every 7 rows; with 20000 each has only 7 or 8 rows in the
        // whole file. The time is the row number, so it rises within every key and the good file
        // has no fault.
        for (int keys : {7, 20000})
        {
            std::string text = "key,t,value\n";
            const int rows = 150000;
            for (int i = 0; i < rows; ++i)
                text += "k" + std::to_string(i % keys) + "," + std::to_string(i) + "," +
                        std::to_string(i % 1000) + "e-3\n";
            ASSERT_GT(text.size(), size_t(2) << 20);
            temp_file good(text);
            const long_format_layout l = layout("key", "value", "t");
            const outcome serial = read(good.path, l, nullptr, 0);
            ASSERT_EQ(serial.fault, "") << keys;
            ASSERT_EQ(serial.series.size(), static_cast<size_t>(keys));
            expect_same(serial, read(good.path, l, &pool, 0), std::to_string(keys) + " keys");

            // The row after the last repeats key 0's first time: line 1 is the header.
            temp_file bad(text + "k0,0,1\n");
            const int64_t last_k0 = 1 + ((rows - 1) / keys) * keys + 1;
            const std::string expected = bad.path + ":" + std::to_string(rows + 2) +
                                         ": time \"0\" of key \"k0\" is not after \"" +
                                         std::to_string(last_k0 - 2) + "\" on line " +
                                         std::to_string(last_k0);
            EXPECT_EQ(read(bad.path, l, nullptr, 0).fault, expected) << keys;
            EXPECT_EQ(read(bad.path, l, &pool, 0).fault, expected) << keys;
        }
    }
}
