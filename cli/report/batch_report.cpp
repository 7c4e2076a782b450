/*
 * Turns the outcomes of a batch into CSV cells and JSON lines, one key at a time. The column set
 * is fixed beforehand by batch_columns, so that every key's row fits the same header even when its
 * own model is smaller. A row is built by position, which ties the cell functions to the order in
 * which the header functions push their names. An outcome with an error text takes a short path in
 * each format. Warnings come last: formatting a key's values can add to non_finite, so the
 * warnings cell and the end of the JSON line are produced after the rest.
 */
#include "batch_report.h"

#include "base64.h"
#include "checked_number.h"
#include "json_text.h"
#include "read/number_text.h"

#include "analysis/model_label.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace armafit_cli
{
    namespace analysis = armafit::analysis;

    namespace
    {
        // Must equal the number of fixed names that batch_header pushes first, since batch_cells
        // counts its parameter columns from here.
        const size_t first_parameter = 5; // after key, model, p, q, n
    }

    // The order here is a contract with batch_cells, which writes by index: a column added, moved
    // or dropped here needs the same change there, under the same condition on columns.exact.
    std::vector<std::string> batch_header(const batch_columns& columns)
    {
        std::vector<std::string> header = {"key", "model", "p", "q", "n"};
        for (const std::string& name : analysis::parameter_names(columns.largest))
            header.push_back(name);
        for (const std::string& name : columns.regressors)
            header.push_back(name);
        for (const char* name : {"sigma", "neg_log_likelihood", "aic", "bic"})
            header.push_back(name);
        if (columns.exact)
            for (const char* name : {"method", "loglik", "aicc", "missing"})
                header.push_back(name);
        for (const char* name : {"refits", "admissible", "ljung_box_p", "error", "warnings"})
            header.push_back(name);
        return header;
    }

    std::vector<std::string> batch_cells(const batch_columns& columns, const std::string& key,
                                         const batch_outcome& outcome, non_finite_list& non_finite)
    {
        const analysis::model_spec& largest = columns.largest;
        // Sized from the header, so the cell count always agrees with it, and a column that
        // nothing below writes stays an empty string.
        std::vector<std::string> cells(batch_header(columns).size());
        cells[0] = key;
        cells[4] = std::to_string(outcome.n);
        // Second from the end is "error"; the last cell, "warnings", is never touched in this
        // function.
        cells[cells.size() - 2] = outcome.error;
        if (!outcome.error.empty())
            return cells;
        const analysis::analysis_result& r = outcome.result;
        const analysis::fitted_model& f = r.fit;
        const analysis::model_spec& m = f.model;
        cells[1] = analysis::model_label(r);
        cells[2] = std::to_string(m.p);
        cells[3] = std::to_string(m.q);
        // Slot i of the key's model in the columns of the largest one: AR lags, MA lags,
        // then the terms, which every key has alike.
        const std::vector<std::string> names = analysis::parameter_names(m);
        const std::string prefix = key + ": ";
        for (size_t i = 0; i < names.size(); ++i)
        {
            const size_t p = static_cast<size_t>(m.p), q = static_cast<size_t>(m.q);
            size_t column = first_parameter + i;
            // With a largest model of p = 2, q = 1 and a key of p = 1, q = 1, the key's ma1 is
            // slot 1 and moves by 2 - 1 to column 5 + 1 + 1 = 7, after ar1 (5) and the empty ar2
            // (6).
            if (i >= p && i < p + q)
                column += static_cast<size_t>(largest.p) - p;
            else if (i >= p + q)
                column += static_cast<size_t>(largest.p + largest.q) - (p + q);
            cells[column] = checked_table(f.params[i], prefix + names[i], non_finite);
        }
        // The first column after the parameters; this relies on free_parameters(largest) matching
        // the number of names that parameter_names(largest) gives.
        size_t c = first_parameter + static_cast<size_t>(analysis::free_parameters(largest));
        const std::vector<std::string> header = batch_header(columns);
        for (const analysis::regression_coefficient& b : r.regression)
        {
            // The search stops before "sigma" and starts after "n", so a regressor that shares its
            // name with a fixed column cannot overwrite that column. A coefficient whose name is
            // not in the range is left out of the row.
            const auto at = std::find(header.begin() + first_parameter,
                                      header.begin() + static_cast<std::ptrdiff_t>(c + columns.regressors.size()),
                                      b.name);
            if (at != header.begin() + static_cast<std::ptrdiff_t>(c + columns.regressors.size()))
                cells[static_cast<size_t>(at - header.begin())] = checked_table(b.value, prefix + b.name, non_finite);
        }
        // From here c steps through the remaining columns in header order, one increment for each
        // cell written.
        c += columns.regressors.size();
        cells[c++] = checked_table(f.sigma, prefix + "sigma", non_finite);
        cells[c++] = checked_table(f.neg_log_likelihood, prefix + "neg_log_likelihood", non_finite);
        cells[c++] = checked_table(f.aic, prefix + "aic", non_finite);
        cells[c++] = checked_table(f.bic, prefix + "bic", non_finite);
        if (columns.exact)
        {
            cells[c++] = analysis::method_name(f.method);
            cells[c++] = checked_table(-f.neg_log_likelihood, prefix + "loglik", non_finite);
            cells[c++] = checked_table(f.aicc, prefix + "aicc", non_finite);
            cells[c++] = std::to_string(r.missing);
        }
        cells[c++] = std::to_string(f.refits);
        cells[c++] = analysis::admissible(f.roots) ? "yes" : "no";
        const analysis::ljung_box_test& lb = r.ljung_box;
        // c now stands on "ljung_box_p". Without an available test, or with fewer than one degree
        // of freedom, the cell stays empty rather than showing a number.
        if (lb.available && lb.df >= 1)
            cells[c] = checked_table(lb.p_value, prefix + "ljung_box p_value", non_finite);
        return cells;
    }

    // The object is returned open, without a closing brace, on both paths; at least one member is
    // already in it, which is why batch_json_end can begin with a comma.
    std::string batch_json_start(const std::string& key, const batch_outcome& outcome,
                                 non_finite_list& non_finite)
    {
        std::string out = "{\"key\": " + json_string(key) + ", ";
        // json_string replaces what is not UTF-8, so two keys could print alike: the bytes
        // go beside it.
        if (!is_utf8(key))
            out += "\"key_bytes\": \"" + base64(key) + "\", ";
        if (!outcome.error.empty())
            return out + "\"n\": " + std::to_string(outcome.n) + ", \"error\": " +
                   json_string(outcome.error);
        const analysis::analysis_result& r = outcome.result;
        std::string members = fit_json_members(r, "", key + ": ", non_finite);
        // The members come one per line; JSON Lines wants the object on one.
        for (char& ch : members)
            if (ch == '\n')
                ch = ' ';
        return out + members;
    }

    std::string batch_json_end(const std::vector<key_warning>& warnings)
    {
        std::string out = ", \"warnings\": [";
        for (size_t i = 0; i < warnings.size(); ++i)
            out += (i ? ", " : "") + json_string(warnings[i].text);
        return out + "]}\n";
    }

    std::vector<std::string> forecast_header(const batch_columns& columns)
    {
        std::vector<std::string> header = {"key", "h", "value"};
        for (double level : columns.levels)
        {
            header.push_back("lo" + table_number(level));
            header.push_back("hi" + table_number(level));
        }
        return header;
    }

    std::vector<std::vector<std::string>> forecast_cells(const std::string& key,
                                                         const batch_outcome& outcome,
                                                         non_finite_list& non_finite)
    {
        std::vector<std::vector<std::string>> rows;
        if (!outcome.error.empty())
            return rows;
        const analysis::analysis_result& r = outcome.result;
        for (size_t h = 0; h < r.forecast.size(); ++h)
        {
            const std::string name = key + ": forecast " + std::to_string(h + 1);
            std::vector<std::string> row{key, std::to_string(h + 1),
                                         checked_table(r.forecast[h], name, non_finite)};
            // The bands are written in the order of r.intervals, while forecast_header follows
            // columns.levels: the two must hold the same levels in the same order for lo and hi to
            // stand under their names. Each band also needs a bound for every forecast step.
            for (const analysis::interval_band& b : r.intervals)
            {
                const std::string level = table_number(b.level);
                row.push_back(checked_table(b.lower[h], name + " lo" + level, non_finite));
                row.push_back(checked_table(b.upper[h], name + " hi" + level, non_finite));
            }
            rows.push_back(row);
        }
        return rows;
    }

    std::string csv_line(const std::vector<std::string>& cells)
    {
        std::string out;
        for (size_t i = 0; i < cells.size(); ++i)
        {
            const std::string& cell = cells[i];
            if (i)
                out += ',';
            // The emptiness test must come first, as front() and back() need a character. The
            // casts are needed because std::isspace is undefined for negative char values other
            // than EOF.
            const bool blank_edge =
                !cell.empty() && (std::isspace(static_cast<unsigned char>(cell.front())) ||
                                  std::isspace(static_cast<unsigned char>(cell.back())));
            if (cell.find_first_of(",\"\r\n") == std::string::npos && !blank_edge)
            {
                out += cell;
                continue;
            }
            // Only inner quotes are changed, so commas and line ends stay as they are: a"b,c
            // becomes "a""b,c".
            out += '"';
            for (char ch : cell)
            {
                if (ch == '"')
                    out += '"';
                out += ch;
            }
            out += '"';
        }
        return out + "\n";
    }
}
