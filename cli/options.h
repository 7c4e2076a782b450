#ifndef ARMAFIT_CLI_OPTIONS_H
#define ARMAFIT_CLI_OPTIONS_H

#include "read/read_series.h"
#include "report/same_file.h"

#include "analysis/analyse_series.h"
#include "analysis/likelihood/estimation_method.h"
#include "analysis/model_spec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace armafit_cli
{
    using armafit::analysis::model_spec;

    // The highest AR or MA order accepted.
    using armafit::analysis::max_order;

    // The longest forecast accepted.
    using armafit::analysis::max_horizon;

    // The longest season accepted for --period.
    const int64_t max_period = 1000000;

    // The most worker threads accepted for --jobs.
    const int64_t max_jobs = 1024;

    // How a batch (--by) prints its results; a single series prints a table or --json.
    enum class output_format
    {
        table,
        csv,
        jsonl
    };

    // Everything the command line asks for.
    struct options
    {
        model_spec model;
        bool start_given = false;
        std::vector<double> start;
        bool polish = true;
        bool scale = true;
        // --method: css (the conditional fit), ml or css-ml (the exact likelihood, which
        // also reads missing values as gaps)
        armafit::analysis::estimation_method method = armafit::analysis::estimation_method::css;
        int32_t diff = 0;
        int32_t period = 0;             // --period S: observations per cycle, 0: none
        std::vector<int32_t> periods;   // --period S1,S2,...: several, ascending; period 0
        // --period with one not whole (7,365.25): every period here, period and periods
        // then empty, for --auto's Fourier terms; non_whole names the first such.
        std::vector<double> cycle_periods;
        std::string non_whole;
        int32_t seasonal_diff = 0;      // --seasonal-diff D
        armafit::analysis::deseason_method deseason = armafit::analysis::deseason_method::none;
        bool log = false;               // --log
        bool season_given = false;      // one of the three above: --auto then keeps them
        bool select = false;
        int32_t select_p = 0;
        int32_t select_q = 0;
        // What --select and --auto rank by: BIC for --select, AICc for --auto, unless
        // --criterion says.
        armafit::analysis::criterion rank_by = armafit::analysis::criterion::bic;
        bool automatic = false;     // --auto: d, the constant and the orders chosen
        int32_t max_diff = armafit::analysis::max_diff_default;
        armafit::analysis::order_limits max_order{5, 5, 5};
        armafit::analysis::search_kind search = armafit::analysis::search_kind::fast;
        bool allow_inadmissible = false;
        int64_t horizon = 0;
        std::vector<double> levels{80.0, 95.0}; // percent
        std::string residuals_file;              // empty: none written
        column_choice column;
        char separator = 0; // 0: detected from the file's first line
        // --xreg: regressor columns of the input table, by header name, in the order given
        std::vector<std::string> xreg;
        std::string future_file;       // --future: their values over the horizon
        // --fourier P:K,...: sine and cosine pairs, regressors after the --xreg columns
        std::vector<armafit::analysis::fourier_term> fourier;
        column_choice by;              // the key column of a long-format file: a batch
        column_choice time;            // with by: checked to increase within each key
        int jobs = 0;                  // worker threads; 0 means every available core
        output_format format = output_format::table;
        std::string forecast_file;     // with by: the long-format forecasts go here, as CSV
        bool verbose = false;          // with by: each key's warnings on standard error too
        // --holdout H (one origin) or --backtest H --origins K --step S: score forecasts
        // of values held out instead of forecasting the future.
        int64_t backtest = 0;          // H; 0: no backtest
        int64_t origins = 1;
        int64_t step = 1;
        std::string accuracy_file;     // with by: the summary over keys goes here, as CSV
        bool json = false;
        bool help = false;
        bool version = false;
        std::string file;
    };

    // Parses argv[1 .. argc-1]; --opt VALUE and --opt=VALUE both work, "--" ends the
    // options and "-" is standard input.
    //   ensures: with neither help nor version, file is set and every value is in range
    //   throws:  input_error naming the option or value at fault
    options parse_options(int argc, char** argv);

    // Every file that an option names for the run to write, each with its option, "" for
    // those not given: the one list that refuse_same_file checks pair by pair.
    std::vector<output_path> output_paths(const options& o);

    // What the options ask of each series.
    armafit::analysis::analysis_request analysis_request_of(const options& o);
}

#endif
