// The long-format reader on small files: grouping by key, quoted keys, values that mark
// their key, the time order, and the faults that stop the whole run.
#include "read/read_long_format.h"
#include "read/read_series.h"

#include "keyed_series.h"
#include "read/input_error.h"
#include "temp_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace
{
    using armafit_test::keyed_series;
    using armafit_test::read_keys;
    using armafit_cli::column_choice;
    using armafit_cli::long_format_layout;
    using armafit_cli::read_long_format;

    using armafit_test::temp_file;

    // Sets given as well as the name, which marks the column as chosen; the number keeps its
    // default.
    column_choice by_name(const std::string& name)
    {
        column_choice c;
        c.given = true;
        c.name = name;
        return c;
    }

    // Fields are counted from 1: by_number(2) on the row 1,x is the field x.
    column_choice by_number(size_t number)
    {
        column_choice c;
        c.given = true;
        c.number = number;
        return c;
    }

    // Without a time name l.time is left untouched, as the separator is, so the reader gets a key
    // and a value column only.
    long_format_layout layout(const std::string& key, const std::string& value,
                              const std::string& time = "")
    {
        long_format_layout l;
        l.key = by_name(key);
        l.value = by_name(value);
        if (!time.empty())
            l.time = by_name(time);
        return l;
    }

    // Keeps the order of the series, so comparing the result with a list also checks the order in
    // which the keys first appeared.
    std::vector<std::string> keys_of(const std::vector<keyed_series>& series)
    {
        std::vector<std::string> keys;
        for (const keyed_series& s : series)
            keys.push_back(s.key);
        return keys;
    }

    TEST(read_long_format, interleaved_keys_keep_first_appearance_and_file_order)
    {
        // Quoted keys may hold the separator and "" for a quote; blanks around fields go.
        temp_file f("store,day,sales\n"
                    "\"b\",1,10\n"
                    "a,1,20.5\n"
                    "b,2, 11 \n"
                    "\"a, \"\"north\"\"\",1,-5e-1\n"
                    "\n"
                    "a,2,21\n"
                    "  b ,3,12\n");
        const std::vector<keyed_series> got = read_keys(f.path, layout("store", "sales"));
        // The quoted b, the bare b and the b with blanks around it are one key, which collects 10,
        // 11 and 12 from three separate places. The key with a comma and doubled quotes stays
        // apart from a.
        EXPECT_EQ(keys_of(got), (std::vector<std::string>{"b", "a", "a, \"north\""}));
        EXPECT_EQ(got[0].values, (std::vector<double>{10.0, 11.0, 12.0}));
        EXPECT_EQ(got[1].values, (std::vector<double>{20.5, 21.0}));
        EXPECT_EQ(got[2].values, (std::vector<double>{-0.5}));
        for (const keyed_series& s : got)
        {
            EXPECT_EQ(s.error_line, 0) << s.key;
            EXPECT_EQ(s.error, "") << s.key;
        }
    }

    TEST(read_long_format, layouts_of_the_file)
    {
        // Every file below says the same thing in another layout: x holds 1 and 3, y holds 2. One
        // set of checks therefore serves all cases, and columns is what changes with the text.
        struct layout_case
        {
            const char* name;
            std::string text;
            long_format_layout columns;
        };
        // The key is the second field and the value the first, the reverse of the other layouts,
        // so a reader that assumed the key comes first would fail.
        long_format_layout numbered;
        numbered.key = by_number(2);
        numbered.value = by_number(1);
        long_format_layout semicolons = layout("id", "v");
        semicolons.separator = ';';
        // The lone CR case also ends without a line end after x,3, and that last row must still be
        // read.
        const std::vector<layout_case> cases = {
            {"tabs detected, CRLF", "id\tv\r\nx\t1\r\ny\t2\r\nx\t3\r\n", layout("id", "v")},
            {"lone CR and a byte-order mark", "\xEF\xBB\xBFid,v\rx,1\ry,2\rx,3", layout("id", "v")},
            {"semicolons with a separator given", "id;v\nx;1\ny;2\nx;3\n", semicolons},
            {"columns by number", "v,id\n1,x\n2,y\n3,x\n", numbered},
            {"blank lines before and after the header", "\n \t\nid,v\n\nx,1\ny,2\n  \nx,3\n",
             layout("id", "v")},
            // Without a name, a first line whose value field is a number is the first row,
            // and every row has its number of fields.
            {"no header", "1,x\n2,y\n3,x\n", numbered},
            {"no header, a blank line first", "\n1,x\n2,y\n3,x\n", numbered},
        };
        for (const layout_case& c : cases)
        {
            temp_file f(c.text);
            const std::vector<keyed_series> got = read_keys(f.path, c.columns);
            EXPECT_EQ(keys_of(got), (std::vector<std::string>{"x", "y"})) << c.name;
            // The comparison of keys does not stop the test when it fails, so the size is asserted
            // before got[0] and got[1] are used.
            ASSERT_EQ(got.size(), 2u) << c.name;
            EXPECT_EQ(got[0].values, (std::vector<double>{1.0, 3.0})) << c.name;
            EXPECT_EQ(got[1].values, (std::vector<double>{2.0})) << c.name;
        }
        // A line that starts with '#' is a row like any other, its key quoted or not.
        temp_file hashed("id,v\n\"#7\",1\n#8 Main St,3\n  #7,2\n\"#8 Main St\",4\n");
        const std::vector<keyed_series> got = read_keys(hashed.path, layout("id", "v"));
        // Rows one and three make up #7, rows two and four #8 Main St: quotes and leading blanks
        // are gone before keys are compared.
        EXPECT_EQ(keys_of(got), (std::vector<std::string>{"#7", "#8 Main St"}));
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].values, (std::vector<double>{1.0, 2.0}));
        EXPECT_EQ(got[1].values, (std::vector<double>{3.0, 4.0}));
    }

    TEST(read_long_format, a_missing_or_infinite_value_marks_only_its_key)
    {
        temp_file f("k,y\n"
                    "good,1\n"
                    "bad,2\n"
                    "bad,inf\n"
                    "good,3\n"
                    "bad,nan\n"
                    "gap,\n"
                    "huge,1e999\n"
                    "gap,4\n"
                    "r,NA\n"
                    "db,null\n"
                    "DB,NULL\n"
                    "nan,NaN\n"
                    "quoted,\"NA\"\n");
        const std::vector<keyed_series> got = read_keys(f.path, layout("k", "y"));
        // This assertion fixes both the number and the order of the keys, and all the indexes
        // below rest on it. db and DB are two keys, so case counts in a key.
        ASSERT_EQ(keys_of(got), (std::vector<std::string>{"good", "bad", "gap", "huge", "r", "db",
                                                          "DB", "nan", "quoted"}));
        EXPECT_EQ(got[0].values, (std::vector<double>{1.0, 3.0}));
        EXPECT_EQ(got[0].error_line, 0);
        EXPECT_EQ(got[0].error, "");
        // The first bad line is the one told; every row stays in the series.
        EXPECT_EQ(got[1].error_line, 4);
        EXPECT_EQ(got[1].error, f.path + ":4: not a finite number: \"inf\"");
        ASSERT_EQ(got[1].values.size(), 3u);
        EXPECT_EQ(got[1].values[0], 2.0);
        EXPECT_EQ(got[1].values[1], std::numeric_limits<double>::infinity());
        // NaN is unequal to itself, so this series is checked value by value instead of as a whole
        // vector.
        EXPECT_TRUE(std::isnan(got[1].values[2]));
        EXPECT_EQ(got[2].error_line, 7);
        // An empty field has no text to quote, so its message ends after the words; the spelled
        // forms below add theirs.
        EXPECT_EQ(got[2].error, f.path + ":7: missing value");
        ASSERT_EQ(got[2].values.size(), 2u);
        EXPECT_TRUE(std::isnan(got[2].values[0]));
        // The row after the gap is still read, and the missing value keeps its place as NaN, so
        // later values do not move up.
        EXPECT_EQ(got[2].values[1], 4.0);
        // 1e999 is a well-formed number too large for a double; it gets the message for inf, not
        // the one for text.
        EXPECT_EQ(got[3].error, f.path + ":8: not a finite number: \"1e999\"");
        // Every spelling of a missing value, quoted or not, is one.
        const char* spelled[] = {"NA", "null", "NULL", "NaN", "NA"};
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(got[4 + i].error, f.path + ":" + std::to_string(10 + i) +
                                            ": missing value \"" + spelled[i] + "\"");
            ASSERT_EQ(got[4 + i].values.size(), 1u);
            EXPECT_TRUE(std::isnan(got[4 + i].values[0]));
        }
    }

    TEST(read_long_format, times_increase_per_key)
    {
        // Numbers compare as numbers (9 before 10), text byte by byte (ISO dates).
        temp_file numbers("k,t,y\na,9,1\nb,1,2\na,10,3\nb,1.5,4\n");
        const std::vector<keyed_series> n = read_keys(numbers.path, layout("k", "y", "t"));
        // Byte by byte 10 would sort before 9 and key a would be refused. Key b goes from 1 to 1.5
        // although a's time 10 stands between them, because each key is compared with its own last
        // time only.
        EXPECT_EQ(n[0].values, (std::vector<double>{1.0, 3.0}));
        EXPECT_EQ(n[1].values, (std::vector<double>{2.0, 4.0}));
        temp_file dates("k,t,y\na,2024-01-31,1\nb,2023-12-01,2\na,2024-02-01,3\n");
        const std::vector<keyed_series> d = read_keys(dates.path, layout("k", "y", "t"));
        // Key b's date from 2023 follows a's from 2024 without a fault, and a's second date is
        // later than its first as text.
        EXPECT_EQ(d[0].values, (std::vector<double>{1.0, 3.0}));
    }

    TEST(read_long_format, faults_of_the_file_stop_the_whole_run)
    {
        // One file with one fault. The message is compared in full, so line number, counts and
        // hints are all part of what the reader has to keep.
        struct fault_case
        {
            const char* name;
            std::string text;
            long_format_layout columns;
            std::string message; // after the file's name
        };
        const long_format_layout kv = layout("k", "v"), kvt = layout("k", "v", "t");
        // Columns given by number leave no name to look up, so a first line with a number in its
        // value field is a row, and its field count is the one the others must match.
        long_format_layout headerless;
        headerless.key = by_number(1);
        headerless.value = by_number(2);
        const std::vector<fault_case> cases = {
            {"text as a value", "k,v\na,1\na,abc\n", kv, ":3: not a number: \"abc\""},
            {"hexadecimal value", "k,v\na,0x1p3\n", kv,
             ":2: hexadecimal numbers are not read (write it in decimal): \"0x1p3\""},
            {"NUL in a value", std::string("k,v\na,1\x00" "2\n", 10), kv,
             ":2: not a number: \"1\\x002\""},
            {"missing key column", "k,v\na,1\n", layout("store", "v"),
             ":1: no column \"store\" in the header"},
            {"semicolons without a separator", "k;v\na;1\n", kv,
             ":1: no column \"k\" in the header; its fields are split at commas, give --sep ';' "
             "if they are split at ';'"},
            {"duplicate header", "k,v,x,v\na,1,2,3\n", kv,
             ":1: column \"v\" is in the header twice (fields 2 and 4)"},
            {"row without the value field", "k,v\na,1\nb\n", kv,
             ":3: 1 field where the header has 2"},
            {"a decimal comma", "k,t,v\na,0,99,20\n", kvt,
             ":2: 4 fields where the header has 3 (a field that holds the separator must be "
             "quoted)"},
            {"a key with the separator unquoted", "k,t,v\na,0,1\nSaint-Denis, north,0,99.20\n",
             kvt, ":3: 4 fields where the header has 3 (a field that holds the separator must "
             "be quoted)"},
            {"a row short of a field the chosen columns do not need", "k,v,note\na,1,x\nb,2\n",
             kv, ":3: 2 fields where the header has 3"},
            {"without a header, the first row's count", "a,1\nb,2,3\n", headerless,
             ":2: 3 fields where the first row has 2 (a field that holds the separator must be "
             "quoted)"},
            {"quote left open", "k,v\n\"a,1\n", kv, ":2: a quoted field does not end"},
            {"quote left open over lines", "k,v\na,1\n\"b\n,2\nb,3\n", kv,
             ":3: a quoted field does not end"},
            {"a quote inside an unquoted field", "k,v\na,1\n5\" pipe,2\n", kv,
             ":3: a quote inside field 1, which does not start with one, or text after its "
             "closing quote (quote the whole field and double its quotes)"},
            {"text after a closing quote", "k,v\na,1\nb,\"2\"x\n", kv,
             ":3: a quote inside field 2, which does not start with one, or text after its "
             "closing quote (quote the whole field and double its quotes)"},
            {"na is no spelling of a missing value", "k,v\na,na\n", kv, ":2: not a number: \"na\""},
            {"a comment line is a row of one field", "k,v\na,1\n# a note\n", kv,
             ":3: 1 field where the header has 2"},
            {"a comment line first is the header", "# a note\nk,v\na,1\n", kv,
             ":1: no column \"k\" in the header"},
            {"no rows", "k,v\n\n", kv, ": no observations"},
            {"empty file", "", kv, ": no observations"},
            {"key and value the same column", "k,v\na,1\n", layout("v", "v"),
             ":1: the key and the value are the same column (field 2)"},
            {"numeric time going back", "k,t,v\na,1,1\nb,5,1\na,3,1\na,2,1\n", kvt,
             ":5: time \"2\" of key \"a\" is not after \"3\" on line 4"},
            {"numeric time repeated", "k,t,v\na,1,1\na,1,1\n", kvt,
             ":3: time \"1\" of key \"a\" is not after \"1\" on line 2"},
            {"text time going back", "k,t,v\na,2024-02,1\na,2024-01,1\n", kvt,
             ":3: time \"2024-01\" of key \"a\" is not after \"2024-02\" on line 2"},
            {"text among numeric times", "k,t,v\na,1,1\na,x,1\n", kvt,
             ":3: time \"x\" is not a finite number, as the first row's time is"},
            {"missing time", "k,t,v\na,1,1\na,,1\n", kvt, ":3: no time for key \"a\""},
            {"UTF-16", std::string("\xFF\xFEk\0,\0v\0", 8), kv, ": UTF-16 text; save it as UTF-8"},
        };
        for (const fault_case& c : cases)
        {
            temp_file f(c.text);
            try
            {
                read_keys(f.path, c.columns);
                // Reached only when read_keys did not throw. The failure is recorded and the loop
                // goes on, so one run shows every case that is wrong.
                ADD_FAILURE() << c.name << ": no error";
            }
            catch (const armafit_cli::input_error& e)
            {
                EXPECT_EQ(e.what(), f.path + c.message) << c.name;
            }
        }
    }

    TEST(read_long_format, long_lines_and_many_keys_across_blocks)
    {
        // Rows far beyond one read block (1 MiB), keys longer than a short string, and a
        // line longer than three blocks.
        std::string text = "key,value\r\n";
        // 200000 rows of about 42 bytes make some 8 MB, so rows and keys are cut at several block
        // ends. Each of the 1000 keys gets 200 rows.
        const int rows = 200000;
        for (int i = 0; i < rows; ++i)
            text += "series number " + std::to_string(i % 1000) + " with a long name," +
                    std::to_string(i) + "\r\n";
        // The key alone is 3145728 bytes, exactly three blocks, and the comma, value and line end
        // take the line beyond them.
        text += std::string(3 << 20, 'x') + "," + "7\r\n";
        temp_file f(text);
        const std::vector<keyed_series> got = read_keys(f.path, layout("key", "value"));
        // The 1000 repeated keys and the one very long key.
        ASSERT_EQ(got.size(), 1001u);
        for (int k = 0; k < 1000; ++k)
        {
            ASSERT_EQ(got[k].key, "series number " + std::to_string(k) + " with a long name");
            ASSERT_EQ(got[k].values.size(), static_cast<size_t>(rows / 1000));
            // Row i went to key i % 1000, so key 7 must hold 7, 1007, 2007 and so on up to 199007.
            // A row lost or swapped at a block end breaks the sequence.
            for (size_t j = 0; j < got[k].values.size(); ++j)
                ASSERT_EQ(got[k].values[j], static_cast<double>(k + 1000 * j));
        }
        // Only the size is compared, which keeps a failure from printing megabytes of text.
        EXPECT_EQ(got[1000].key.size(), size_t(3) << 20);
        EXPECT_EQ(got[1000].values, (std::vector<double>{7.0}));
    }

    TEST(read_long_format, a_line_end_across_the_first_block_end_counts_once)
    {
        // The first block ends after byte 2^20 - 1, where a CR is put: a CRLF split there
        // is still one line end, a lone CR too, as the line number of the fault after
        // them shows.
        const size_t cr_at = (size_t(1) << 20) - 1;
        // With the newline the CR is half of a line end; with the empty text it is a whole one,
        // and c follows directly.
        for (const char* after_cr : {"\n", ""})
        {
            std::string text = "key,value\n";
            int64_t lines = 1;
            // Each row adds 4 bytes and one line. The 40 bytes held back leave room for b's row;
            // without them the count of zeros below could fall under 0 and wrap, being unsigned.
            // The loop ends at 1048534 bytes, 41 before the CR.
            while (text.size() + 4 + 40 < cr_at)
                text += "a,1\n", ++lines;
            // b's value 0...02, its zeros putting the CR in place.
            text += "b,";
            // After b, the text has 1048536 bytes, so 38 zeros are added, the 2 lands on index
            // 1048574 and the CR on 1048575.
            text += std::string(cr_at - text.size() - 1, '0') + "2\r" + after_cr + "c,x\n";
            // Checks the arithmetic above: with the CR elsewhere the test would pass without
            // touching the block end.
            ASSERT_EQ(text[cr_at], '\r');
            temp_file f(text);
            try
            {
                read_keys(f.path, layout("key", "value"));
                ADD_FAILURE() << "no error";
            }
            catch (const armafit_cli::input_error& e)
            {
                // lines counts the header and the rows of a; b is on the next line and c on the
                // one after. Counting a split CRLF as two line ends would give lines + 3.
                EXPECT_EQ(e.what(), f.path + ":" + std::to_string(lines + 2) +
                                        ": not a number: \"x\"")
                    << (*after_cr ? "CRLF" : "CR");
            }
        }
    }

    TEST(read_long_format, both_readers_take_the_same_rows)
    {
        // One key, so that its series is what read_series reads from the value column: the
        // header rule, rows that start with '#', quoted fields over lines, blanks, a
        // byte-order mark.
        struct one_key_file
        {
            // values is the expectation for both readers, so they are held to the text itself and
            // not just to each other.
            std::string text, key;
            std::vector<double> values; // read off the text by hand
        };
        // In the fourth file the first line has inf in the value field, which does not count as a
        // number there, so the line is the header and only 5 remains. In the last file the first
        // line is the header because value is no number, not because it starts with #.
        const std::vector<one_key_file> files = {
            {"a,1,5\na,2,6\n\na,3,7\n", "a", {5, 6, 7}},
            {"key,t,value\na,1,5\n\n  \na,2,6\na,3,7\n", "a", {5, 6, 7}},
            {"\xEF\xBB\xBF\nk,t,v\n a ,1, 5 \n\"a\",\"2\n\",6\r\na,3,\"7\"\r\n", "a", {5, 6, 7}},
            {"k,t,inf\na,1,5\n", "a", {5}},
            {"#a,1,5\n #a,2,6\n\"#a\",3,7\n", "#a", {5, 6, 7}},
            {"# key,t,value\n#a,1,5\n#a,2,6\n", "#a", {5, 6}},
        };
        // The time column is not chosen, though the files have one in field 2; it still counts as
        // a field of each row.
        long_format_layout numbered;
        numbered.key = by_number(1);
        numbered.value = by_number(3);
        for (const one_key_file& file : files)
        {
            temp_file f(file.text);
            const std::vector<double> single = armafit_cli::read_series(f.path, by_number(3));
            const std::vector<keyed_series> got = read_keys(f.path, numbered);
            // Needed before got[0], and it shows that all spellings of the key in a file fell
            // together into one.
            ASSERT_EQ(got.size(), 1u) << file.text;
            EXPECT_EQ(got[0].key, file.key) << file.text;
            EXPECT_EQ(got[0].values, file.values) << file.text;
            EXPECT_EQ(single, file.values) << file.text;
        }
        // The single-column reader on its own: 5 in the first line is a number, so that line is
        // data and both values come back.
        temp_file headerless("a,1,5\na,2,6\n");
        EXPECT_EQ(armafit_cli::read_series(headerless.path, by_number(3)),
                  (std::vector<double>{5.0, 6.0}));
    }
}
