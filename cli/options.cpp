#include "options.h"

#include "read/input_error.h"
#include "read/quoted.h"
#include "read/read_number.h"

#include "analysis/differencing.h"
#include "analysis/seasonal/seasonal_differencing.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <set>

namespace armafit_cli
{
    namespace
    {
        bool all_digits(const std::string& text)
        {
            if (text.empty())
                return false;
            for (char ch : text)
                if (ch < '0' || ch > '9')
                    return false;
            return true;
        }

        // A whole number in [0, limit]; the option name goes into the message.
        int64_t parse_count(const std::string& option, const std::string& text, int64_t limit,
                            const char* what)
        {
            std::string digits = text;
            if (!digits.empty() && digits[0] == '+')
                digits.erase(0, 1);
            else if (!digits.empty() && digits[0] == '-' && all_digits(digits.substr(1)))
            {
                // -0 is zero, not a negative number.
                if (digits.find_first_not_of("0", 1) != std::string::npos)
                    throw input_error(option + ": negative " + what + ": " + quoted(text));
                digits.erase(0, 1);
            }
            if (!all_digits(digits))
                throw input_error(option + ": not a whole number: " + quoted(text));
            errno = 0;
            const unsigned long long value = std::strtoull(digits.c_str(), nullptr, 10);
            if (errno == ERANGE || value > static_cast<unsigned long long>(limit))
                throw input_error(option + ": " + what + " " + quoted(text) +
                                  " is above the limit of " + std::to_string(limit));
            return static_cast<int64_t>(value);
        }

        // One character, or \t or "tab" for a tab, which is awkward to type.
        char parse_separator(const std::string& option, const std::string& text)
        {
            if (text == "\\t" || text == "tab")
                return '\t';
            if (text.size() != 1)
                throw input_error(option + ": expected one character, not " + quoted(text));
            if (text[0] == '"' || text[0] == '\n' || text[0] == '\r')
                throw input_error(option + ": " + quoted(text) + " cannot separate fields");
            return text[0];
        }

        std::vector<std::string> split_commas(const std::string& text)
        {
            std::vector<std::string> parts;
            size_t start = 0;
            while (true)
            {
                const size_t comma = text.find(',', start);
                parts.push_back(text.substr(start, comma - start));
                if (comma == std::string::npos)
                    return parts;
                start = comma + 1;
            }
        }

        // A column by header name or by number (from 1).
        column_choice parse_column(const std::string& option, const std::string& text)
        {
            if (text.empty())
                throw input_error(option + ": empty column name");
            column_choice c;
            c.given = true;
            if (all_digits(text))
            {
                c.number = static_cast<size_t>(parse_count(option, text, 1000000, "column"));
                if (c.number == 0)
                    throw input_error(option + ": columns are numbered from 1, not " + quoted(text));
            }
            else
                c.name = text;
            return c;
        }

        // A backtest's options agree with each other and with the rest.
        void check_backtest_options(const options& o, bool holdout, bool backtest, bool rolling)
        {
            if (holdout && backtest)
                throw input_error("--holdout H is --backtest H --origins 1: give one of them");
            if (rolling && !backtest)
                throw input_error("--origins and --step set the origins of --backtest, which is not given");
            if (!o.accuracy_file.empty() && (o.backtest == 0 || !o.by.given))
                throw input_error("--accuracy-file writes the summary over keys of --holdout or "
                                  "--backtest with --by");
            if (o.backtest == 0)
                return;
            const std::string option = holdout ? "--holdout" : "--backtest";
            const std::string other = o.horizon > 0 ? "--forecast"
                                    : !o.residuals_file.empty() ? "--residuals"
                                                                : "";
            if (!other.empty())
                throw input_error(option + " forecasts the values it holds out: drop " + other);
        }

        std::string list(const std::vector<std::string>& names)
        {
            std::string text;
            for (size_t i = 0; i < names.size(); ++i)
                text += (i ? ", " : "") + names[i];
            return text;
        }
    }

    // --period, --seasonal-diff, --deseason or --log into o; false for any other name.
    template <typename value_reader>
    bool parse_seasonal_option(const std::string& name, value_reader& take_value, options& o)
    {
        if (name == "--period")
        {
            o.period = static_cast<int32_t>(parse_count(name, take_value(), max_period, "period"));
            if (o.period == 1)
                throw input_error(name + ": a cycle has at least 2 observations, not 1");
        }
        else if (name == "--seasonal-diff")
        {
            o.seasonal_diff = static_cast<int32_t>(parse_count(
                name, take_value(), armafit::analysis::max_seasonal_diff, "seasonal difference order"));
            o.season_given = true;
        }
        else if (name == "--deseason")
        {
            const std::string text = take_value();
            if (text != "stl")
                throw input_error(name + ": expected stl, not " + quoted(text));
            o.deseason = armafit::analysis::deseason_method::stl;
            o.season_given = true;
        }
        else if (name == "--log")
        {
            o.log = true;
            o.season_given = true;
        }
        else
            return false;
        return true;
    }

    options parse_options(int argc, char** argv)
    {
        options o;
        bool ar_given = false, ma_given = false, criterion_given = false, levels_given = false;
        bool method_given = false;
        bool format_given = false, diff_given = false, max_diff_given = false;
        bool max_order_given = false;
        bool search_given = false;
        bool holdout_given = false, backtest_given = false, origins_given = false, step_given = false;
        std::vector<std::string> files;
        std::set<std::string> given; // the options seen, -h as --help
        bool options_ended = false;
        for (int i = 1; i < argc; ++i)
        {
            const std::string arg = argv[i];
            if (options_ended || arg == "-" || arg.size() < 2 || arg[0] != '-')
            {
                files.push_back(arg);
                continue;
            }
            if (arg == "--")
            {
                options_ended = true;
                continue;
            }
            std::string name = arg, value;
            bool has_value = false;
            const size_t equals = arg.find('=');
            if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos)
            {
                name = arg.substr(0, equals);
                value = arg.substr(equals + 1);
                has_value = true;
            }
            auto flag = [&]() {
                if (has_value)
                    throw input_error(name + " takes no value");
            };
            auto take_value = [&]() -> std::string {
                if (has_value)
                    return value;
                if (i + 1 >= argc)
                    throw input_error(name + " needs a value (see --help)");
                return argv[++i];
            };
            if (name == "--help" || name == "-h")
                flag(), o.help = true;
            else if (name == "--version")
                flag(), o.version = true;
            else if (name == "--mean")
                flag(), o.model.mean = true;
            else if (name == "--drift")
                flag(), o.model.drift = true;
            else if (name == "--quadratic")
                flag(), o.model.quadratic = true;
            else if (name == "--no-polish")
                flag(), o.polish = false;
            else if (name == "--no-scale")
                flag(), o.scale = false;
            else if (name == "--verbose")
                flag(), o.verbose = true;
            else if (name == "--allow-inadmissible")
                flag(), o.allow_inadmissible = true;
            else if (name == "--diff")
            {
                o.diff = static_cast<int32_t>(
                    parse_count(name, take_value(), armafit::analysis::max_diff, "difference order"));
                diff_given = true;
            }
            else if (name == "--log" && has_value)
                throw input_error(name + " takes no value");
            else if (parse_seasonal_option(name, take_value, o))
                ;
            else if (name == "--level")
            {
                const std::string text = take_value();
                o.levels.clear();
                for (const std::string& part : split_commas(text))
                {
                    const number_reading r = read_number(part);
                    if (r.kind != number_kind::finite || !(r.value > 0.0 && r.value < 100.0))
                        throw input_error(name + ": expected percentages between 0 and 100, not " +
                                          quoted(part));
                    o.levels.push_back(r.value);
                }
                levels_given = true;
            }
            else if (name == "--residuals")
            {
                o.residuals_file = take_value();
                if (o.residuals_file.empty())
                    throw input_error(name + ": empty file name");
            }
            else if (name == "--json")
                flag(), o.json = true;
            else if (name == "--ar")
            {
                o.model.p = static_cast<int32_t>(parse_count(name, take_value(), max_order, "order"));
                ar_given = true;
            }
            else if (name == "--ma")
            {
                o.model.q = static_cast<int32_t>(parse_count(name, take_value(), max_order, "order"));
                ma_given = true;
            }
            else if (name == "--forecast")
                o.horizon = parse_count(name, take_value(), max_horizon, "horizon");
            else if (name == "--start")
            {
                const std::string text = take_value();
                o.start.clear();
                for (const std::string& part : split_commas(text))
                {
                    const number_reading r = read_number(part);
                    if (r.kind != number_kind::finite)
                        throw input_error(name + ": " + number_fault(r, part));
                    o.start.push_back(r.value);
                }
                o.start_given = true;
            }
            else if (name == "--select")
            {
                const std::string text = take_value();
                const std::vector<std::string> parts = split_commas(text);
                if (parts.size() != 2)
                    throw input_error(name + ": expected P,Q (two orders), not " + quoted(text));
                o.select_p = static_cast<int32_t>(parse_count(name, parts[0], max_order, "order"));
                o.select_q = static_cast<int32_t>(parse_count(name, parts[1], max_order, "order"));
                o.select = true;
            }
            else if (name == "--criterion")
            {
                const std::string text = take_value();
                if (text == "aic")
                    o.rank_by = armafit::analysis::criterion::aic;
                else if (text == "aicc")
                    o.rank_by = armafit::analysis::criterion::aicc;
                else if (text == "bic")
                    o.rank_by = armafit::analysis::criterion::bic;
                else
                    throw input_error(name + ": expected aic, aicc or bic, not " + quoted(text));
                criterion_given = true;
            }
            else if (name == "--auto")
                flag(), o.automatic = true;
            else if (name == "--max-diff")
            {
                o.max_diff = static_cast<int32_t>(
                    parse_count(name, take_value(), armafit::analysis::max_diff, "difference order"));
                max_diff_given = true;
            }
            else if (name == "--max-order")
            {
                const std::string text = take_value();
                const std::vector<std::string> parts = split_commas(text);
                if (parts.size() != 1 && parts.size() != 3)
                    throw input_error(name + ": expected N (p, q and p + q up to N) or P,Q,T, not " +
                                      quoted(text));
                std::vector<int32_t> n;
                for (const std::string& part : parts)
                    n.push_back(static_cast<int32_t>(parse_count(name, part, max_order, "order")));
                o.max_order.max_p = n[0];
                o.max_order.max_q = n.size() == 3 ? n[1] : n[0];
                o.max_order.max_total = n.size() == 3 ? n[2] : n[0];
                max_order_given = true;
            }
            else if (name == "--auto-search")
            {
                const std::string text = take_value();
                if (text == "fast")
                    o.search = armafit::analysis::search_kind::fast;
                else if (text == "exhaustive")
                    o.search = armafit::analysis::search_kind::exhaustive;
                else
                    throw input_error(name + ": expected fast or exhaustive, not " + quoted(text));
                search_given = true;
            }
            else if (name == "--method")
            {
                const std::string text = take_value();
                if (!armafit::analysis::parse_method(text, o.method))
                    throw input_error(name + ": expected css, ml or css-ml, not " + quoted(text));
                method_given = true;
            }
            else if (name == "--column")
                o.column = parse_column(name, take_value());
            else if (name == "--by")
                o.by = parse_column(name, take_value());
            else if (name == "--time")
                o.time = parse_column(name, take_value());
            else if (name == "--jobs")
            {
                o.jobs = static_cast<int>(parse_count(name, take_value(), max_jobs, "count"));
                if (o.jobs == 0)
                    throw input_error(name + ": at least one worker thread, not 0");
            }
            else if (name == "--format")
            {
                const std::string text = take_value();
                if (text == "table")
                    o.format = output_format::table;
                else if (text == "csv")
                    o.format = output_format::csv;
                else if (text == "jsonl")
                    o.format = output_format::jsonl;
                else
                    throw input_error(name + ": expected table, csv or jsonl, not " + quoted(text));
                format_given = true;
            }
            else if (name == "--forecast-file")
            {
                o.forecast_file = take_value();
                if (o.forecast_file.empty())
                    throw input_error(name + ": empty file name");
            }
            else if (name == "--holdout" || name == "--backtest")
            {
                o.backtest = parse_count(name, take_value(), max_horizon, "horizon");
                if (o.backtest == 0)
                    throw input_error(name + ": hold out at least 1 observation, not 0");
                (name == "--holdout" ? holdout_given : backtest_given) = true;
            }
            else if (name == "--origins" || name == "--step")
            {
                int64_t& value = name == "--origins" ? o.origins : o.step;
                value = parse_count(name, take_value(), INT64_MAX, "count");
                if (value == 0)
                    throw input_error(name + ": at least 1, not 0");
                (name == "--origins" ? origins_given : step_given) = true;
            }
            else if (name == "--accuracy-file")
            {
                o.accuracy_file = take_value();
                if (o.accuracy_file.empty())
                    throw input_error(name + ": empty file name");
            }
            else if (name == "--sep")
                o.separator = parse_separator(name, take_value());
            else
                throw input_error("unknown option " + quoted(arg) + " (see --help)");
            // A second value would silently replace the first, which is seldom what was meant.
            if (!given.insert(name == "-h" ? "--help" : name).second)
                throw input_error(name + " is given twice: give each option once");
        }
        if (o.help || o.version)
            return o;
        if (o.select && (ar_given || ma_given || o.start_given))
            throw input_error("--select chooses the orders itself: drop --ar, --ma and --start");
        if (o.separator != 0 && !o.column.given)
            throw input_error("--sep splits the fields of --column, which is not given");
        if (o.automatic)
        {
            const std::string chosen = o.select                      ? "--select"
                                     : ar_given || ma_given          ? "--ar and --ma"
                                     : o.start_given                 ? "--start"
                                     : diff_given                    ? "--diff"
                                     : o.model.mean || o.model.drift ? "--mean and --drift"
                                     : o.model.quadratic             ? "--quadratic"
                                     : o.allow_inadmissible          ? "--allow-inadmissible"
                                                                     : "";
            if (!chosen.empty())
                throw input_error("--auto chooses the differencing, the constant and the orders "
                                  "itself (admissible models only): drop " + chosen);
            if (!criterion_given)
                o.rank_by = armafit::analysis::criterion::aicc;
        }
        if ((o.seasonal_diff > 0 || o.deseason != armafit::analysis::deseason_method::none) &&
            o.period == 0)
            throw input_error(std::string(o.seasonal_diff > 0 ? "--seasonal-diff" : "--deseason") +
                              " needs the season's length: give --period S");
        if (o.seasonal_diff > 0 && o.deseason != armafit::analysis::deseason_method::none)
            throw input_error("--seasonal-diff and --deseason both take the season out: give one");
        if ((max_diff_given || max_order_given) && !o.automatic)
            throw input_error(std::string(max_diff_given ? "--max-diff" : "--max-order") +
                              " limits the search of --auto, which is not given");
        if (search_given && !o.automatic)
            throw input_error("--auto-search says how --auto searches, which is not given");
        if (!method_given)
            o.method = armafit::analysis::default_method(o.automatic);
        if (criterion_given && !o.select && !o.automatic)
            throw input_error("--criterion ranks the fits of --select or --auto, neither of which is given");
        if (o.allow_inadmissible && !o.select)
            throw input_error("--allow-inadmissible changes the ranking of --select, which is not given");
        check_backtest_options(o, holdout_given, backtest_given, origins_given || step_given);
        if (levels_given && o.horizon == 0 && o.backtest == 0)
            throw input_error("--level sets the intervals of --forecast, which is not given");
        const bool batch = o.by.given;
        if (batch && !o.column.given)
            throw input_error("--by needs --column VALUE: the column that holds the observations");
        if (!batch)
        {
            const std::string batch_only = o.time.given          ? "--time"
                                         : format_given          ? "--format"
                                         : !o.forecast_file.empty() ? "--forecast-file"
                                                                    : "";
            if (!batch_only.empty())
                throw input_error(batch_only + " is for many series: give the key column with --by");
        }
        if (batch && !o.residuals_file.empty())
            throw input_error("--residuals writes the residuals of one series, not of a batch (--by)");
        if (batch && o.json)
        {
            if (format_given && o.format != output_format::jsonl)
                throw input_error("--json with --by is --format jsonl: give one of them");
            o.format = output_format::jsonl;
        }
        if (!o.forecast_file.empty() && o.horizon == 0 && o.backtest == 0)
            throw input_error("--forecast-file writes the forecasts of --forecast H, which is not given");
        if (batch && o.format == output_format::csv && o.horizon > 0 && o.forecast_file.empty())
            throw input_error("--format csv holds one row per key: write the forecasts, one row "
                              "per key and step, with --forecast-file FILE");
        if (o.start_given)
        {
            const std::vector<std::string> names = parameter_names(o.model);
            if (o.start.size() != names.size())
                throw input_error("--start: " + std::to_string(o.start.size()) +
                                  (o.start.size() == 1 ? " value" : " values") + " given, the model has " +
                                  std::to_string(names.size()) +
                                  (names.empty() ? "" : " (" + list(names) + ")"));
        }
        if (files.empty())
            throw input_error("no input file (see --help)");
        if (files.size() > 1)
            throw input_error("one input file only, not " + quoted(files[0]) + " and " +
                              quoted(files[1]));
        o.file = files[0];
        return o;
    }

    std::vector<output_path> output_paths(const options& o)
    {
        return {{"--residuals", o.residuals_file},
                {"--forecast-file", o.forecast_file},
                {"--accuracy-file", o.accuracy_file}};
    }

    armafit::analysis::analysis_request analysis_request_of(const options& o)
    {
        armafit::analysis::analysis_request r;
        r.model = o.model;
        r.diff = o.diff;
        r.period = o.period;
        r.seasonal_diff = o.seasonal_diff;
        r.deseason = o.deseason;
        r.log = o.log;
        r.choose_season = o.automatic && o.period > 0 && !o.season_given;
        r.method = o.method;
        r.scale = o.scale;
        r.polish = o.polish;
        if (o.start_given)
            r.start = o.start;
        r.select = o.select;
        r.max_p = o.select_p;
        r.max_q = o.select_q;
        r.rank_by = o.rank_by;
        r.automatic = o.automatic;
        r.max_diff = o.max_diff;
        r.max_order = o.max_order;
        r.search = o.search;
        r.allow_inadmissible = o.allow_inadmissible;
        r.horizon = o.backtest > 0 ? o.backtest : o.horizon;
        r.levels = o.levels;
        r.keep_residuals = !o.residuals_file.empty();
        return r;
    }

    std::string help_text()
    {
        return
R"(usage: armafit [options] FILE
       armafit --by KEY --column VALUE [--time T] [options] FILE     (many series)

Fits an ARIMA(p, d, q) model with optional mean, drift and quadratic trend to the series in
FILE ("-" reads standard input) by conditional maximum likelihood, and prints the fit, its
standard errors, root check and residual test, and forecasts with prediction intervals.

Input
  FILE                 one decimal number per line (hexadecimal such as 0x1p3 is
                       refused); blank lines and lines starting with # are skipped;
                       lines end with LF, CRLF or CR; a UTF-8 byte-order mark is
                       skipped. Or a CSV/TSV file with --column, whose blank lines
                       are skipped and whose # lines are rows like any other. A value
                       too small for a double is kept as 0 or subnormal, with a warning.
  --column NAME|N      take the series from the column with this header name, or from
                       field N (counted from 1); a first line whose field is not a
                       number is a header. A field in double quotes keeps every byte,
                       the separator and line ends too ("" is a quote); an unquoted
                       field loses the blanks around it and holds no quote.
                                                                    e.g. --column price
  --sep C              the character between the fields of --column (\t or tab for
                       a tab). Default: tab if the first line holds one, else comma.
                                                                    e.g. --sep ';'

Model
  --ar P               autoregressive order (default 0).            e.g. --ar 2
  --ma Q               moving-average order (default 0).            e.g. --ma 1
  --diff D             fit the series differenced D times (0, 1 or 2; default 0): the
                       ARMA and its mean and trend terms describe the differenced
                       series, and forecasts and intervals are of the series itself.
                                                                    e.g. --diff 1
  --mean               a constant (mean) term.                      e.g. --mean
  --drift              a linear time trend.                         e.g. --drift
  --quadratic          a quadratic time trend.                      e.g. --quadratic
  --start V1,V2,...    starting values, one per parameter in this order: AR
                       coefficients (lag 1 first), MA coefficients, mean, drift,
                       quadratic. Default: 0, and the sample mean for the mean.
                                                                    e.g. --start 0.5,0,10
  --no-polish          report the first fit. By default the fit is repeated from its own
                       result while the objective decreases, at most 3 more times,
                       because one local search can stop early from a poor start, and
                       Newton steps on the objective then close the last 1e-8 or so
                       that the search's final trust radius leaves open.
  --no-scale           fit the series in its own units. By default it is fitted
                       multiplied by a power of two that brings its spread to order one
                       (exact: the results are scaled back bit for bit), so the fit does
                       not depend on the units. --no-scale --no-polish is exactly one
                       call of the library's min_wrapper from the default start.
  --method M           how the parameters are estimated: css (the default) by the
                       conditional likelihood above, through min_wrapper; ml by the exact
                       Gaussian likelihood (a Kalman filter over the state-space form),
                       from the default start; css-ml by the exact likelihood from the
                       polished css fit. With ml and css-ml a missing value (an empty
                       field, NA, null, NULL or NaN in any case; a plain file's blank
                       lines stay skipped) is a gap that the filter steps over, the
                       output adds method, loglik (-neg_log_likelihood, exact), aicc and
                       missing, and the residuals are the one-step prediction errors.
                       With --select and --auto each candidate fitted in full is fitted
                       again by the exact likelihood and ranked by its criterion on
                       every observation.
                                                                    e.g. --method ml

Season
  --period S           observations per cycle (12 monthly, 4 quarterly, 7 daily, ...),
                       for the options below and for --auto; 0 means no season, as
                       without --period.                            e.g. --period 12
  --seasonal-diff D    fit the series differenced D times at lag S (0 or 1), before the
                       --diff differences: the ARMA describes (1 - B)^d (1 - B^S)^D y,
                       forecasts are integrated back exactly, and the intervals come
                       from the psi-weights of phi(B) (1 - B)^d (1 - B^S)^D against
                       theta(B).                                    e.g. --seasonal-diff 1
  --deseason stl       fit the series less the seasonal component of a seasonal-trend
                       decomposition by loess (seasonal span 13 cycles, the other spans
                       their defaults, no robustness passes); forecasts and bounds get
                       back the seasonal value of the same phase in the last cycle.
                       Needs three cycles: its smoother fits a line to each phase's
                       values, and a line through two leaves no remainder to measure
                       the noise of the intervals by.
  --log                fit log y (every value must be positive), before the seasonal
                       step: forecasts are exp of the forecasts of log y, so medians of
                       y, not means; the bounds are exp of the bounds, which keeps their
                       coverage. For a season whose swing grows with the level.
  With --auto and --period and none of the three, --auto chooses: the seasonal strength
  max(0, 1 - var(remainder) / var(seasonal + remainder)) of the decomposition, and the F
  test of the S - 1 phase means beyond a continuous trend of linear pieces about a trend
  span long (exact on such a trend plus white noise); with a strength below 0.64 or a
  p-value of 0.05 or more, no season; else the seasonal difference or the adjustment,
  each with and without log, whichever forecasts the last S observations best (MASE)
  when fitted to the ones before them by --auto with orders up to 2,2,2 (within
  --max-order). The log is tried only where the series leaves it open: over its whole cycles, if the
  spread (coefficient of variation) of the cycles' standard deviations is 1.5 times or
  more that of their standard deviations over their means, the swing grows with the
  level and only log is tried; 1.5 times or more lower, only no log. The output gives
  the strength, the test, the spreads and the scores.
  Every key of --by gets its own choice.

Order selection
  --select P,Q         fit every ARMA(p, q) with p <= P and q <= Q (with the chosen
                       mean, trend and --diff) and rank them, the best marked. The
                       objective counts the first p residuals as zero, which flatters
                       larger p, so every candidate is judged on a common sample: its
                       one-step residuals for observations P .. n-1, their sum of squares
                       S', sigma'^2 = S' / (n - P), and the Gaussian log-likelihood L' of
                       those n - P residuals; AIC' = -2 L' + 2 (k + 1) and
                       BIC' = -2 L' + (k + 1) ln(n - P), k parameters plus sigma.
                       Candidates with an AR or MA root of modulus below 1.01 (not
                       stationary or not invertible) are listed after the ranked ones.
                                                                    e.g. --select 3,2
  --criterion C        what --select and --auto rank by on the common sample: aic, aicc
                       (AIC' + 2 (k + 1)(k + 2) / (n - P - k - 2)) or bic (default bic
                       for --select, aicc for --auto).              e.g. --criterion aic
  --allow-inadmissible rank the non-stationary and non-invertible candidates too.
  Every candidate is fitted from up to three starts (the default one, a Hannan-Rissanen
  start from regressions on a long autoregression's residuals, and the admissible
  candidate one order smaller with a zero added), each one min_wrapper call and the
  polish; a candidate keeps the lowest admissible fit (the lowest objective with
  --allow-inadmissible, which runs every start and a fourth, the end of least-squares
  steps from the first two, since a lowest objective outside the unit circle is seldom
  reached by a search). A start whose first call leaves the unit circle is not polished;
  the starts stop once two admissible fits agree to 1e-10 (one of them unpolished) or two
  have left the circle. The output says how many starts ran and which one won.

Automatic choice
  --auto               choose the model: d by KPSS tests of level stationarity at 5%
                       (Bartlett-kernel long-run variance, trunc(4 (n/100)^(1/4)) lags,
                       the p-value interpolated in the published critical values),
                       repeated on the differences while they reject; the constant (a
                       mean at d = 0, a drift at d = 1, none at d = 2) fitted with and
                       without; every ARMA(p, q) within --max-order screened and the
                       best few fitted (--auto-search), on all cores. The fitted
                       admissible candidates are ranked as --select ranks them (AICc by
                       default), each the best admissible fit of its starts, and the output
                       gives the tests, d, the constant and the ranking. Warns of a chosen root below 1.05, a KPSS p-value within
                       0.01 of 0.05 and a drift kept with |t| < 2.   e.g. --auto
  --max-diff D         the most differences --auto tries (default 2). e.g. --max-diff 1
  --max-order N|P,Q,T  the orders --auto searches: p <= P, q <= Q, p + q <= T (N: all
                       three; default 5,5,5), cut where the series is too short: T
                       (and P, Q with it) to at most trunc(10 log10 n) (34 for
                       n = 3000), then until the largest candidate has fewer
                       parameters than the common sample has observations.
                                                                    e.g. --max-order 3
  --auto-search fast|exhaustive
                       which candidates --auto fits in full: fast (the default) judges
                       each first by the criterion at a least-squares estimate
                       (Levenberg-Marquardt steps from its starts, no min_wrapper
                       search) and fits the best 3 from their estimates; exhaustive
                       fits every one from its starts.
                                                             e.g. --auto-search exhaustive

Many series
  --by KEY             FILE is a long-format CSV/TSV table: one row per observation,
                       the series named by the key in column KEY (any text, exactly as
                       the file writes it; keys that differ only by blanks or case get
                       a warning), the value in --column VALUE. Every row has the
                       fields of the first line (the header, or without one the first
                       row). Rows of different keys may be interleaved; a key's
                       observations keep the file's order. Every key is fitted
                       with the options above, exactly as if its series were fitted
                       alone, and gets one row, in order of first appearance. A key
                       that cannot be fitted (too short, a missing value: empty, NA,
                       null, NULL or NaN, which --method ml and css-ml fit as gaps, a
                       value that is not finite) gets its error in its row and one
                       line on standard error; the others are
                       fitted, and the exit status is 3. A key's warnings
                       (not invertible, ...) go in its row (csv: the last field,
                       joined by "; "; jsonl: an array; not in a table); standard
                       error gets, after the results, one line per kind of warning
                       with the number of keys and the first three.
                                                                    e.g. --by store
  --time T             a column that must increase within each key (numbers, or text
                       such as ISO 8601 dates compared as text); only checked.
                                                                    e.g. --time date
  --jobs N             worker threads (default: the cores this process may use); each
                       fit runs on one thread, and the output is the same for any N.
                       A single series' --select and --auto fit their candidates in
                       parallel too, its --backtest its origins, and a long file of
                       one number a line, or a --by file, is read in parts on them.
                                                                    e.g. --jobs 4
  --format F           table (aligned, printed at the end), csv (one row per key) or
                       jsonl (one JSON object per key and line, each written as soon
                       as it and the keys before it are done). --json means jsonl.
                                                                    e.g. --format csv
  --forecast-file F    with --forecast: the forecasts in long format (key, h, value and
                       the bounds loL, hiL of each level L), as CSV, in file F; needed
                       with --format csv. Without it a table lists them after the fits
                       and jsonl puts them in each object.
                                                       e.g. --forecast-file forecasts.csv
  --verbose            with --by: every warning of every key on standard error too,
                       one line each as it is written, in place of the lines per kind.
                       A single series prints each warning in any case.
  On a terminal, standard error shows keys done, fits per second and time left while
  the work takes more than a second, in the terminal's width; while rows go to a pipe,
  they go out once a second with the line wiped first. SIGINT or SIGTERM stops between
  two keys: the rows and forecasts of the keys done are written whole, one line says how
  many, and the exit status is 130 or 143.

)" + backtest_help_text() + R"(Output
  --forecast H         forecasts for the H steps after the last observation, future
                       residuals zero, the trend's time index running on, differencing
                       undone; with --select from the best model. Each comes with
                       prediction intervals from the psi-weights of the fitted ARIMA
                       (differencing included) and the fitted sigma, sqrt(S / (n - 1))
                       of the one-step residuals; they assume Gaussian errors and ignore
                       the uncertainty of the estimated parameters.
                                                                    e.g. --forecast 12
  --level L1,L2,...    interval levels in percent (default 80,95).  e.g. --level 90
  --residuals FILE     write t, observation, fitted value and residual, one row per
                       observation, as CSV (t counts from 0; fitted and residual are
                       empty for the first d + p observations, which have none).
                                                                    e.g. --residuals res.csv
  --json               one JSON object (with --select an array of them, in ranking
                       order); numbers with 17 significant digits, null for a value that
                       is not finite.                               e.g. --json
  --help, -h           this text.
  --version            the version of armafit.
  Every JSON member and CSV column, its type and when it is there: docs/output.md.

The table gives each parameter (ar1.., ma1.., mean, drift, quadratic) with its standard
error from the observed information (a central-difference Hessian of the objective at the
fit, steps 1e-4 relative to each parameter), sigma, the objective value
neg_log_likelihood, aic = 2 neg_log_likelihood + 2 (k + 1) and
bic = 2 neg_log_likelihood + (k + 1) ln n, how many refits the polish ran, the smallest
modulus of the AR and MA roots, and the Ljung-Box test of the residuals at lag
min(10, m / 5) with p + q degrees of freedom removed (m residuals).
Errors go to standard error as one line, with exit status 2 (a malformed file
stops a batch before any output; output that cannot be written, in any mode); exit
status 3: a batch in which some keys failed. --residuals, --forecast-file and
--accuracy-file are written beside their place and moved there when complete, so a failed
run leaves the old file; naming the input file (by any path) as one of them, or one file
as two of them, is refused. Each option is given once: a second is refused, not taken.

examples: armafit --ar 1 --ma 1 --mean --forecast 5 examples/data/arma11.txt
          armafit --auto --forecast 6 examples/data/visitors.txt
          armafit --auto --period 12 --forecast 24 examples/data/airpass.txt
          armafit --by store --column sales --auto --forecast 2 examples/data/stores.csv
          armafit --by store --column sales --time date --select 2,1 --mean \
                  --forecast 7 examples/data/stores.csv

Worked example, a trending monthly series: choose the order of its first differences, then
forecast half a year with 80% and 95% intervals and keep the residuals for a look:
  armafit --select 2,2 --diff 1 --mean examples/data/visitors.txt
      rank  model         k  ...  common_bic         ...
      1     ARIMA(1,1,0)  2  ...  522.0991312702939  ...  <- best
  armafit --ar 1 --diff 1 --mean --forecast 6 --residuals residuals.csv \
          examples/data/visitors.txt
      model               ARIMA(1,1,0) with mean
      terms_of            the series differenced once (119 values)
      ar1                 0.5283458654466194  0.07768261161232301
      mean                0.9432854552295543  0.41324849443416256
      ljung_box_p         0.17865446654102193
      h  value               lo80                hi80                lo95 ...
      1  367.4675811773804   364.74289828125177  370.192264073509    363.3005382824384 ...
The mean of the differences is the drift per month; the forecasts and intervals are of the
series itself.
)";
    }
}
