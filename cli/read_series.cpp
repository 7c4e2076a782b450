#include "read_series.h"

#include "input_error.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace armafit_cli
{
    namespace
    {
        std::string trim(const std::string& text)
        {
            const char* blanks = " \t\r\f\v";
            const size_t first = text.find_first_not_of(blanks);
            if (first == std::string::npos)
                return std::string();
            const size_t last = text.find_last_not_of(blanks);
            return text.substr(first, last - first + 1);
        }

        // The whole file at once, so a read error is told before any line is used.
        std::string read_all(const std::string& path, const std::string& shown)
        {
            std::FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
            if (!f)
                throw input_error(shown + ": cannot open: " + std::strerror(errno));
            std::string text;
            char buffer[65536];
            size_t got;
            while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                text.append(buffer, got);
            const bool failed = std::ferror(f) != 0;
            const int error = errno;
            if (f != stdin)
                std::fclose(f);
            if (failed)
                throw input_error(shown + ": cannot read: " + std::strerror(error));
            return text;
        }

        // Splits one CSV/TSV line; a field in double quotes may hold the separator, and
        // "" inside it stands for one quote.
        std::vector<std::string> split_fields(const std::string& line, char separator)
        {
            std::vector<std::string> fields;
            std::string field;
            bool in_quotes = false;
            for (size_t i = 0; i < line.size(); ++i)
            {
                const char ch = line[i];
                if (in_quotes)
                {
                    if (ch == '"' && i + 1 < line.size() && line[i + 1] == '"')
                    {
                        field += '"';
                        ++i;
                    }
                    else if (ch == '"')
                        in_quotes = false;
                    else
                        field += ch;
                }
                else if (ch == '"')
                    in_quotes = true;
                else if (ch == separator)
                {
                    fields.push_back(trim(field));
                    field.clear();
                }
                else
                    field += ch;
            }
            fields.push_back(trim(field));
            return fields;
        }

        // Reads as a number, finite or not (inf, nan, 1e999).
        bool numeric(const std::string& field)
        {
            char* end = nullptr;
            std::strtod(field.c_str(), &end);
            return !field.empty() && end == field.c_str() + field.size();
        }

        void append_value(std::vector<double>& y, const std::string& text,
                          const std::string& where)
        {
            double value;
            if (parse_finite(text, value))
            {
                y.push_back(value);
                return;
            }
            const std::string field = trim(text);
            throw input_error(where +
                              (numeric(field) ? ": not a finite number: " : ": not a number: ") +
                              quoted(field));
        }
    }

    bool parse_finite(const std::string& text, double& value)
    {
        const std::string field = trim(text);
        if (field.empty())
            return false;
        char* end = nullptr;
        const double parsed = std::strtod(field.c_str(), &end);
        if (end != field.c_str() + field.size() || !std::isfinite(parsed))
            return false;
        value = parsed;
        return true;
    }

    std::vector<double> read_series(const std::string& path, const column_choice& column)
    {
        const std::string shown = path == "-" ? "<stdin>" : path;
        const std::string text = read_all(path, shown);
        std::vector<double> y;
        char separator = 0;
        bool first_line = true;
        size_t index = column.number - 1;
        size_t line_number = 0;
        size_t start = 0;
        while (start < text.size())
        {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, end - start);
            start = end + 1;
            ++line_number;
            const std::string content = trim(line);
            if (content.empty() || content[0] == '#')
                continue;
            const std::string where = shown + ":" + std::to_string(line_number);
            if (!column.given)
            {
                append_value(y, content, where);
                continue;
            }
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (first_line)
                separator = line.find('\t') != std::string::npos ? '\t' : ',';
            const std::vector<std::string> fields = split_fields(line, separator);
            if (first_line && !column.name.empty())
            {
                first_line = false;
                index = fields.size();
                for (size_t i = 0; i < fields.size() && index == fields.size(); ++i)
                    if (fields[i] == column.name)
                        index = i;
                if (index == fields.size())
                    throw input_error(where + ": no column " + quoted(column.name) +
                                      " in the header");
                continue;
            }
            if (index >= fields.size())
                throw input_error(where + ": no column " + std::to_string(index + 1) +
                                  " (the line has " + std::to_string(fields.size()) +
                                  (fields.size() == 1 ? " field)" : " fields)"));
            if (first_line && !numeric(fields[index]))
            {
                first_line = false; // a header
                continue;
            }
            first_line = false;
            append_value(y, fields[index], where);
        }
        if (y.empty())
            throw input_error(shown + ": no observations");
        return y;
    }
}
