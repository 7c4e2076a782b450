#ifndef ARMAFIT_BENCH_CASE_FILE_H
#define ARMAFIT_BENCH_CASE_FILE_H

// The case files the R side of a bench writes for its C++ side: "case NAME" starts a case,
// each other line is a keyword and its fields, '#' lines and blank ones are skipped, and a
// value NA or NaN is a gap.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace bench
{
    inline double number_or_gap(const std::string& field)
    {
        if (field == "NA" || field == "NaN" || field == "nan")
            return std::numeric_limits<double>::quiet_NaN();
        return std::strtod(field.c_str(), nullptr);
    }

    // n values that may run over many lines, appended to out.
    //   ensures: false when the file ends first
    inline bool read_values(std::ifstream& in, long long n, std::vector<double>& out)
    {
        std::string field;
        for (long long i = 0; i < n; ++i)
        {
            if (!(in >> field))
                return false;
            out.push_back(number_or_gap(field));
        }
        return true;
    }

    // Every case of the file at path, in its order, each keyword line given to
    // read_keyword(key, fields, in, the case), which says whether it could read it (with a
    // message on stderr where not); Case has a string name.
    //   ensures: false, with a message on stderr, at the first line that cannot be read
    template <class Case, class Reader>
    bool read_case_file(const char* path, std::vector<Case>& cases, const Reader& read_keyword)
    {
        std::ifstream in(path);
        if (!in)
        {
            std::fprintf(stderr, "cannot open %s\n", path);
            return false;
        }
        std::string line;
        while (std::getline(in, line))
        {
            std::istringstream fields(line);
            std::string key;
            if (!(fields >> key) || key[0] == '#')
                continue;
            if (key == "case")
            {
                cases.emplace_back();
                fields >> cases.back().name;
            }
            else if (cases.empty())
            {
                std::fprintf(stderr, "%s before the first case\n", key.c_str());
                return false;
            }
            else if (!read_keyword(key, fields, in, cases.back()))
                return false;
        }
        return true;
    }
}

#endif
