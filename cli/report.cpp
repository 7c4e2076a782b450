/*
 * Formats a single fit, or a ranking of candidate fits, as aligned text or as JSON. Measured
 * values pass through checked_table or checked_json, which add the label of a non-finite one to
 * the caller's list; that list is only appended to here, so one list can serve several calls.
 * fit_members builds the members shared by both JSON forms, and selection_table ends with the
 * table that fit_table makes for the first candidate. The ranking is printed in the order given,
 * and nothing is sorted here.
 */
#include "report.h"

#include "number_text.h"

#include <algorithm>
#include <cmath>

namespace armafit_cli
{
    namespace
    {
        // Notes name when v is infinite or NaN and still returns its text, so a bad value never
        // removes a cell or shifts a column.
        std::string checked_table(double v, const std::string& name, non_finite_list& non_finite)
        {
            if (!std::isfinite(v))
                non_finite.push_back(name);
            return table_number(v);
        }

        // The same check for JSON output; the label goes to the list and not into the returned
        // text.
        std::string checked_json(double v, const std::string& name, non_finite_list& non_finite)
        {
            if (!std::isfinite(v))
                non_finite.push_back(name);
            return json_number(v);
        }

        // Text at least as wide as width comes back whole and is never cut; the test also keeps
        // width - text.size() from wrapping around.
        std::string padded(const std::string& text, size_t width)
        {
            return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
        }

        // "neg_log_likelihood" has 18 characters, so a column of 20 leaves two blanks before its
        // value. A name of 20 or more would run into the value.
        std::string row(const std::string& name, const std::string& value)
        {
            return padded(name, 20) + value + "\n";
        }

        std::string json_bool(bool b)
        {
            return b ? "true" : "false";
        }

        // The members of one fit object, each line indented by indent; prefix names the
        // values in warnings.
        std::string fit_members(const fit_result& f, int64_t n, const std::vector<double>& forecasts,
                                const std::string& indent, const std::string& prefix,
                                non_finite_list& non_finite)
        {
            const model_spec& m = f.model;
            std::string out;
            out += indent + "\"model\": \"" + model_name(m) + "\",\n";
            out += indent + "\"ar\": " + std::to_string(m.p) + ",\n";
            out += indent + "\"ma\": " + std::to_string(m.q) + ",\n";
            out += indent + "\"mean\": " + json_bool(m.mean) + ",\n";
            out += indent + "\"drift\": " + json_bool(m.drift) + ",\n";
            out += indent + "\"quadratic\": " + json_bool(m.quadratic) + ",\n";
            out += indent + "\"n\": " + std::to_string(n) + ",\n";
            // names and f.params run in parallel: f.params must hold a value for each name, in the
            // same order.
            const std::vector<std::string> names = parameter_names(m);
            out += indent + "\"parameters\": {";
            // The separator goes before each element but the first, so an empty list gives {} and
            // no comma is left over.
            for (size_t i = 0; i < names.size(); ++i)
                out += std::string(i ? ", " : "") + "\"" + names[i] +
                       "\": " + checked_json(f.params[i], prefix + names[i], non_finite);
            out += "},\n";
            out += indent + "\"sigma\": " + checked_json(f.sigma, prefix + "sigma", non_finite) + ",\n";
            out += indent + "\"neg_log_likelihood\": " +
                   checked_json(f.value, prefix + "neg_log_likelihood", non_finite) + ",\n";
            out += indent + "\"aic\": " + checked_json(aic(f), prefix + "aic", non_finite) + ",\n";
            out += indent + "\"bic\": " + checked_json(bic(f, n), prefix + "bic", non_finite) + ",\n";
            // No comma or newline follows the last member, so that a caller can either close the
            // object, as fit_json does, or add more members, as selection_json does.
            out += indent + "\"refits\": " + std::to_string(f.refits);
            if (!forecasts.empty())
            {
                out += ",\n" + indent + "\"forecast\": [";
                // Labels count from 1: forecasts[0] is reported as "forecast 1".
                for (size_t h = 0; h < forecasts.size(); ++h)
                    out += std::string(h ? ", " : "") +
                           checked_json(forecasts[h], prefix + "forecast " + std::to_string(h + 1),
                                        non_finite);
                out += "]";
            }
            return out;
        }

        std::string forecast_table(const std::vector<double>& forecasts, non_finite_list& non_finite)
        {
            if (forecasts.empty())
                return std::string();
            std::string out = "\nforecast\n";
            // The digits of the largest step plus two blanks: 12 forecasts give a width of 4,
            // which also holds for the heading "h".
            const size_t width = std::to_string(forecasts.size()).size() + 2;
            out += padded("h", width) + "value\n";
            for (size_t h = 0; h < forecasts.size(); ++h)
                out += padded(std::to_string(h + 1), width) +
                       checked_table(forecasts[h], "forecast " + std::to_string(h + 1), non_finite) +
                       "\n";
            return out;
        }
    }

    std::string fit_table(const fit_result& f, int64_t n, const std::vector<double>& forecasts,
                          non_finite_list& non_finite)
    {
        std::string out;
        out += row("model", model_name(f.model));
        out += row("n", std::to_string(n));
        const std::vector<std::string> names = parameter_names(f.model);
        // Relies on f.params matching parameter_names in number and order, as in fit_members.
        for (size_t i = 0; i < names.size(); ++i)
            out += row(names[i], checked_table(f.params[i], names[i], non_finite));
        out += row("sigma", checked_table(f.sigma, "sigma", non_finite));
        out += row("neg_log_likelihood", checked_table(f.value, "neg_log_likelihood", non_finite));
        out += row("aic", checked_table(aic(f), "aic", non_finite));
        out += row("bic", checked_table(bic(f, n), "bic", non_finite));
        out += row("refits", std::to_string(f.refits));
        out += forecast_table(forecasts, non_finite);
        return out;
    }

    std::string fit_json(const fit_result& f, int64_t n, const std::vector<double>& forecasts,
                         non_finite_list& non_finite)
    {
        // The newline before the brace is needed because fit_members ends without one. The empty
        // prefix leaves the labels as plain names such as "aic".
        return "{\n" + fit_members(f, n, forecasts, "  ", "", non_finite) + "\n}\n";
    }

    std::string selection_table(const std::vector<candidate>& ranked, int32_t P, int32_t Q,
                                bool by_aic, int64_t n, const std::vector<double>& forecasts,
                                non_finite_list& non_finite)
    {
        // Works on a copy of the first candidate's model. With both orders at 0 its name is
        // "ARMA(0,0)" followed by the other terms, and cutting those 9 characters leaves the terms
        // for the heading. This holds only while model_name starts with exactly that text.
        model_spec terms = ranked.front().fit.model;
        terms.p = terms.q = 0;
        std::string terms_text = model_name(terms);
        terms_text = terms_text.substr(std::string("ARMA(0,0)").size());
        std::string out = "order selection: ARMA(p,q)" + terms_text + ", p <= " +
                          std::to_string(P) + ", q <= " + std::to_string(Q) + ", ranked by " +
                          (by_aic ? "aic'" : "bic'") + "\n";
        // With P = 3 and n = 100 the range reads 3 .. 99. The residual count is read from the
        // first candidate and not worked out from the range.
        out += "common sample: observations " + std::to_string(P) + " .. " +
               std::to_string(n - 1) + " (" + std::to_string(ranked.front().observations) +
               " one-step residuals)\n\n";

        // All rows are built as text first, because a column's width depends on its longest cell,
        // heading included.
        std::vector<std::vector<std::string>> cells;
        // The empty ninth heading stands over the "<- best" mark. A row must not have more cells
        // than this one, as width gets its size from it.
        cells.push_back({"rank", "model", "k", "neg_log_likelihood", "sigma'", "aic'", "bic'",
                         "refits", ""});
        for (size_t i = 0; i < ranked.size(); ++i)
        {
            const candidate& c = ranked[i];
            // Only the orders are named, since the terms stand in the heading. The same name
            // labels the row's values in non_finite.
            const std::string name =
                "ARMA(" + std::to_string(c.fit.model.p) + "," + std::to_string(c.fit.model.q) + ")";
            cells.push_back({std::to_string(i + 1), name,
                             std::to_string(free_parameters(c.fit.model)),
                             checked_table(c.fit.value, name + " neg_log_likelihood", non_finite),
                             checked_table(c.sigma, name + " sigma'", non_finite),
                             checked_table(c.aic, name + " aic'", non_finite),
                             checked_table(c.bic, name + " bic'", non_finite),
                             std::to_string(c.fit.refits), i == 0 ? "<- best" : ""});
        }
        std::vector<size_t> width(cells.front().size(), 0);
        for (const auto& line : cells)
            for (size_t j = 0; j < line.size(); ++j)
                width[j] = std::max(width[j], line[j].size());
        for (const auto& line : cells)
        {
            std::string text;
            // The last cell is not padded. In rows without the mark it is empty, so the padding of
            // the refits column would end the line; the loop below strips it.
            for (size_t j = 0; j < line.size(); ++j)
                text += j + 1 < line.size() ? padded(line[j], width[j] + 2) : line[j];
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            out += text + "\n";
        }
        out += "\nbest\n";
        // The fit is checked again here under plain names, so a non-finite likelihood of the best
        // model is listed twice, once with its ARMA name and once without.
        out += fit_table(ranked.front().fit, n, forecasts, non_finite);
        return out;
    }

    std::string selection_json(const std::vector<candidate>& ranked, int64_t n,
                               const std::vector<double>& forecasts, non_finite_list& non_finite)
    {
        // An empty ranking is allowed here, unlike in selection_table, and gives an empty array.
        std::string out = "[\n";
        for (size_t i = 0; i < ranked.size(); ++i)
        {
            const candidate& c = ranked[i];
            // Keeps the candidates' labels apart in the shared list, as in "ARMA(1,0) sigma".
            const std::string prefix =
                "ARMA(" + std::to_string(c.fit.model.p) + "," + std::to_string(c.fit.model.q) + ") ";
            out += "  {\n";
            out += "    \"rank\": " + std::to_string(i + 1) + ",\n";
            out += "    \"best\": " + json_bool(i == 0) + ",\n";
            // Only the first candidate gets the forecasts; the empty vector makes fit_members
            // leave the "forecast" member out for the others.
            out += fit_members(c.fit, n, i == 0 ? forecasts : std::vector<double>(), "    ",
                               prefix, non_finite);
            // Starts with the comma that fit_members left off. The labels end in a prime to tell
            // these measures from the fit's own, so "ARMA(1,0) aic'" is not "ARMA(1,0) aic"; the
            // JSON keys need none, being nested in "common_sample".
            out += ",\n    \"common_sample\": {\"observations\": " + std::to_string(c.observations) +
                   ", \"sum_of_squares\": " +
                   checked_json(c.sum_of_squares, prefix + "sum_of_squares'", non_finite) +
                   ", \"sigma\": " + checked_json(c.sigma, prefix + "sigma'", non_finite) +
                   ", \"log_likelihood\": " +
                   checked_json(c.log_likelihood, prefix + "log_likelihood'", non_finite) +
                   ", \"aic\": " + checked_json(c.aic, prefix + "aic'", non_finite) +
                   ", \"bic\": " + checked_json(c.bic, prefix + "bic'", non_finite) + "}\n";
            // JSON allows no comma after the last element, so the last object closes without one.
            out += i + 1 < ranked.size() ? "  },\n" : "  }\n";
        }
        out += "]\n";
        return out;
    }
}
