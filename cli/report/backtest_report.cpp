/*
 * Renders backtest results in three groups: one result as tables or JSON, one outcome per key as
 * row cells or a JSON object, and a summary over keys as CSV, JSON or a table. Headings and cells
 * are built by separate functions and meet only by position, so both sides must use the same
 * levels in the same order. For a keyed outcome the error is looked at first, and its result is
 * read only when the error is empty. Labels of non-finite values are added to the caller's list,
 * with the key in front for keyed output.
 */
#include "backtest_report.h"

#include "base64.h"
#include "batch_report.h"
#include "checked_number.h"
#include "json_text.h"
#include "read/number_text.h"

#include "analysis/model_label.h"

#include <cmath>

namespace armafit_cli
{
    using namespace armafit::analysis;

    namespace
    {
        // A mean of no terms (MAPE with every actual 0) is no value, not a fault to warn of.
        std::string mean_table(double v, const std::string& name, non_finite_list& non_finite)
        {
            // A NaN is written out but not listed; an infinity still goes through checked_table
            // and is listed.
            return std::isnan(v) ? std::string("nan") : checked_table(v, name, non_finite);
        }

        std::string mean_json(double v, const std::string& name, non_finite_list& non_finite)
        {
            // JSON has no NaN, so a missing mean becomes null, again without a warning label.
            return std::isnan(v) ? std::string("null") : checked_json(v, name, non_finite);
        }

        // One spelling of a level for both column headings and warning labels, so that a label can
        // be found in the table.
        std::string level_name(double level)
        {
            return table_number(level);
        }

        // The order is shared with point_values, and measures_json relies on mape being at index 2
        // and smape at index 3.
        const char* const point_measures[] = {"mae", "rmse", "mape", "smape", "mase", "bias"};

        // Values in the order of point_measures. Loops run to this list's size while indexing the
        // names, so a new measure must be added to both at the same place.
        std::vector<double> point_values(const accuracy_measures& m)
        {
            return {m.mae, m.rmse, m.mape, m.smape, m.mase, m.bias};
        }

        // Gives 1 + 6 + 2 columns per level, so two levels make 11. measure_cells must yield the
        // same number in the same order.
        std::vector<std::string> measure_header(const std::vector<double>& levels)
        {
            std::vector<std::string> header{"count"};
            for (const char* name : point_measures)
                header.push_back(name);
            for (double level : levels)
            {
                header.push_back("coverage" + level_name(level));
                header.push_back("winkler" + level_name(level));
            }
            return header;
        }

        // count, the point measures, then coverage and winkler per level.
        std::vector<std::string> measure_cells(const accuracy_measures& m, const std::string& name,
                                               non_finite_list& non_finite)
        {
            std::vector<std::string> cells{std::to_string(m.count)};
            const std::vector<double> values = point_values(m);
            for (size_t i = 0; i < values.size(); ++i)
                cells.push_back(mean_table(values[i], name + point_measures[i], non_finite));
            // The intervals of m must be the levels given to measure_header, in the same order, or
            // values end up under another level's heading.
            for (const interval_accuracy& a : m.intervals)
            {
                // Coverage is formatted without a check, while winkler is checked and, unlike the
                // point measures, has even a NaN listed.
                cells.push_back(table_number(a.coverage));
                cells.push_back(checked_table(a.winkler, name + "winkler" + level_name(a.level),
                                              non_finite));
            }
            return cells;
        }

        // Builds the same measures as measure_cells as one complete JSON object, and adds the
        // counts that the table leaves out.
        std::string measures_json(const accuracy_measures& m, const std::string& name,
                                  non_finite_list& non_finite)
        {
            std::string out = "{\"count\": " + std::to_string(m.count);
            const std::vector<double> values = point_values(m);
            for (size_t i = 0; i < values.size(); ++i)
            {
                out += std::string(", \"") + point_measures[i] + "\": " +
                       mean_json(values[i], name + point_measures[i], non_finite);
                // Index 2 is mape and, below, index 3 is smape. Each is followed by its own count
                // of terms, which can differ from "count" because a term may be undefined.
                if (i == 2)
                    out += ", \"mape_count\": " + std::to_string(m.mape_count);
                if (i == 3)
                    out += ", \"smape_count\": " + std::to_string(m.smape_count);
            }
            out += ", \"intervals\": [";
            for (size_t i = 0; i < m.intervals.size(); ++i)
            {
                const interval_accuracy& a = m.intervals[i];
                out += std::string(i ? ", " : "") + "{\"level\": " + json_number(a.level) +
                       ", \"covered\": " + std::to_string(a.covered) +
                       ", \"coverage\": " + json_number(a.coverage) + ", \"winkler\": " +
                       checked_json(a.winkler, name + "winkler" + level_name(a.level), non_finite) +
                       "}";
            }
            return out + "]}";
        }

        // Origins count from 1 in labels, as in the tables: k = 0 is "origin 1".
        std::string origin_name(size_t k)
        {
            return "origin " + std::to_string(k + 1);
        }

        // Forecast h of origin o after line's cells: its actual, value and bounds per level,
        // named in warnings as origin's forecast h.
        void add_forecast_cells(std::vector<std::string>& line, const backtest_origin& o, size_t h,
                                const std::string& origin, non_finite_list& non_finite)
        {
            const analysis_result& a = o.analysis;
            const std::string name = origin + " forecast " + std::to_string(h + 1);
            // The actual value is written without a check; only the forecast and its bounds can
            // add a label. o.actual must reach as far as the forecasts do.
            line.push_back(table_number(o.actual[h]));
            line.push_back(checked_table(a.forecast[h], name, non_finite));
            // Two cells per band, lower first, matching the "lo" and "hi" pairs of the headings.
            for (const interval_band& band : a.intervals)
            {
                line.push_back(checked_table(band.lower[h], name + " lo" + level_name(band.level), non_finite));
                line.push_back(checked_table(band.upper[h], name + " hi" + level_name(band.level), non_finite));
            }
        }

        // For example "3 origins, horizon 12, step 4 (n = 120)"; a single origin takes the
        // singular.
        std::string plan_text(const backtest_result& b)
        {
            const backtest_plan& p = b.plan;
            return std::to_string(p.origins) + (p.origins == 1 ? " origin" : " origins") +
                   ", horizon " + std::to_string(p.horizon) + ", step " + std::to_string(p.step) +
                   " (n = " + std::to_string(b.n) + ")";
        }

        // The levels come from the pooled measures, yet they also head the forecast table, whose
        // cells come from each origin's own bands. Both must hold the same levels in the same
        // order.
        std::vector<double> levels_of(const backtest_result& b)
        {
            std::vector<double> levels;
            for (const interval_accuracy& a : b.pooled.intervals)
                levels.push_back(a.level);
            return levels;
        }

        // Needs at least one origin, since back() of an empty vector is undefined; backtest_cells
        // calls it only after ruling out an error.
        std::string last_model(const backtest_result& b)
        {
            return model_label(b.origins.back().analysis);
        }
    }

    std::string backtest_table(const backtest_result& b, non_finite_list& non_finite)
    {
        std::string out = "backtest            " + plan_text(b) + "\n\n";
        // With a season, each origin's transforms: --auto may choose others at each.
        const bool seasonal = b.plan.period > 1;
        std::vector<std::vector<std::string>> models{{"origin", "train_n", "model"}};
        // The extra heading and the extra cell in the loop below depend on the same flag, so that
        // rows and heading keep equal length.
        if (seasonal)
            models[0].push_back("transforms");
        // The order after "h" is the one in which add_forecast_cells appends: actual, value, then
        // the bounds.
        std::vector<std::string> header{"origin", "h", "actual", "value"};
        for (double level : levels_of(b))
        {
            header.push_back("lo" + level_name(level));
            header.push_back("hi" + level_name(level));
        }
        std::vector<std::vector<std::string>> forecasts{header};
        // One pass fills two tables: three origins of four forecasts each add 3 rows to models and
        // 12 to forecasts.
        for (size_t k = 0; k < b.origins.size(); ++k)
        {
            const backtest_origin& o = b.origins[k];
            const analysis_result& a = o.analysis;
            models.push_back({std::to_string(k + 1), std::to_string(o.train_n),
                              model_name(a.fit.model, a.diff)});
            if (seasonal)
                models.back().push_back(transforms_text(a.seasonal));
            for (size_t h = 0; h < a.forecast.size(); ++h)
            {
                std::vector<std::string> line{std::to_string(k + 1), std::to_string(h + 1)};
                add_forecast_cells(line, o, h, origin_name(k), non_finite);
                forecasts.push_back(line);
            }
        }
        // measure_header has no column for the row's name, so one is put in front here, and each
        // row below gets its step number or "all" in the same place.
        std::vector<std::string> measure_head = measure_header(levels_of(b));
        measure_head.insert(measure_head.begin(), "h");
        std::vector<std::vector<std::string>> measures{measure_head};
        for (size_t h = 0; h < b.by_horizon.size(); ++h)
        {
            // The trailing blank parts the step from the measure, so the first row's labels read
            // like "h1 mae".
            std::vector<std::string> line = measure_cells(b.by_horizon[h], "h" + std::to_string(h + 1) + " ", non_finite);
            line.insert(line.begin(), std::to_string(h + 1));
            measures.push_back(line);
        }
        // The pooled measures come as a result of their own and are not averaged here from the
        // rows above.
        std::vector<std::string> pooled = measure_cells(b.pooled, "pooled ", non_finite);
        pooled.insert(pooled.begin(), "all");
        measures.push_back(pooled);
        return out + aligned_table(models) + "\nforecasts against the values held out\n" +
               aligned_table(forecasts) + "\naccuracy (e = actual - forecast)\n" +
               aligned_table(measures);
    }

    std::string backtest_json(const backtest_result& b, non_finite_list& non_finite)
    {
        // The plan's period is written as "mase_period". The transforms are written for every
        // origin here, whereas backtest_table shows them only when that period is above 1.
        std::string out = "{\n  \"n\": " + std::to_string(b.n) + ",\n  \"horizon\": " +
                          std::to_string(b.plan.horizon) + ",\n  \"step\": " +
                          std::to_string(b.plan.step) + ",\n  \"mase_period\": " +
                          std::to_string(b.plan.period) + ",\n  \"origins\": [";
        for (size_t k = 0; k < b.origins.size(); ++k)
        {
            const backtest_origin& o = b.origins[k];
            const analysis_result& a = o.analysis;
            const std::string name = origin_name(k);
            // The operands of + have no fixed order of evaluation, so the labels of scale, actual
            // and forecast may enter non_finite in any order; the text itself is not affected.
            out += std::string(k ? "," : "") + "\n    {\"train_n\": " + std::to_string(o.train_n) +
                   ", \"model\": " + json_string(model_name(a.fit.model, a.diff)) +
                   ", \"transforms\": " + json_string(transforms_text(a.seasonal)) +
                   ", \"scale\": " + checked_json(o.scale, name + " scale", non_finite) +
                   ", \"actual\": " + checked_json_array(o.actual, name + " actual", non_finite) +
                   ", \"forecast\": " + checked_json_array(a.forecast, name + " forecast", non_finite) +
                   ", \"intervals\": [";
            for (size_t l = 0; l < a.intervals.size(); ++l)
            {
                const interval_band& band = a.intervals[l];
                // The leading blank belongs to the label, which reads "origin 1 lower" and then
                // the level.
                const std::string level = " " + level_name(band.level);
                out += std::string(l ? ", " : "") + "{\"level\": " + json_number(band.level) +
                       ", \"lower\": " + checked_json_array(band.lower, name + " lower" + level, non_finite) +
                       ", \"upper\": " + checked_json_array(band.upper, name + " upper" + level, non_finite) + "}";
            }
            out += "]}";
        }
        out += "\n  ],\n  \"by_horizon\": [";
        for (size_t h = 0; h < b.by_horizon.size(); ++h)
            out += std::string(h ? "," : "") + "\n    " +
                   measures_json(b.by_horizon[h], "h" + std::to_string(h + 1) + " ", non_finite);
        // The pooled object is written last and carries the label prefix "pooled ", the same as in
        // backtest_table.
        return out + "\n  ],\n  \"pooled\": " + measures_json(b.pooled, "pooled ", non_finite) + "\n}\n";
    }

    std::vector<analysis_warning> backtest_warnings(const backtest_result& b)
    {
        std::vector<analysis_warning> out;
        // For each origin the warnings of its analysis come first, then the origin's own. The
        // inner list holds pointers, so neither vector is copied, while each warning is taken by
        // value so that its text can be changed without touching b.
        for (size_t k = 0; k < b.origins.size(); ++k)
            for (const std::vector<analysis_warning>* of :
                 {&b.origins[k].analysis.warnings, &b.origins[k].warnings})
                for (analysis_warning w : *of)
                {
                    // A text then starts like "origin 2 (96 observations): ", since the same
                    // warning may turn up at several origins.
                    w.text = origin_name(k) + " (" + std::to_string(b.origins[k].train_n) +
                             " observations): " + w.text;
                    out.push_back(w);
                }
        return out;
    }

    // Five fixed columns, the measures, then error and warnings. backtest_cells counts on this
    // shape: the measures start at index 5 and error is second to last. Two levels give 5 + 11 + 2
    // = 18 columns, with error at 16 and warnings at 17.
    std::vector<std::string> backtest_header(const std::vector<double>& levels)
    {
        std::vector<std::string> header{"key", "n", "model", "origins", "horizon"};
        for (const std::string& name : measure_header(levels))
            header.push_back(name);
        header.push_back("error");
        header.push_back("warnings");
        return header;
    }

    std::vector<std::string> backtest_cells(const std::vector<double>& levels, const std::string& key,
                                            const backtest_outcome& out, non_finite_list& non_finite)
    {
        // Every cell starts empty and the row is as long as the heading, so a failed key still
        // gives a full row.
        std::vector<std::string> cells(backtest_header(levels).size());
        cells[0] = key;
        cells[1] = std::to_string(out.n);
        // A failed key fills only key, n and error. Returning here also keeps last_model from
        // reading a result that may have no origins.
        if (!out.error.empty())
        {
            cells[cells.size() - 2] = out.error;
            return cells;
        }
        const backtest_result& b = out.result;
        // Each origin has its own fit; the row names the model of the last one.
        cells[2] = last_model(b);
        cells[3] = std::to_string(b.plan.origins);
        cells[4] = std::to_string(b.plan.horizon);
        const std::vector<std::string> measures = measure_cells(b.pooled, key + ": ", non_finite);
        // The pooled measures must hold as many intervals as levels, for the row to end right
        // before the error column. The warnings cell is left empty in both cases.
        for (size_t i = 0; i < measures.size(); ++i)
            cells[5 + i] = measures[i];
        return cells;
    }

    // Returns an object that is still open: there is no closing brace and no comma at the end, on
    // failure as on success. The caller must close it, and may first add members that start with a
    // comma.
    std::string backtest_json_start(const std::string& key, const backtest_outcome& outcome,
                                    non_finite_list& non_finite)
    {
        std::string out = "{\"key\": " + json_string(key) + ", ";
        // JSON text cannot carry bytes that are not valid UTF-8, so such a key is also given in
        // base64, whose characters need no escaping. The member is absent for other keys.
        if (!is_utf8(key))
            out += "\"key_bytes\": \"" + base64(key) + "\", ";
        out += "\"n\": " + std::to_string(outcome.n) + ", ";
        // Must come before the result is read, as origins.back() below needs at least one origin.
        if (!outcome.error.empty())
            return out + "\"error\": " + json_string(outcome.error);
        const backtest_result& b = outcome.result;
        // As the origins of a single backtest hold them: the model, then its transforms.
        const analysis_result& last = b.origins.back().analysis;
        out += "\"model\": " + json_string(model_name(last.fit.model, last.diff)) +
               ", \"transforms\": " + json_string(transforms_text(last.seasonal)) + ", \"origins\": " +
               std::to_string(b.plan.origins) + ", \"horizon\": " + std::to_string(b.plan.horizon) +
               ", \"step\": " + std::to_string(b.plan.step) + ", \"pooled\": " +
               measures_json(b.pooled, key + ": pooled ", non_finite) + ", \"by_horizon\": [";
        for (size_t h = 0; h < b.by_horizon.size(); ++h)
            out += std::string(h ? ", " : "") +
                   measures_json(b.by_horizon[h], key + ": h" + std::to_string(h + 1) + " ", non_finite);
        // The bracket ends "by_horizon" only, not the object.
        return out + "]";
    }

    // The origin is identified by its train_n and not by its number. The columns must follow the
    // order in which backtest_forecast_cells builds a row.
    std::vector<std::string> backtest_forecast_header(const std::vector<double>& levels)
    {
        std::vector<std::string> header{"key", "train_n", "h", "actual", "value"};
        for (double level : levels)
        {
            header.push_back("lo" + level_name(level));
            header.push_back("hi" + level_name(level));
        }
        return header;
    }

    std::vector<std::vector<std::string>> backtest_forecast_cells(const std::string& key,
                                                                  const backtest_outcome& out,
                                                                  non_finite_list& non_finite)
    {
        std::vector<std::vector<std::string>> rows;
        // A failed key has no forecasts to show, so it adds no rows; its error appears in the row
        // from backtest_cells.
        if (!out.error.empty())
            return rows;
        for (size_t k = 0; k < out.result.origins.size(); ++k)
        {
            const backtest_origin& o = out.result.origins[k];
            const analysis_result& a = o.analysis;
            for (size_t h = 0; h < a.forecast.size(); ++h)
            {
                // The first three cells are set here and add_forecast_cells appends the rest, so
                // the row must hold exactly these when it is called.
                std::vector<std::string> line{key, std::to_string(o.train_n), std::to_string(h + 1)};
                // The label names the origin by number, as in "K: origin 2 forecast 1" for key K,
                // although the row itself shows train_n.
                add_forecast_cells(line, o, h, key + ": " + origin_name(k), non_finite);
                rows.push_back(line);
            }
        }
        return rows;
    }

    namespace
    {
        // One line of the summary in a form that the CSV, JSON and table writers share, so that
        // the three agree on measures and order.
        struct summary_row
        {
            std::string measure;
            measure_summary values;
            // Tells whether pooled means anything. A pooled coverage of 0 is a real value, so the
            // 0.0 put in for the other measures could not mark its absence.
            bool has_pooled;
            double pooled;
        };

        // The six point measures come first, then coverage and winkler for each level, so two
        // levels give 10 rows. Only coverage carries a pooled value.
        std::vector<summary_row> summary_rows(const accuracy_summary& s)
        {
            std::vector<summary_row> rows{{"mae", s.mae, false, 0.0},     {"rmse", s.rmse, false, 0.0},
                                          {"mape", s.mape, false, 0.0},   {"smape", s.smape, false, 0.0},
                                          {"mase", s.mase, false, 0.0},   {"bias", s.bias, false, 0.0}};
            for (const interval_summary& i : s.intervals)
            {
                rows.push_back({"coverage" + level_name(i.level), i.coverage, true, i.pooled_coverage});
                rows.push_back({"winkler" + level_name(i.level), i.winkler, false, 0.0});
            }
            return rows;
        }
    }

    std::string summary_csv(const accuracy_summary& s)
    {
        std::string out = csv_line({"measure", "keys", "mean", "median", "pooled"});
        // A measure without a pooled value gets an empty last cell, which keeps five fields on
        // each line. The summary functions take no non_finite list, so nothing is reported from
        // here.
        for (const summary_row& r : summary_rows(s))
            out += csv_line({r.measure, std::to_string(r.values.series), table_number(r.values.mean),
                             table_number(r.values.median), r.has_pooled ? table_number(r.pooled) : ""});
        return out;
    }

    // Writes one object with a single "summary" member. Its "keys" is the count for the whole
    // summary, while each measure has a "keys" of its own, taken from that measure's values.
    std::string summary_json(const accuracy_summary& s, int64_t failed)
    {
        std::string out = "{\"summary\": {\"keys\": " + std::to_string(s.series) + ", \"failed\": " +
                          std::to_string(failed) + ", \"count\": " + std::to_string(s.count);
        for (const summary_row& r : summary_rows(s))
        {
            // The measure's name goes in without escaping, as it is made only of a fixed word and
            // a formatted level.
            out += ", \"" + r.measure + "\": {\"keys\": " + std::to_string(r.values.series) +
                   ", \"mean\": " + json_number(r.values.mean) + ", \"median\": " +
                   json_number(r.values.median);
            // The member is left out when there is no pooled value, where the CSV and the table
            // show an empty cell.
            if (r.has_pooled)
                out += ", \"pooled\": " + json_number(r.pooled);
            out += "}";
        }
        // Closes the summary and the object around it, and ends the line.
        return out + "}}\n";
    }

    std::string summary_table(const accuracy_summary& s, int64_t failed)
    {
        std::vector<std::vector<std::string>> cells{{"measure", "keys", "mean", "median", "pooled"}};
        for (const summary_row& r : summary_rows(s))
            cells.push_back({r.measure, std::to_string(r.values.series), table_number(r.values.mean),
                             table_number(r.values.median), r.has_pooled ? table_number(r.pooled) : ""});
        // The heading reads, for example, "accuracy over 5 keys (2 failed, left out), 60
        // forecasts". The part in brackets appears only when failed is above 0.
        return "accuracy over " + std::to_string(s.series) + (s.series == 1 ? " key" : " keys") +
               (failed > 0 ? " (" + std::to_string(failed) + " failed, left out)" : std::string()) +
               ", " + std::to_string(s.count) + " forecasts\n" + aligned_table(cells);
    }
}
