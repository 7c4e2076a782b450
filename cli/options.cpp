/*
 * Reads the command line into one options value and refuses options that contradict each other.
 * parse_options walks the arguments, and take_option hands each option to the action of its row in
 * the option table. A set of the names seen records what was typed, since a value equal to its
 * default would not show it. The checks then run in a fixed order, because some also fill in
 * settings that later ones read, such as the method and the output format. From the finished
 * options, analysis_request_of builds the request for the analysis, and output_paths pairs each
 * output option with its path.
 */
#include "options.h"

#include "option_table.h"

#include "read/input_error.h"
#include "read/quoted.h"

#include <set>

namespace armafit_cli
{
    namespace
    {
        typedef std::set<std::string> given_set; // the options seen, -h as --help

        bool has(const given_set& given, const char* name) { return given.count(name) != 0; }

        std::string list(const std::vector<std::string>& names)
        {
            std::string text;
            // The comma goes before each name but the first, so one name stands alone and no names
            // give "".
            for (size_t i = 0; i < names.size(); ++i)
                text += (i ? ", " : "") + names[i];
            return text;
        }

        // One option at argv[i] (and its value at argv[i + 1] unless given as --opt=VALUE)
        // into o; i ends at the last argument it took.
        void take_option(int argc, char** argv, int& i, options& o, given_set& given)
        {
            const std::string arg = argv[i];
            std::string name = arg, value;
            bool has_value = false;
            // Only the first '=' splits, so a value may hold more of them: "--sep==" is --sep with
            // the value "=". An argument with a single dash is never split and is looked up whole.
            const size_t equals = arg.find('=');
            if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos)
            {
                name = arg.substr(0, equals);
                value = arg.substr(equals + 1);
                has_value = true;
            }
            const option_row* row = find_option(name);
            if (!row)
                throw input_error("unknown option " + quoted(arg) + " (see --help)");
            // has_value is tested rather than value, so "--help=" is refused as well although its
            // value is empty.
            if (!row->argument && has_value)
                throw input_error(name + " takes no value");
            if (row->argument && !has_value)
            {
                if (i + 1 >= argc)
                    throw input_error(name + " needs a value (see --help)");
                // The next argument is the value whatever it looks like, so a negative number or a
                // lone "-" can follow an option. Moving i here keeps the loop of parse_options
                // from reading the value again as an option or a file.
                value = argv[++i];
            }
            // The action runs before the test for a repeated option, so a bad second value is
            // reported as bad rather than as given twice. The row's own name goes into the set,
            // which makes -h and --help count as the same option.
            row->action(name, value, o);
            // A second value would silently replace the first, which is seldom what was meant.
            if (!given.insert(row->name).second)
                throw input_error(name + " is given twice: give each option once");
        }

        // --select and --auto choose what the other model options fix, and the options
        // that tune a choice need the choice.
        // Several periods are for the MSTL adjustment alone.
        void check_periods(const options& o)
        {
            using armafit::analysis::deseason_method;
            // A period that is not whole passes only with --auto and no season option given, the
            // one case in which Fourier terms are chosen at it.
            if (!o.non_whole.empty() && (!o.automatic || o.season_given))
                throw input_error("--period: " + o.non_whole + " is not a whole number of observations: the "
                                  "seasonal transforms take whole periods, Fourier terms (--fourier " +
                                  o.non_whole + ":K) any period, and --auto without them chooses Fourier "
                                  "terms at it");
            // Empty means that no list of several periods was given, so the rules below do not
            // apply.
            if (o.periods.empty())
                return;
            if (o.seasonal_diff > 0)
                throw input_error("--seasonal-diff takes one period, not several: take the seasons "
                                  "out with --deseason mstl");
            if (o.deseason == deseason_method::stl)
                throw input_error("--deseason stl takes one period: several take --deseason mstl");
            // Without a --deseason method, only --auto can decide what to do with several periods;
            // with mstl neither this test nor the one above applies.
            if (o.deseason == deseason_method::none && !o.automatic)
                throw input_error("several periods are taken out by --deseason mstl, or chosen "
                                  "from by --auto");
        }

        void check_model_options(options& o, const given_set& given)
        {
            if (o.select && (has(given, "--ar") || has(given, "--ma") || o.start_given))
                throw input_error("--select chooses the orders itself: drop --ar, --ma and --start");
            // A separator of 0 stands for none given, which works because parse_separator never
            // returns it for a value of one ordinary character.
            if (o.separator != 0 && !o.column.given)
                throw input_error("--sep splits the fields of --column, which is not given");
            if (o.automatic)
            {
                // Picks the first conflict in this order, so "--auto --diff 1 --ar 2" is told to
                // drop --ar and --ma, and --diff is named on the next try. --diff is looked up in
                // given because --diff 0 conflicts too and its value alone may not show that it
                // was typed.
                const std::string chosen = o.select                                 ? "--select"
                                         : has(given, "--ar") || has(given, "--ma") ? "--ar and --ma"
                                         : o.start_given                            ? "--start"
                                         : has(given, "--diff")                     ? "--diff"
                                         : o.model.mean || o.model.drift            ? "--mean and --drift"
                                         : o.model.quadratic                        ? "--quadratic"
                                         : o.allow_inadmissible                     ? "--allow-inadmissible"
                                                                                    : "";
                if (!chosen.empty())
                    throw input_error("--auto chooses the differencing, the constant and the orders "
                                      "itself (admissible models only): drop " + chosen);
                // Only a criterion the user did not choose is replaced; o.rank_by cannot tell a
                // typed value from a default, so the set decides.
                if (!has(given, "--criterion"))
                    o.rank_by = armafit::analysis::criterion::aicc;
            }
            // Must come before the test for a missing season length, which accepts a list of
            // periods as that length: by then --seasonal-diff or --deseason stl with several
            // periods has been refused.
            check_periods(o);
            if ((o.seasonal_diff > 0 || o.deseason != armafit::analysis::deseason_method::none) &&
                o.period == 0 && o.periods.empty())
                throw input_error(std::string(o.seasonal_diff > 0 ? "--seasonal-diff" : "--deseason") +
                                  " needs the season's length: give --period S");
            if (o.seasonal_diff > 0 && o.deseason != armafit::analysis::deseason_method::none)
                throw input_error("--seasonal-diff and --deseason both take the season out: give one");
            // When both limits are given without --auto, the message names --max-diff alone.
            const bool max_diff_given = has(given, "--max-diff");
            if ((max_diff_given || has(given, "--max-order")) && !o.automatic)
                throw input_error(std::string(max_diff_given ? "--max-diff" : "--max-order") +
                                  " limits the search of --auto, which is not given");
            if (has(given, "--auto-search") && !o.automatic)
                throw input_error("--auto-search says how --auto searches, which is not given");
            // Without --method, regressors or Fourier terms take ml, and other fits take the
            // default for an automatic or a fixed model. check_regressor_options reads o.method
            // afterwards, so this must be settled first; any css it refuses was then asked for by
            // the user.
            if (!has(given, "--method"))
                o.method = o.xreg.empty() && o.fourier.empty()
                               ? armafit::analysis::default_method(o.automatic)
                               : armafit::analysis::estimation_method::ml;
            if (has(given, "--criterion") && !o.select && !o.automatic)
                throw input_error("--criterion ranks the fits of --select or --auto, neither of which is given");
            // --allow-inadmissible together with --auto was already refused above, so this catches
            // it on a fit of fixed orders.
            if (o.allow_inadmissible && !o.select)
                throw input_error("--allow-inadmissible changes the ranking of --select, which is not given");
        }

        // A backtest's options agree with each other and with the rest.
        void check_backtest_options(const options& o, const given_set& given)
        {
            // Past this point both options are handled through o.backtest, and holdout serves to
            // name in a message the one that was typed.
            const bool holdout = has(given, "--holdout"), backtest = has(given, "--backtest");
            if (holdout && backtest)
                throw input_error("--holdout H is --backtest H --origins 1: give one of them");
            if ((has(given, "--origins") || has(given, "--step")) && !backtest)
                throw input_error("--origins and --step set the origins of --backtest, which is not given");
            if (!o.accuracy_file.empty() && (o.backtest == 0 || !o.by.given))
                throw input_error("--accuracy-file writes the summary over keys of --holdout or "
                                  "--backtest with --by");
            // The rules above must also catch options that lack a backtest, so the early return
            // comes after them.
            if (o.backtest == 0)
                return;
            const std::string option = holdout ? "--holdout" : "--backtest";
            // --forecast is named first when both conflict; the value stays "" when neither is
            // present.
            const std::string other = o.horizon > 0 ? "--forecast"
                                    : !o.residuals_file.empty() ? "--residuals"
                                                                : "";
            if (!other.empty())
                throw input_error(option + " forecasts the values it holds out: drop " + other);
        }

        // The options of many series (--by) against those of one, and what is printed where.
        void check_output_options(options& o, const given_set& given)
        {
            // --future counts as a forecast even without --forecast, so --level and
            // --forecast-file are accepted with it.
            const bool forecasts = o.horizon > 0 || !o.future_file.empty();
            if (has(given, "--level") && !forecasts && o.backtest == 0)
                throw input_error("--level sets the intervals of --forecast, which is not given");
            const bool batch = o.by.given;
            if (batch && !o.column.given)
                throw input_error("--by needs --column VALUE: the column that holds the observations");
            const bool format_given = has(given, "--format");
            if (!batch)
            {
                // The first of these found is the one reported. --format is looked up in given,
                // since its value alone does not tell whether it was typed.
                const std::string batch_only = o.time.given             ? "--time"
                                             : format_given             ? "--format"
                                             : !o.forecast_file.empty() ? "--forecast-file"
                                                                        : "";
                if (!batch_only.empty())
                    throw input_error(batch_only + " is for many series: give the key column with --by");
            }
            if (batch && !o.residuals_file.empty())
                throw input_error("--residuals writes the residuals of one series, not of a batch (--by)");
            // Here --json is turned into the jsonl format, so a typed --format must agree with it.
            // This has to precede the csv test below, which reads o.format.
            if (batch && o.json)
            {
                if (format_given && o.format != output_format::jsonl)
                    throw input_error("--json with --by is --format jsonl: give one of them");
                o.format = output_format::jsonl;
            }
            // Only a batch can fail here, because --forecast-file without --by was refused above.
            // A backtest counts as a source of forecasts as well.
            if (!o.forecast_file.empty() && !forecasts && o.backtest == 0)
                throw input_error("--forecast-file writes the forecasts of --forecast H, which is not given");
            if (batch && o.format == output_format::csv && forecasts && o.forecast_file.empty())
                throw input_error("--format csv holds one row per key: write the forecasts, one row "
                                  "per key and step, with --forecast-file FILE");
        }

        // Regressors are columns of a table, fitted by the exact likelihood, and a forecast
        // with them needs their future values, which only they need.
        void check_regressor_options(options& o)
        {
            const bool xreg = !o.xreg.empty(), future = !o.future_file.empty();
            if (future && !xreg)
                throw input_error("--future gives the future values of --xreg columns, which are not given");
            // Fourier terms need no table, so this test stands before the return for a missing
            // --xreg.
            if (!o.fourier.empty() && o.method == armafit::analysis::estimation_method::css)
                throw input_error("--method css cannot fit --fourier: its columns are fitted by the "
                                  "exact likelihood (--method ml or css-ml)");
            if (!xreg)
                return;
            if (!o.column.given)
                throw input_error("--xreg takes columns of a table: give the series' column with --column");
            if (o.method == armafit::analysis::estimation_method::css)
                throw input_error("--method css cannot fit --xreg: regressors are fitted by the exact "
                                  "likelihood (--method ml or css-ml)");
            // A column cannot be both a regressor and the series, the key or the time. The key and
            // time names count only if those options were given, and the message tests the roles
            // in the same order, so a name that matches two is reported as the first.
            for (const std::string& name : o.xreg)
                if (name == o.column.name || (o.by.given && name == o.by.name) ||
                    (o.time.given && name == o.time.name))
                    throw input_error("--xreg: column " + quoted(name) + " is already the " +
                                      (name == o.column.name ? "series (--column)"
                                       : o.by.given && name == o.by.name ? "key (--by)"
                                                                         : "time (--time)"));
            if (o.backtest > 0 && future)
                throw input_error("--future gives the regressors after the last observation, which a "
                                  "backtest does not forecast: its origins take the file's own later rows");
            // The reverse is allowed: --future without --forecast passes and counts as a forecast
            // in check_output_options.
            if (o.horizon > 0 && !future)
                throw input_error("--forecast with --xreg needs the regressors over the horizon: give "
                                  "--future FILE");
        }

        void check_start(const options& o)
        {
            if (!o.start_given)
                return;
            // A regression's search is over the ARMA coefficients; beta follows from them.
            model_spec searched = o.model;
            // Works on a copy, so o.model keeps its mean, drift and quadratic terms for the fit;
            // only the count of expected start values leaves them out.
            if (!o.xreg.empty() || !o.fourier.empty())
                searched.mean = searched.drift = searched.quadratic = false;
            // The orders are final here, since --start with --select or --auto was refused by
            // check_model_options. The names give the expected count and also appear in the
            // message, so the user sees which values to supply.
            const std::vector<std::string> names = parameter_names(searched);
            if (o.start.size() != names.size())
                throw input_error("--start: " + std::to_string(o.start.size()) +
                                  (o.start.size() == 1 ? " value" : " values") + " given, the model has " +
                                  std::to_string(names.size()) +
                                  (names.empty() ? "" : " (" + list(names) + ")"));
        }
    }

    options parse_options(int argc, char** argv)
    {
        options o;
        std::vector<std::string> files;
        given_set given;
        bool options_ended = false;
        // Starts at 1 because argv[0] is the program. take_option may advance i by one more for a
        // value.
        for (int i = 1; i < argc; ++i)
        {
            const std::string arg = argv[i];
            // "-" and an empty argument count as files, and after "--" everything does, so a file
            // called "-x" can be given as "-- -x". Without the "--" it would be looked up as an
            // option.
            if (options_ended || arg == "-" || arg.size() < 2 || arg[0] != '-')
                files.push_back(arg);
            else if (arg == "--")
                options_ended = true;
            else
                take_option(argc, argv, i, o, given);
        }
        // Help and version need neither an input file nor options that agree, so they skip the
        // checks. An unknown or repeated option still fails, as take_option throws inside the
        // loop.
        if (o.help || o.version)
            return o;
        // The order matters: this call sets the method that check_regressor_options tests, and
        // refuses --start with a search before check_start counts its values.
        check_model_options(o, given);
        check_backtest_options(o, given);
        check_regressor_options(o);
        check_output_options(o, given);
        check_start(o);
        // Files are counted last, so options that conflict are reported before a missing input
        // file.
        if (files.empty())
            throw input_error("no input file (see --help)");
        if (files.size() > 1)
            throw input_error("one input file only, not " + quoted(files[0]) + " and " +
                              quoted(files[1]));
        o.file = files[0];
        // Standard input cannot be counted on to be read twice, as a pipe is used up by the first
        // pass.
        if (!o.xreg.empty() && o.file == "-")
            throw input_error("--xreg reads the input a second time for its columns: give a file, "
                              "not standard input");
        return o;
    }

    std::vector<output_path> output_paths(const options& o)
    {
        // An option that was not given still has its entry, with an empty path.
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
        r.periods = o.periods;
        r.cycle_periods = o.cycle_periods;
        r.seasonal_diff = o.seasonal_diff;
        r.deseason = o.deseason;
        r.log = o.log;
        // The season is left to the search only when --auto has some period to work with, whether
        // whole, several or cyclic, and the user has not settled the treatment with a season
        // option.
        r.choose_season = o.automatic && (o.period > 0 || !o.periods.empty() || !o.cycle_periods.empty()) &&
                          !o.season_given;
        r.method = o.method;
        r.fourier = o.fourier;
        r.scale = o.scale;
        r.polish = o.polish;
        // Without --start the request keeps the start it was constructed with.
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
        // A backtest forecasts as many steps as it holds out, so --backtest 12 gives a horizon of
        // 12. Nothing is lost by overriding o.horizon, because check_backtest_options refuses
        // --forecast beside a backtest.
        r.horizon = o.backtest > 0 ? o.backtest : o.horizon;
        r.levels = o.levels;
        // Residuals are asked for only when there is a file to write them to.
        r.keep_residuals = !o.residuals_file.empty();
        return r;
    }
}
