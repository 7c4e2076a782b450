/*
 * Turns the name and argument text of one command-line option into fields of the options object,
 * and holds the table that ties an option's name to the function that does so and to its help.
 * find_option gives the row for a name, whose action takes the name, the value and the options;
 * the help is built from the same rows through option_rows and help_sections. The setters share no
 * state but the options object, and report a bad value by throwing input_error with a message that
 * begins with the option's name. They judge their own value and not how it goes with other
 * options.
 */
#include "option_table.h"

#include "option_values.h"

#include "read/input_error.h"
#include "read/quoted.h"
#include "read/read_number.h"

#include "analysis/differencing.h"
#include "analysis/seasonal/fourier_terms.h"
#include "analysis/seasonal/seasonal_differencing.h"

#include <cmath>
#include <cstdint>
#include <iterator>

namespace armafit_cli
{
    namespace
    {
        namespace analysis = armafit::analysis;
        // A reference type, so text in a parameter list means a string passed by reference without
        // a copy. The setters take name, value and options in that order, the one signature that
        // the action of a row can point to, whether or not they use all three.
        typedef const std::string& text;

        // The rows of these options have no argument, so name and value are left unnamed and only
        // the flag is set. Setting a flag a second time changes nothing; refusing a repeated
        // option is not done here.
        void set_help(text, text, options& o) { o.help = true; }
        void set_version(text, text, options& o) { o.version = true; }
        void set_mean(text, text, options& o) { o.model.mean = true; }
        void set_drift(text, text, options& o) { o.model.drift = true; }
        void set_quadratic(text, text, options& o) { o.model.quadratic = true; }
        void set_no_polish(text, text, options& o) { o.polish = false; }
        void set_no_scale(text, text, options& o) { o.scale = false; }
        void set_verbose(text, text, options& o) { o.verbose = true; }
        void set_allow_inadmissible(text, text, options& o) { o.allow_inadmissible = true; }
        void set_json(text, text, options& o) { o.json = true; }
        void set_auto(text, text, options& o) { o.automatic = true; }

        // Shared by --ar, --ma, --select and --max-order, so an order has the same upper limit and
        // the same wording in an error whichever option it came from. max_order is handed to
        // parse_count as the largest value, which is what lets the result be narrowed to int32_t
        // afterwards.
        int32_t order_of(text name, text value)
        {
            return static_cast<int32_t>(parse_count(name, value, max_order, "order"));
        }

        void set_ar(text name, text value, options& o) { o.model.p = order_of(name, value); }
        void set_ma(text name, text value, options& o) { o.model.q = order_of(name, value); }

        // The limit comes from the differencing code and not from a number of this table's own, so
        // the option follows when that limit changes. The help of --diff states 0, 1 or 2 in words
        // and has to be changed by hand with it.
        void set_diff(text name, text value, options& o)
        {
            o.diff = static_cast<int32_t>(
                parse_count(name, value, analysis::max_diff, "difference order"));
        }

        // Takes the same limit as --diff but fills another field: diff is the order that is
        // applied, max_diff the most that --auto tries.
        void set_max_diff(text name, text value, options& o)
        {
            o.max_diff = static_cast<int32_t>(
                parse_count(name, value, analysis::max_diff, "difference order"));
        }

        // One period of --period: a whole number, 0 or at least 2.
        int32_t period_of(text name, const std::string& part)
        {
            // 0 passes here because for a single period it means no season; a list of periods
            // refuses it in set_period. max_period is given as the largest value before the result
            // is narrowed to int32_t.
            const int32_t S = static_cast<int32_t>(parse_count(name, part, max_period, "period"));
            // 1 lies inside the range given to parse_count, so it needs a test of its own; 2 is
            // the smallest cycle that is accepted.
            if (S == 1)
                throw input_error(name + ": a cycle has at least 2 observations, not 1");
            return S;
        }

        // Whether part is a positive number that is not whole.
        bool not_whole(const std::string& part)
        {
            // Text that is not a finite number gives false, as do 0 and negative numbers, so
            // set_period sends them down the path for whole periods, where parse_count has to
            // judge them. 365.25 gives true and 12.0 gives false, because floor leaves 12
            // unchanged. 0.5 gives true as well and is then refused by the lower limit in
            // set_cycle_periods.
            const number_reading r = read_number(part);
            return r.kind == number_kind::finite && r.value > 0.0 && r.value != std::floor(r.value);
        }

        // --period with a period that is not whole: each above 2, ascending; whether --auto
        // can take them is checked with the other options.
        void set_cycle_periods(text name, text value, const std::vector<std::string>& parts,
                               options& o)
        {
            // Once one part is not whole, the whole ones come through here too: 7,365.25 fills
            // cycle_periods with 7 and 365.25. set_period has cleared the fields before the call,
            // and the order test and non_whole rely on that.
            for (const std::string& part : parts)
            {
                const number_reading r = read_number(part);
                // 2 itself is refused here, although --period 2 alone is accepted as a whole
                // period. The kind is tested first, so the value is looked at only when it is a
                // finite number.
                if (r.kind != number_kind::finite || !(r.value > 2.0) ||
                    r.value > static_cast<double>(max_period))
                    throw input_error(name + ": a period that Fourier terms take is a number above 2 (and at most " +
                                      std::to_string(max_period) + "), not " + quoted(part));
                // Comparing with the last stored period is enough for both rules: a smaller one is
                // out of order and an equal one is a repeat. The message quotes the whole list,
                // since the fault lies between two parts.
                if (!o.cycle_periods.empty() && r.value <= o.cycle_periods.back())
                    throw input_error(name + ": expected the periods ascending, each once, not " +
                                      quoted(value));
                o.cycle_periods.push_back(r.value);
                // Only the first such part is kept, as the user wrote it and not as a number
                // printed back. A non-empty non_whole also marks that the periods came by this
                // path.
                if (o.non_whole.empty() && not_whole(part))
                    o.non_whole = part;
            }
        }

        // One option fills one of three places: a single whole period goes to period, several
        // whole ones to periods, and a list with a period that is not whole to cycle_periods. 12
        // gives period 12; 24,168 gives periods 24 and 168 with period 0; 7,365.25 leaves period 0
        // and periods empty. Code that reads the season has to look at all three.
        void set_period(text name, text value, options& o)
        {
            const std::vector<std::string> parts = split_commas(value);
            // All four fields are reset before any part is judged, so what is left afterwards
            // comes from this value alone. The order tests also need it, as they compare with the
            // last element already in the list.
            o.period = 0;
            o.periods.clear();
            o.cycle_periods.clear();
            o.non_whole.clear();
            // Looks through the parts before storing one, because a single period that is not
            // whole changes how the whole ones beside it are kept: the 7 in 7,365.25 must go to
            // cycle_periods, not to periods.
            for (const std::string& part : parts)
                if (not_whole(part))
                    return set_cycle_periods(name, value, parts, o);
            if (parts.size() == 1)
            {
                o.period = period_of(name, value);
                return;
            }
            for (const std::string& part : parts)
            {
                const int32_t S = period_of(name, part);
                // The order test below would let 0 through as the first period, when there is
                // nothing to compare it with, so 0 is refused by name. Both 0,12 and 12,0 stop
                // here.
                if (S == 0)
                    throw input_error(name + ": a list of periods has no 0 (no season) in it");
                if (!o.periods.empty() && S <= o.periods.back())
                    throw input_error(name + ": expected the periods ascending, each once, not " +
                                      quoted(value));
                o.periods.push_back(S);
            }
        }

        void set_seasonal_diff(text name, text value, options& o)
        {
            o.seasonal_diff = static_cast<int32_t>(parse_count(
                name, value, analysis::max_seasonal_diff, "seasonal difference order"));
            // Records that the option was given, whatever its value: --seasonal-diff 0 leaves the
            // order at 0 but still counts as the user's own choice about the season. --deseason
            // and --log set the same flag, --fourier does not; these are the three that the note
            // on Season means, without which --auto chooses the season itself.
            o.season_given = true;
        }

        void set_deseason(text name, text value, options& o)
        {
            // Other words are refused first, so the choice below needs to tell only two cases
            // apart. A third method let through here has to be added there too, or it would be
            // taken as mstl.
            if (value != "stl" && value != "mstl")
                throw input_error(name + ": expected stl or mstl, not " + quoted(value));
            o.deseason = value == "stl" ? analysis::deseason_method::stl : analysis::deseason_method::mstl;
            o.season_given = true;
        }

        // One item P:K of --fourier; every fault names the item.
        analysis::fourier_term fourier_item(text name, text item)
        {
            // Built before the item is looked at because two different faults report it: no colon,
            // and a side that is not a finite number. The tests after those two name the item and
            // then the rule it broke.
            const std::string malformed = name + ": expected P:K (a period and a number of sine " +
                                          "and cosine pairs), not " + quoted(item);
            // Splits at the first colon: 52.18:3 gives a period of 52.18 and 3 pairs. An item
            // without a colon must stop here, since npos + 1 wraps to 0 and the whole item would
            // be read as both numbers.
            const size_t colon = item.find(':');
            if (colon == std::string::npos)
                throw input_error(malformed);
            const number_reading P = read_number(item.substr(0, colon));
            const number_reading K = read_number(item.substr(colon + 1));
            if (P.kind != number_kind::finite || K.kind != number_kind::finite)
                throw input_error(malformed);
            const std::string at = name + ": " + quoted(item) + ": ";
            if (!(P.value > 2.0 && P.value <= double(max_period)))
                throw input_error(at + "the period must be above 2 and at most " +
                                  std::to_string(max_period));
            // pairs is checked as a double, before the conversion to int32_t: a value outside the
            // range of int32_t has no defined result when converted, and 2.5 would be cut to 2
            // unnoticed. Whether K suits P is left to fourier_fault, which is given the terms
            // gathered so far.
            const double pairs = K.value;
            if (!(pairs >= 1.0 && pairs <= double(max_period) && pairs == std::floor(pairs)))
                throw input_error(at + "the number of pairs must be a whole number from 1");
            return {P.value, int32_t(K.value)};
        }

        void set_fourier(text name, text value, options& o)
        {
            // Replaces the terms already in the list, so that fourier_fault below sees those of
            // this value and no others.
            o.fourier.clear();
            for (const std::string& item : split_commas(value))
            {
                // The term is appended first and the list judged afterwards, because a fault can
                // lie between two terms. Judging after each append means that the terms before
                // this one have passed already, so a fault is laid to the item at hand and the
                // message can quote it.
                o.fourier.push_back(fourier_item(name, item));
                // The rest of the faults (2 K above P, a period twice), without their term number.
                const std::string fault = analysis::fourier_fault(o.fourier);
                // The part of fault before its first colon is cut off and the quoted item put in
                // its place. This relies on a non-empty fault holding a colon: find would
                // otherwise return npos, and substr throws std::out_of_range for it.
                if (!fault.empty())
                    throw input_error(name + ": " + quoted(item) + fault.substr(fault.find(':')));
            }
        }

        void set_log(text, text, options& o)
        {
            o.log = true;
            // The log counts as a choice about the season even when no other season option is
            // given, as --seasonal-diff and --deseason do.
            o.season_given = true;
        }

        void set_level(text name, text value, options& o)
        {
            // The list given replaces the levels held before instead of adding to them: --level 90
            // leaves 90 alone. The levels stay in the order written.
            o.levels.clear();
            for (const std::string& part : split_commas(value))
            {
                const number_reading r = read_number(part);
                // Both ends are left out: 0 and 100 are refused, while 0.5 and 99.9 pass. The
                // message quotes the part at fault and not the whole list.
                if (r.kind != number_kind::finite || !(r.value > 0.0 && r.value < 100.0))
                    throw input_error(name + ": expected percentages between 0 and 100, not " +
                                      quoted(part));
                o.levels.push_back(r.value);
            }
        }

        // The value of an option that names a file the run writes.
        std::string file_name(text name, text value)
        {
            // Shared by --residuals, --forecast-file and --accuracy-file. Only an empty name is
            // refused; the path is not opened or compared with others here.
            if (value.empty())
                throw input_error(name + ": empty file name");
            return value;
        }

        void set_residuals(text name, text value, options& o)
        {
            o.residuals_file = file_name(name, value);
        }

        void set_forecast_file(text name, text value, options& o)
        {
            o.forecast_file = file_name(name, value);
        }

        void set_accuracy_file(text name, text value, options& o)
        {
            o.accuracy_file = file_name(name, value);
        }

        void set_forecast(text name, text value, options& o)
        {
            // 0 is not refused after parsing, unlike in set_held_out, which shares max_horizon as
            // its limit.
            o.horizon = parse_count(name, value, max_horizon, "horizon");
        }

        void set_start(text name, text value, options& o)
        {
            // Values are stored by position alone, so their meaning depends on the order of the
            // model's parameters: with --ar 1 --ma 1 --mean, 0.5,0,10 is ar1, ma1 and the mean.
            // Their number is not checked here, as the options that set the orders may still
            // follow on the command line.
            o.start.clear();
            for (const std::string& part : split_commas(value))
            {
                const number_reading r = read_number(part);
                if (r.kind != number_kind::finite)
                    throw input_error(name + ": " + number_fault(r, part));
                o.start.push_back(r.value);
            }
            o.start_given = true;
        }

        void set_select(text name, text value, options& o)
        {
            const std::vector<std::string> parts = split_commas(value);
            // The count is tested before parts[1] is read: 3 alone and 3,2,1 are both refused.
            if (parts.size() != 2)
                throw input_error(name + ": expected P,Q (two orders), not " + quoted(value));
            o.select_p = order_of(name, parts[0]);
            o.select_q = order_of(name, parts[1]);
            // The flag goes last: it is set only when both orders have been read, so an error in
            // either leaves select as it was.
            o.select = true;
        }

        void set_criterion(text name, text value, options& o)
        {
            // The names are matched exactly, so AIC in capitals is refused. Without the option
            // rank_by keeps what it had, and by the help the default then depends on the mode: bic
            // for --select and aicc for --auto.
            if (value == "aic")
                o.rank_by = analysis::criterion::aic;
            else if (value == "aicc")
                o.rank_by = analysis::criterion::aicc;
            else if (value == "bic")
                o.rank_by = analysis::criterion::bic;
            else
                throw input_error(name + ": expected aic, aicc or bic, not " + quoted(value));
        }

        void set_max_order(text name, text value, options& o)
        {
            const std::vector<std::string> parts = split_commas(value);
            // One number or three are the only forms; two would leave open whether the limit for q
            // or the total is missing.
            if (parts.size() != 1 && parts.size() != 3)
                throw input_error(name + ": expected N (p, q and p + q up to N) or P,Q,T, not " +
                                  quoted(value));
            std::vector<int32_t> n;
            for (const std::string& part : parts)
                n.push_back(order_of(name, part));
            // A single N stands for all three limits: 3 gives max_p 3, max_q 3 and max_total 3,
            // while 3,2,4 gives 3, 2 and 4. n[1] and n[2] are read only when three numbers were
            // given. The fields are written after the parts have been parsed, so a bad part
            // changes none of them.
            o.max_order.max_p = n[0];
            o.max_order.max_q = n.size() == 3 ? n[1] : n[0];
            o.max_order.max_total = n.size() == 3 ? n[2] : n[0];
        }

        void set_auto_search(text name, text value, options& o)
        {
            if (value == "fast")
                o.search = analysis::search_kind::fast;
            else if (value == "exhaustive")
                o.search = analysis::search_kind::exhaustive;
            else
                throw input_error(name + ": expected fast or exhaustive, not " + quoted(value));
        }

        void set_method(text name, text value, options& o)
        {
            // parse_method writes the method into o.method itself and says by its result whether
            // it knew the word. The message here lists the words by hand, so it needs an edit when
            // another is added.
            if (!analysis::parse_method(value, o.method))
                throw input_error(name + ": expected css, ml or css-ml, not " + quoted(value));
        }

        void set_column(text name, text value, options& o) { o.column = parse_column(name, value); }
        void set_by(text name, text value, options& o) { o.by = parse_column(name, value); }
        void set_time(text name, text value, options& o) { o.time = parse_column(name, value); }
        // A regressor's name is its coefficient's name, so it must not be one the model
        // already gives a coefficient.
        bool is_model_name(const std::string& column)
        {
            if (column == "mean" || column == "drift" || column == "quadratic")
                return true;
            // The length test is needed for the two letters alone: "ar" has nothing from position
            // 2 on, so the search for a non-digit below would find nothing and the name would
            // count as taken.
            if (column.size() < 3 || (column.compare(0, 2, "ar") != 0 && column.compare(0, 2, "ma") != 0))
                return false;
            // True when digits alone follow the prefix: ar1 and ma12 are refused as column names,
            // while area and ma_7 are accepted because of their third character.
            return column.find_first_not_of("0123456789", 2) == std::string::npos;
        }

        void set_xreg(text name, text value, options& o)
        {
            o.xreg.clear();
            for (const std::string& part : split_commas(value))
            {
                // Emptiness is tested first, since quoting the part itself would show nothing; the
                // message quotes the whole value instead.
                if (part.empty())
                    throw input_error(name + ": empty column name in " + quoted(value));
                if (is_model_name(part))
                    throw input_error(name + ": " + quoted(part) +
                                      " names a coefficient of the model: rename the column");
                // A repeated column would give two identical regressors, whose coefficients cannot
                // be told apart. The names are compared exactly, so Promo and promo are two
                // columns. Scanning the list again for each name is enough for the short lists of
                // a command line.
                for (const std::string& seen : o.xreg)
                    if (seen == part)
                        throw input_error(name + ": column " + quoted(part) + " is given twice");
                o.xreg.push_back(part);
            }
        }

        void set_future(text name, text value, options& o)
        {
            // The same test and words as in file_name, but this file is one that the run reads,
            // not one that it writes.
            if (value.empty())
                throw input_error(name + ": empty file name");
            o.future_file = value;
        }

        void set_sep(text name, text value, options& o)
        {
            o.separator = parse_separator(name, value);
        }

        void set_jobs(text name, text value, options& o)
        {
            o.jobs = static_cast<int>(parse_count(name, value, max_jobs, "count"));
            // 0 is not taken as a request for the default number of threads: that is had by
            // leaving the option out.
            if (o.jobs == 0)
                throw input_error(name + ": at least one worker thread, not 0");
        }

        void set_format(text name, text value, options& o)
        {
            // The choice is only stored. --json sets a field of its own and does not touch format,
            // so code that picks the form of the output has to consider both.
            if (value == "table")
                o.format = output_format::table;
            else if (value == "csv")
                o.format = output_format::csv;
            else if (value == "jsonl")
                o.format = output_format::jsonl;
            else
                throw input_error(name + ": expected table, csv or jsonl, not " + quoted(value));
        }

        // --holdout H and --backtest H: the horizon of the forecasts held out.
        void set_held_out(text name, text value, options& o)
        {
            // Both options store to the same field, so afterwards it does not tell which was
            // given. --holdout sets no origins or step of its own: --holdout 12 and --backtest 12
            // leave the options alike.
            o.backtest = parse_count(name, value, max_horizon, "horizon");
            if (o.backtest == 0)
                throw input_error(name + ": hold out at least 1 observation, not 0");
        }

        int64_t at_least_one(text name, text value)
        {
            // INT64_MAX sets no limit but that of the type, in contrast to --jobs and the
            // horizons. Whether K origins S apart fit the series depends on its length, which is
            // not known here. Code that multiplies the two has to allow for large values.
            const int64_t n = parse_count(name, value, INT64_MAX, "count");
            if (n == 0)
                throw input_error(name + ": at least 1, not 0");
            return n;
        }

        void set_origins(text name, text value, options& o)
        {
            o.origins = at_least_one(name, value);
        }

        // A step of 0 would put the origins all at the same place, which is why 0 is refused. With
        // --backtest 6 --origins 10 --step 2 the first fit gets n - 6 - 9 * 2 = n - 24
        // observations and the last n - 6.
        void set_step(text name, text value, options& o) { o.step = at_least_one(name, value); }

        // The rows in the order of --help; plain constants, so they are set before any code runs.
        const option_row all_rows[] = {
            {"FILE", nullptr, nullptr, "", "Input", nullptr,
             {},
             "one decimal number per line (hexadecimal such as 0x1p3 is\n"
             "refused); blank lines and lines starting with # are skipped;\n"
             "lines end with LF, CRLF or CR; a UTF-8 byte-order mark is\n"
             "skipped. Or a CSV/TSV file with --column, whose blank lines\n"
             "are skipped and whose # lines are rows like any other. A value\n"
             "too small for a double is kept as 0 or subnormal, with a warning."},
            {"--column", nullptr, "NAME|N", "", "Input", set_column,
             {"--column price", place::below},
             "take the series from the column with this header name, or from\n"
             "field N (counted from 1); a first line whose field is not a\n"
             "number is a header. A field in double quotes keeps every byte,\n"
             "the separator and line ends too (\"\" is a quote); an unquoted\n"
             "field loses the blanks around it and holds no quote."},
            {"--sep", nullptr, "C", "tab if the first line holds one, else comma", "Input", set_sep,
             {"--sep ';'", place::below},
             "the character between the fields of --column (\\t or tab for\n"
             "a tab). Default: tab if the first line holds one, else comma."},
            {"--xreg", nullptr, "COL,...", "", "Input", set_xreg,
             {"--xreg promo", place::below},
             "regressors: y_t = beta' x_t + eta_t with these columns of the\n"
             "table (header names; beside --column, or --by; read again, so a\n"
             "file, not standard input), eta the ARIMA of the options below,\n"
             "fitted by the exact likelihood (--method ml\n"
             "unless css-ml is given; css is refused). Values are read as the\n"
             "series' are; one missing or not a number where the series is\n"
             "observed is an error naming the column and line, and so is a\n"
             "column that is 0 at every observation. Each gets a coefficient,\n"
             "standard error and t, after the ARMA's (mean and drift first)."},
            {"--future", nullptr, "FILE", "", "Input", set_future,
             {"--future promo-next.csv", place::below},
             "the --xreg columns over the forecast horizon: a table with the\n"
             "same column names (and the --by key column), one row per step.\n"
             "Its rows set the horizon (per key with --by), and --forecast,\n"
             "when given, must agree. With --by a key without rows in FILE\n"
             "gets an error row; rows of a key not in the input are refused."},
            {"--ar", nullptr, "P", "0", "Model", set_ar,
             {"--ar 2"},
             "autoregressive order (default 0)."},
            {"--ma", nullptr, "Q", "0", "Model", set_ma,
             {"--ma 1"},
             "moving-average order (default 0)."},
            {"--diff", nullptr, "D", "0", "Model", set_diff,
             {"--diff 1", place::below},
             "fit the series differenced D times (0, 1 or 2; default 0): the\n"
             "ARMA and its mean and trend terms describe the differenced\n"
             "series, and forecasts and intervals are of the series itself."},
            {"--mean", nullptr, nullptr, "", "Model", set_mean,
             {"--mean"},
             "a constant (mean) term."},
            {"--drift", nullptr, nullptr, "", "Model", set_drift,
             {"--drift"},
             "a linear time trend."},
            {"--quadratic", nullptr, nullptr, "", "Model", set_quadratic,
             {"--quadratic"},
             "a quadratic time trend."},
            {"--start", nullptr, "V1,V2,...", "0, and the sample mean for the mean", "Model", set_start,
             {"--start 0.5,0,10", place::below},
             "starting values, one per parameter in this order: AR\n"
             "coefficients (lag 1 first), MA coefficients, mean, drift,\n"
             "quadratic. Default: 0, and the sample mean for the mean. With\n"
             "--xreg or --fourier the AR and MA ones only: the regression's\n"
             "coefficients follow from them."},
            {"--no-polish", nullptr, nullptr, "", "Model", set_no_polish,
             {},
             "report the first fit. By default the fit is repeated from its own\n"
             "result while the objective decreases, at most 3 more times,\n"
             "because one local search can stop early from a poor start, and\n"
             "Newton steps on the objective then close the last 1e-8 or so\n"
             "that the search's final trust radius leaves open."},
            {"--no-scale", nullptr, nullptr, "", "Model", set_no_scale,
             {},
             "fit the series in its own units. By default it is fitted\n"
             "multiplied by a power of two that brings its spread to order one\n"
             "(exact: the results are scaled back bit for bit), so the fit does\n"
             "not depend on the units. --no-scale --no-polish is exactly one\n"
             "call of the library's min_wrapper from the default start."},
            {"--method", nullptr, "M", "css", "Model", set_method,
             {"--method ml", place::below},
             "how the parameters are estimated: css (the default) by the\n"
             "conditional likelihood above, through min_wrapper; ml by the exact\n"
             "Gaussian likelihood (a Kalman filter over the state-space form),\n"
             "from the default start; css-ml by the exact likelihood from the\n"
             "polished css fit. With ml and css-ml a missing value (an empty\n"
             "field, NA, null, NULL or NaN in any case; a plain file's blank\n"
             "lines stay skipped) is a gap that the filter steps over, the\n"
             "output adds method, loglik (-neg_log_likelihood, exact), aicc and\n"
             "missing, and the residuals are the one-step prediction errors.\n"
             "With --select and --auto each candidate fitted in full is fitted\n"
             "again by the exact likelihood and ranked by its criterion on\n"
             "every observation."},
            {"--period", nullptr, "S[,S...]", "0: no season", "Season", set_period,
             {"--period 12"},
             "observations per cycle (12 monthly, 4 quarterly, 7 daily, ...),\n"
             "for the options below and for --auto; 0 means no season, as\n"
             "without --period. Several whole periods, ascending (24,168 for\n"
             "hourly data's days and weeks), are for --deseason mstl, or for\n"
             "--auto to choose among; periods that are not whole (7,365.25) for\n"
             "--auto alone, which takes them by Fourier terms."},
            {"--seasonal-diff", nullptr, "D", "0", "Season", set_seasonal_diff,
             {"--seasonal-diff 1"},
             "fit the series differenced D times at lag S (0 or 1), before the\n"
             "--diff differences: the ARMA describes (1 - B)^d (1 - B^S)^D y,\n"
             "forecasts are integrated back exactly, and the intervals come\n"
             "from the psi-weights of phi(B) (1 - B)^d (1 - B^S)^D against\n"
             "theta(B)."},
            {"--deseason", nullptr, "stl|mstl", "", "Season", set_deseason,
             {},
             "fit the series less the seasonal component of a seasonal-trend\n"
             "decomposition by loess (seasonal span 13 cycles, the other spans\n"
             "their defaults, no robustness passes); forecasts and bounds get\n"
             "back the seasonal value of the same phase in the last cycle.\n"
             "Needs three cycles: its smoother fits a line to each phase's\n"
             "values, and a line through two leaves no remainder to measure\n"
             "the noise of the intervals by. mstl: the same with one seasonal\n"
             "component per period of --period, each decomposed in turn with\n"
             "those spans, twice over with several; forecasts and bounds get\n"
             "back the sum of each component's value of the same phase in its\n"
             "last cycle, and the bounds widen by the variance of reusing each\n"
             "of them. A period with fewer than three cycles is left out with a\n"
             "warning."},
            {"--log", nullptr, nullptr, "", "Season", set_log,
             {},
             "fit log y (every value must be positive), before the seasonal\n"
             "step: forecasts are exp of the forecasts of log y, so medians of\n"
             "y, not means; the bounds are exp of the bounds, which keeps their\n"
             "coverage. For a season whose swing grows with the level."},
            {"--fourier", nullptr, "P:K,...", "", "Season", set_fourier,
             {"--fourier 52.18:3", place::below},
             "regressors for cycles of any length P above 2 observations (52.18\n"
             "weeks, 365.25 days, 24 and 168 hours): K pairs sin(2 pi k t / P),\n"
             "cos(2 pi k t / P), k = 1 .. K, 2 K at most P, t = 0 at the first\n"
             "observation, named S<k>-<P> and C<k>-<P>; a sine that is 0 at\n"
             "every t (2 K = P) is left out. Fitted as --xreg columns are (by\n"
             "the exact likelihood, css refused), after them; forecasts extend\n"
             "the columns exactly, so they need no --future rows."},
            {"--select", nullptr, "P,Q", "", "Order selection", set_select,
             {"--select 3,2", place::below},
             "fit every ARMA(p, q) with p <= P and q <= Q (with the chosen\n"
             "mean, trend and --diff) and rank them, the best marked. The\n"
             "objective counts the first p residuals as zero, which flatters\n"
             "larger p, so every candidate is judged on a common sample: its\n"
             "one-step residuals for observations P .. n-1, their sum of squares\n"
             "S', sigma'^2 = S' / (n - P), and the Gaussian log-likelihood L' of\n"
             "those n - P residuals; AIC' = -2 L' + 2 (k + 1) and\n"
             "BIC' = -2 L' + (k + 1) ln(n - P), k parameters plus sigma.\n"
             "Candidates with an AR or MA root of modulus below 1.01 (not\n"
             "stationary or not invertible) are listed after the ranked ones."},
            {"--criterion", nullptr, "C", "bic for --select, aicc for --auto",
             "Order selection", set_criterion,
             {"--criterion aic"},
             "what --select and --auto rank by on the common sample: aic, aicc\n"
             "(AIC' + 2 (k + 1)(k + 2) / (n - P - k - 2)) or bic (default bic\n"
             "for --select, aicc for --auto)."},
            {"--allow-inadmissible", nullptr, nullptr, "",
             "Order selection", set_allow_inadmissible,
             {},
             "rank the non-stationary and non-invertible candidates too."},
            {"--auto", nullptr, nullptr, "", "Automatic choice", set_auto,
             {"--auto", place::after, 69},
             "choose the model: d by KPSS tests of level stationarity at 5%\n"
             "(Bartlett-kernel long-run variance, trunc(4 (n/100)^(1/4)) lags,\n"
             "the p-value interpolated in the published critical values),\n"
             "repeated on the differences while they reject; the constant (a\n"
             "mean at d = 0, a drift at d = 1, none at d = 2) fitted with and\n"
             "without; every ARMA(p, q) within --max-order screened and the\n"
             "best few fitted (--auto-search), on all cores. The fitted\n"
             "admissible candidates are ranked as --select ranks them (AICc by\n"
             "default), each the best admissible fit of its starts, and the output\n"
             "gives the tests, d, the constant and the ranking. Warns of a chosen root below 1.05, a KPSS p-value within\n"
             "0.01 of 0.05 and a drift kept with |t| < 2."},
            {"--max-diff", nullptr, "D", "2", "Automatic choice", set_max_diff,
             {"--max-diff 1", place::after, 70},
             "the most differences --auto tries (default 2)."},
            {"--max-order", nullptr, "N|P,Q,T", "5,5,5", "Automatic choice", set_max_order,
             {"--max-order 3", place::below},
             "the orders --auto searches: p <= P, q <= Q, p + q <= T (N: all\n"
             "three; default 5,5,5), cut where the series is too short: T\n"
             "(and P, Q with it) to at most trunc(10 log10 n) (34 for\n"
             "n = 3000), then until the largest candidate has fewer\n"
             "parameters than the common sample has observations."},
            {"--auto-search", nullptr, "fast|exhaustive", "fast",
             "Automatic choice", set_auto_search,
             {"--auto-search exhaustive", place::below, 61},
             "which candidates --auto fits in full: fast (the default) judges\n"
             "each first by the criterion at a least-squares estimate\n"
             "(Levenberg-Marquardt steps from its starts, no min_wrapper\n"
             "search) and fits the best 3 from their estimates; exhaustive\n"
             "fits every one from its starts."},
            {"--by", nullptr, "KEY", "", "Many series", set_by,
             {"--by store", place::below},
             "FILE is a long-format CSV/TSV table: one row per observation,\n"
             "the series named by the key in column KEY (any text, exactly as\n"
             "the file writes it; keys that differ only by blanks or case get\n"
             "a warning), the value in --column VALUE. Every row has the\n"
             "fields of the first line (the header, or without one the first\n"
             "row). Rows of different keys may be interleaved; a key's\n"
             "observations keep the file's order. Every key is fitted\n"
             "with the options above, exactly as if its series were fitted\n"
             "alone, and gets one row, in order of first appearance. A key\n"
             "that cannot be fitted (too short, a missing value: empty, NA,\n"
             "null, NULL or NaN, which --method ml and css-ml fit as gaps, a\n"
             "value that is not finite) gets its error in its row and one\n"
             "line on standard error; the others are\n"
             "fitted, and the exit status is 3. A key's warnings\n"
             "(not invertible, ...) go in its row (csv: the last field,\n"
             "joined by \"; \"; jsonl: an array; not in a table); standard\n"
             "error gets, after the results, one line per kind of warning\n"
             "with the number of keys and the first three."},
            {"--time", nullptr, "T", "", "Many series", set_time,
             {"--time date", place::below},
             "a column that must increase within each key (numbers, or text\n"
             "such as ISO 8601 dates compared as text); only checked."},
            {"--jobs", nullptr, "N", "the cores this process may use", "Many series", set_jobs,
             {"--jobs 4", place::below},
             "worker threads (default: the cores this process may use); each\n"
             "fit runs on one thread, and the output is the same for any N.\n"
             "A single series' --select and --auto fit their candidates in\n"
             "parallel too, its --backtest its origins, and a long file of\n"
             "one number a line, or a --by file, is read in parts on them."},
            {"--format", nullptr, "F", "table", "Many series", set_format,
             {"--format csv", place::below},
             "table (aligned, printed at the end), csv (one row per key) or\n"
             "jsonl (one JSON object per key and line, each written as soon\n"
             "as it and the keys before it are done). --json means jsonl."},
            {"--forecast-file", nullptr, "F", "", "Many series", set_forecast_file,
             {"--forecast-file forecasts.csv", place::below, 55},
             "with --forecast: the forecasts in long format (key, h, value and\n"
             "the bounds loL, hiL of each level L), as CSV, in file F; needed\n"
             "with --format csv. Without it a table lists them after the fits\n"
             "and jsonl puts them in each object."},
            {"--verbose", nullptr, nullptr, "", "Many series", set_verbose,
             {},
             "with --by: every warning of every key on standard error too,\n"
             "one line each as it is written, in place of the lines per kind.\n"
             "A single series prints each warning in any case."},
            {"--holdout", nullptr, "H", "", "Accuracy", set_held_out,
             {"--holdout 12"},
             "fit on all but the last H observations with every option above\n"
             "(--auto, --select, --diff, ...), forecast those H and score the\n"
             "forecasts against the values held out."},
            {"--backtest", nullptr, "H", "", "Accuracy", set_held_out,
             {"--backtest 6 --origins 10 --step 2", place::below, 46},
             "rolling origin: K fits, to the first n - H - (K - 1) S, ...,\n"
             "n - H - S, n - H observations, each made afresh (--auto chooses\n"
             "again at each origin) and each forecasting H steps; scored per\n"
             "step h and pooled over all K H forecasts. Default K = 1, S = 1."},
            {"--origins", nullptr, "K", "1", "Accuracy", set_origins,
             {},
             ""},
            {"--step", nullptr, "S", "1", "Accuracy", set_step,
             {},
             ""},
            {"--accuracy-file", nullptr, "F", "", "Accuracy", set_accuracy_file,
             {"--accuracy-file accuracy.csv", place::after, 52},
             "with --by: the summary over keys as CSV in F (without it: after\n"
             "the table, as the last line of jsonl, or on standard error after\n"
             "csv rows)."},
            {"--forecast-file", nullptr, "F", "", "Accuracy", nullptr,
             {},
             "with --by: every origin's forecasts (key, train_n, h, actual,\n"
             "value and the bounds loL, hiL of each level) as CSV in F."},
            {"--forecast", nullptr, "H", "", "Output", set_forecast,
             {"--forecast 12", place::below},
             "forecasts for the H steps after the last observation, future\n"
             "residuals zero, the trend's time index running on, differencing\n"
             "undone; with --select from the best model. Each comes with\n"
             "prediction intervals from the psi-weights of the fitted ARIMA\n"
             "(differencing included) and the fitted sigma, sqrt(S / (n - 1))\n"
             "of the one-step residuals; they assume Gaussian errors and ignore\n"
             "the uncertainty of the estimated parameters."},
            {"--level", nullptr, "L1,L2,...", "80,95", "Output", set_level,
             {"--level 90"},
             "interval levels in percent (default 80,95)."},
            {"--residuals", nullptr, "FILE", "", "Output", set_residuals,
             {"--residuals res.csv", place::below},
             "write t, observation, fitted value and residual, one row per\n"
             "observation, as CSV (t counts from 0; fitted and residual are\n"
             "empty for the first d + p observations, which have none)."},
            {"--json", nullptr, nullptr, "", "Output", set_json,
             {"--json"},
             "one JSON object (with --select an array of them, in ranking\n"
             "order); numbers with 17 significant digits, null for a value that\n"
             "is not finite."},
            {"--help", "-h", nullptr, "", "Output", set_help,
             {},
             "this text."},
            {"--version", nullptr, nullptr, "", "Output", set_version,
             {},
             "the version of armafit."},
        };

        // The sections in the order in which the help prints them. A title is the key that joins
        // rows to a section: the group of a row must hold the same text, letter for letter, or the
        // row shows up in no section of the help or the reference, although find_option still
        // finds it. A section with nothing to add has an empty note and not a null pointer, since
        // the note's first character is read to test it.
        const help_section all_sections[] = {
            {"Input", ""},
            {"Model", ""},
            {"Season",
             "With --auto and --period and none of the three, --auto chooses: the seasonal strength\n"
             "max(0, 1 - var(remainder) / var(seasonal + remainder)) of the decomposition, and the F\n"
             "test of the S - 1 phase means beyond a continuous trend of linear pieces about a trend\n"
             "span long (exact on such a trend plus white noise); with a strength below 0.64 or a\n"
             "p-value of 0.05 or more, no season; else the seasonal difference or the adjustment,\n"
             "each with and without log, whichever forecasts the last S observations best (MASE)\n"
             "when fitted to the ones before them by --auto with orders up to 2,2,2 (within\n"
             "--max-order). The log is tried only where the series leaves it open: over its whole cycles, if the\n"
             "spread (coefficient of variation) of the cycles' standard deviations is 1.5 times or\n"
             "more that of their standard deviations over their means, the swing grows with the\n"
             "level and only log is tried; 1.5 times or more lower, only no log. The output gives\n"
             "the strength, the test, the spreads and the scores. With several periods each is\n"
             "tested on its own season of the MSTL decomposition (the strength against its\n"
             "remainder, the phase means of the series less the other seasons); the MSTL\n"
             "adjustment at those that pass (with three cycles or more), with and without log, and\n"
             "Fourier terms at them (the exact methods only), with and without log, are scored on\n"
             "the last cycle of the longest of them, or no season where none passes; ties go to the\n"
             "MSTL adjustment. Where none passes but a period's phase means reject with its strength\n"
             "below 0.64 (a cycle that wanders in length), the options are built on every period\n"
             "whose phase means reject, and no season is scored last beside them, so the held-out\n"
             "cycle decides. Fourier terms follow a smooth season with a few coefficients and\n"
             "carry it forward exactly, the adjustment a season of any shape or slowly changing.\n"
             "Each Fourier option's pairs per period are chosen on the training part by the AICc of\n"
             "the regression with ARIMA errors, one more pair for one period at a time, the errors'\n"
             "order found once by --auto at one pair per period; the whole series is then fitted\n"
             "with those pairs, its errors searched by --auto. A period that is not whole is tested\n"
             "at its nearest whole period and taken by Fourier terms alone.\n"
             "Every key of --by gets its own choice."},
            {"Order selection",
             "Every candidate is fitted from up to three starts (the default one, a Hannan-Rissanen\n"
             "start from regressions on a long autoregression's residuals, and the admissible\n"
             "candidate one order smaller with a zero added), each one min_wrapper call and the\n"
             "polish; a candidate keeps the lowest admissible fit (the lowest objective with\n"
             "--allow-inadmissible, which runs every start and a fourth, the end of least-squares\n"
             "steps from the first two, since a lowest objective outside the unit circle is seldom\n"
             "reached by a search). A start whose first call leaves the unit circle is not polished;\n"
             "the starts stop once two admissible fits agree to 1e-10 (one of them unpolished) or two\n"
             "have left the circle. The output says how many starts ran and which one won."},
            {"Automatic choice", ""},
            {"Many series",
             "On a terminal, standard error shows keys done, fits per second and time left while\n"
             "the work takes more than a second, in the terminal's width; while rows go to a pipe,\n"
             "they go out once a second with the line wiped first. SIGINT or SIGTERM stops between\n"
             "two keys: the rows and forecasts of the keys done are written whole, one line says how\n"
             "many, and the exit status is 130 or 143."},
            {"Accuracy",
             "The measures, as defined by Hyndman and Koehler (2006) and used in the M-competitions,\n"
             "with the error e = actual - forecast (a positive bias: forecasts too low):\n"
             "  mae         mean |e|\n"
             "  rmse        sqrt(mean e^2)\n"
             "  mape        mean 100 |e| / |actual|, leaving out the actuals that are 0\n"
             "  smape       mean 200 |e| / (|actual| + |forecast|): on the scale 0 .. 200, leaving\n"
             "              out the forecasts where both are 0\n"
             "  mase        mean |e| / s, s the mean |y_t - y_{t-1}| of that origin's training part:\n"
             "              the in-sample error of the naive forecast (below 1: better than it);\n"
             "              with --period S the seasonal naive one's, the mean |y_t - y_{t-S}|\n"
             "  bias        mean e\n"
             "  coverageL   the share of actuals inside the L% prediction interval (one per --level)\n"
             "  winklerL    the interval score: the mean of the interval's width plus 2 / alpha\n"
             "              times the distance of an actual outside it, alpha = 1 - L / 100 (lower\n"
             "              is better; it rewards narrow intervals that cover)\n"
             "A mean of no terms (mape with every actual 0) is nan, null in JSON. A training part that\n"
             "the naive forecast fits without an error (a constant one) makes MASE undefined (inf, or\n"
             "nan where the forecast is exact too), with a warning naming the origin. With --by each key\n"
             "gets one row of its pooled measures, and a key too short for the origins an error row\n"
             "while the others go on; the summary gives the mean and median of each measure over the\n"
             "keys scored and the coverage pooled over all their forecasts."},
            {"Output",
             "Every JSON member and CSV column, its type and when it is there: docs/output.md."},
        };
    }

    // The order of the rows carries meaning: a row with empty help belongs to the nearest row
    // above that has help, so --origins and --step have to stay right behind --backtest. A row
    // with help put between them would change whose help they point to.
    const std::vector<option_row>& option_rows()
    {
        // The vector is a copy of the array, made on the first call; a static local is initialised
        // once even when several threads arrive together. The entries hold pointers to string
        // literals, so copying them copies no text, and the returned reference holds for as long
        // as the program runs.
        static const std::vector<option_row> rows(std::begin(all_rows), std::end(all_rows));
        return rows;
    }

    const std::vector<help_section>& help_sections()
    {
        static const std::vector<help_section> sections(std::begin(all_sections),
                                                        std::end(all_sections));
        return sections;
    }

    // Whole names are compared, so --forecast does not match --forecast-file, and an abbreviation
    // or a form such as --period=12 finds nothing. The result points into the vector of
    // option_rows, which does not change, so the caller may keep it and must not free it. A name
    // without a row gives a null pointer, which the caller has to test.
    const option_row* find_option(const std::string& name)
    {
        // Rows without an action are for the help alone and are passed over: FILE, which is no
        // option, and the second --forecast-file row, the one in the section on accuracy. The
        // first one, which has set_forecast_file, is thus the one found. alias is null for a row
        // with no short form and is tested before the comparison, as comparing a std::string with
        // a null pointer is undefined.
        for (const option_row& row : option_rows())
            if (row.action && (name == row.name || (row.alias && name == row.alias)))
                return &row;
        return nullptr;
    }
}
