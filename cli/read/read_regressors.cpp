/*
 * Reads named columns of a table as regressors, for one series or for each key of a grouped one,
 * over the observed rows or the future ones. Each reader passes table_columns its column choices
 * and a callback that checks a row's fields through read_value and stores them. The results are
 * column after column: row t of column j sits at j * rows + t. The readers for a single series
 * throw at the first bad value, while the keyed ones record it in that key's error and go on with
 * the other keys; a row whose key is unknown throws in both keyed readers.
 */
#include "read_regressors.h"

#include "input_error.h"
#include "missing_value.h"
#include "quoted.h"
#include "read_number.h"
#include "table_columns.h"

#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace armafit_cli
{
    namespace analysis = armafit::analysis;

    namespace
    {
        // Why text cannot be a regressor's value, "" when it can; at a gap of the series
        // (gap) anything can, and what is not a finite number is kept as NaN.
        std::string read_value(std::string_view text, bool gap, double& value)
        {
            const std::string_view t = trim_blanks(text);
            const number_reading r = read_number(t);
            // Set before the checks, so the caller's slot holds NaN even when an error is
            // returned. A finite number at a gap is kept as it is.
            value = r.kind == number_kind::finite ? r.value
                                                  : std::numeric_limits<double>::quiet_NaN();
            if (r.kind == number_kind::finite || gap)
                return std::string();
            // Tested before number_fault, which would call a missing value such as "NA" not a
            // number.
            if (is_missing_value(t))
                return t.empty() ? "missing value" : "missing value " + quoted(t);
            return number_fault(r, t);
        }

        // The start of a message, such as `x.csv:7: column "a": `, to which the callers append
        // what read_value returned.
        std::string at_column(const std::string& shown, int64_t line, const std::string& name)
        {
            return shown + ":" + std::to_string(line) + ": column " + quoted(name) + ": ";
        }

        // A column that is 0 wherever y is observed, "" when there is none: its coefficient
        // would multiply nothing.
        std::string zero_column(const analysis::regressors& x, const double* y)
        {
            // Reports the first such column. Rows where y is NaN are passed over, so a column
            // whose nonzero values all fall on gaps counts as 0.
            for (int64_t j = 0; j < x.columns; ++j)
            {
                bool observed = false, nonzero = false;
                for (int64_t t = 0; t < x.rows && !nonzero; ++t)
                    if (!std::isnan(y[t]))
                    {
                        observed = true;
                        nonzero = x.values[static_cast<size_t>(j * x.rows + t)] != 0.0;
                    }
                // With no observed row at all, nothing is reported.
                if (observed && !nonzero)
                    return "column " + quoted(x.names[static_cast<size_t>(j)]) +
                           " is 0 at every observation: it has no coefficient to fit";
            }
            return std::string();
        }

        // The values have their full size from the start, so the readers can write each one by
        // index as its row arrives.
        analysis::regressors empty_regressors(const std::vector<std::string>& names, int64_t rows)
        {
            analysis::regressors x;
            x.rows = rows;
            x.columns = static_cast<int64_t>(names.size());
            x.values.assign(static_cast<size_t>(rows) * names.size(), 0.0);
            x.names = names;
            return x;
        }

        // Row-major rows (names.size() values each) as regressors, column after column.
        analysis::regressors from_rows(const std::vector<double>& rows,
                                       const std::vector<std::string>& names)
        {
            // No names means no rows, which also avoids a division by zero. The division is exact
            // when each row holds a value for each name, as the callers ensure by leaving out keys
            // with an error.
            const size_t m = names.size(), n = m ? rows.size() / m : 0;
            analysis::regressors x = empty_regressors(names, static_cast<int64_t>(n));
            // With two names, the rows {1, 10, 2, 20, 3, 30} give n = 3 and become {1, 2, 3, 10,
            // 20, 30}.
            for (size_t t = 0; t < n; ++t)
                for (size_t j = 0; j < m; ++j)
                    x.values[j * n + t] = rows[t * m + j];
            return x;
        }

        // The future rows of one key, or its first fault.
        struct future_rows
        {
            std::vector<double> values; // row-major
            // The first fault, empty while there is none. Once it is set, values may end in a
            // partial row and must not go to from_rows.
            std::string error;
        };
    }

    // Rows are matched to y by position: row t of the table belongs to y[t], so a gap in y still
    // needs its row.
    analysis::regressors read_regressors(const std::string& path, char separator,
                                         const std::vector<std::string>& names,
                                         const std::vector<double>& y)
    {
        analysis::regressors x = empty_regressors(names, static_cast<int64_t>(y.size()));
        size_t t = 0;
        std::string shown;
        // shown is assigned when table_columns returns, so messages thrown from inside the
        // callback name the file by path instead.
        shown = table_columns(path, separator, named_columns(names),
                              [&](int64_t line, const std::vector<std::string_view>& fields) {
                                  // Must come before the loop, which indexes y and x by t.
                                  if (t >= y.size())
                                      throw input_error(path + ":" + std::to_string(line) +
                                                        ": more rows of --xreg columns than observations");
                                  for (size_t j = 0; j < names.size(); ++j)
                                  {
                                      // Writes straight into the column: with 3 observations, row
                                      // 2 of column 1 goes to 1 * 3 + 2 = 5.
                                      const std::string why = read_value(
                                          fields[j], std::isnan(y[t]), x.values[j * y.size() + t]);
                                      if (!why.empty())
                                          throw input_error(at_column(path, line, names[j]) + why);
                                  }
                                  ++t;
                              });
        // Surplus rows have already thrown in the callback, so a difference here means too few.
        if (t != y.size())
            throw input_error(shown + ": " + std::to_string(t) + " rows of --xreg columns for " +
                              std::to_string(y.size()) + " observations");
        // Needs the complete columns, since a single nonzero value in the last row is enough to
        // clear one.
        const std::string zero = zero_column(x, y.data());
        if (!zero.empty())
            throw input_error(shown + ": " + zero);
        return x;
    }

    analysis::regressors read_future(const std::string& path, char separator,
                                     const std::vector<std::string>& names)
    {
        // The number of future rows is not known beforehand, so values are appended row by row and
        // from_rows rearranges them at the end.
        std::vector<double> rows;
        const std::string shown = table_columns(
            path, separator, named_columns(names),
            [&](int64_t line, const std::vector<std::string_view>& fields) {
                for (size_t j = 0; j < names.size(); ++j)
                {
                    double value = 0.0;
                    // No observation exists for a future row, so there is no gap to excuse a value
                    // that is missing or not finite.
                    const std::string why = read_value(fields[j], false, value);
                    if (!why.empty())
                        throw input_error(at_column(path, line, names[j]) + why);
                    rows.push_back(value);
                }
            });
        if (rows.empty())
            throw input_error(shown + ": no rows");
        return from_rows(rows, names);
    }

    // The table must hold as many rows of each key as the series does. Rows of different keys may
    // be interleaved, because each is placed by its key and its order within that key. A mismatch
    // throws for the whole file, but a bad value or a zero column is an error of its key alone.
    keyed_regressors read_keyed_regressors(const std::string& path, char separator,
                                           const column_choice& key,
                                           const std::vector<std::string>& names,
                                           const armafit::grouped_series& series)
    {
        const size_t keys = key_count(series);
        // The map holds views of the keys, so their text must stay in place while the rows are
        // read.
        std::unordered_map<std::string_view, size_t> place;
        keyed_regressors out;
        out.errors.resize(keys);
        // For each key, how many of its rows have been seen, which is also the index its next row
        // takes.
        std::vector<size_t> next(keys, 0);
        for (size_t k = 0; k < keys; ++k)
        {
            place.emplace(key_of(series, k), k);
            out.of_key.push_back(empty_regressors(names, static_cast<int64_t>(size_of(series, k))));
        }
        std::vector<column_choice> columns = named_columns(names);
        // The key goes in front, so it arrives as fields[0] and the value of names[j] as fields[j
        // + 1].
        columns.insert(columns.begin(), key);
        const std::string shown = table_columns(
            path, separator, columns, [&](int64_t line, const std::vector<std::string_view>& fields) {
                const auto found = place.find(fields[0]);
                // keys, one past the last index, stands for an unknown key. It is tested first
                // below, so next is never indexed with it.
                const size_t k = found == place.end() ? keys : found->second;
                if (k == keys || next[k] >= size_of(series, k))
                    throw input_error(path + ":" + std::to_string(line) +
                                      ": the rows differ from those of the series");
                // Advances even when the key already has an error, so that the count of rows
                // checked at the end stays right.
                const size_t t = next[k]++, n = size_of(series, k);
                const bool gap = std::isnan(values_of(series, k)[t]);
                // Stops at the key's first fault and skips the values of its later rows, which
                // keeps the earliest message.
                for (size_t j = 0; j < names.size() && out.errors[k].empty(); ++j)
                {
                    const std::string why = read_value(fields[j + 1], gap, out.of_key[k].values[j * n + t]);
                    if (!why.empty())
                        out.errors[k] = at_column(path, line, names[j]) + why;
                }
            });
        for (size_t k = 0; k < keys; ++k)
        {
            // Surplus rows were refused as they came, so this finds keys with too few.
            if (next[k] != size_of(series, k))
                throw input_error(shown + ": the rows differ from those of the series");
            // After a fault the rest of the key's values keep their initial 0, so looking for zero
            // columns would mislead.
            if (out.errors[k].empty())
            {
                const std::string zero = zero_column(out.of_key[k], values_of(series, k));
                if (!zero.empty())
                    out.errors[k] = shown + ": " + zero;
            }
        }
        return out;
    }

    // Keys may have different numbers of future rows. A key without rows gets an error, while a
    // key that the series lacks throws.
    keyed_regressors read_keyed_future(const std::string& path, char separator,
                                       const column_choice& key,
                                       const std::vector<std::string>& names,
                                       const armafit::grouped_series& series)
    {
        const size_t keys = key_count(series);
        std::unordered_map<std::string_view, size_t> place;
        for (size_t k = 0; k < keys; ++k)
            place.emplace(key_of(series, k), k);
        std::vector<future_rows> rows(keys);
        std::vector<column_choice> columns = named_columns(names);
        columns.insert(columns.begin(), key);
        const std::string shown = table_columns(
            path, separator, columns, [&](int64_t line, const std::vector<std::string_view>& fields) {
                const auto found = place.find(fields[0]);
                if (found == place.end())
                    throw input_error(path + ":" + std::to_string(line) + ": key " +
                                      quoted(fields[0]) + " is not in the input");
                future_rows& r = rows[found->second];
                // A key with a fault takes no more values; its later rows are still checked for a
                // known key.
                for (size_t j = 0; j < names.size() && r.error.empty(); ++j)
                {
                    double value = 0.0;
                    const std::string why = read_value(fields[j + 1], false, value);
                    if (!why.empty())
                        r.error = at_column(path, line, names[j]) + why;
                    // Also appends the NaN of a failed value, which goes unused because the error
                    // keeps this key from from_rows.
                    r.values.push_back(value);
                }
            });
        keyed_regressors out;
        out.errors.resize(keys);
        for (size_t k = 0; k < keys; ++k)
        {
            out.errors[k] = !rows[k].error.empty()  ? rows[k].error
                            : rows[k].values.empty() ? "no rows in the --future file " + quoted(shown)
                                                     : std::string();
            // A failed key still gets an entry, an empty one, so that of_key and errors share the
            // index k.
            out.of_key.push_back(out.errors[k].empty() ? from_rows(rows[k].values, names)
                                                       : analysis::regressors());
        }
        return out;
    }
}
