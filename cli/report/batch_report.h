#ifndef ARMAFIT_CLI_BATCH_REPORT_H
#define ARMAFIT_CLI_BATCH_REPORT_H

#include "report.h"
#include "warning_summary.h"

#include "batch/analyse_batch.h"

#include <string>
#include <vector>

namespace armafit_cli
{
    using armafit::batch::batch_outcome;

    // What every row of a batch holds, known before anything is fitted: the parameter
    // columns of the largest model that any key can get, and the interval levels.
    struct batch_columns
    {
        armafit::analysis::model_spec largest;
        std::vector<double> levels;
        bool exact = false; // fitted by the exact likelihood: its columns too
        // The regressors' columns, after the parameters: each key's coefficient of that
        // name (a "mean" or "drift" coefficient goes in the parameter column of its name).
        std::vector<std::string> regressors;
    };

    // key, model, p, q, n, ar1 .. arP, ma1 .. maQ, the deterministic terms that are on,
    // the regressors, sigma, neg_log_likelihood, aic, bic, (exact: method, loglik, aicc, missing,) refits,
    // admissible, ljung_box_p, error, warnings.
    std::vector<std::string> batch_header(const batch_columns& columns);

    // One key's row, as the header names it: numbers as the single-series table prints
    // them; a parameter that the key's model lacks, and a Ljung-Box p-value that was not
    // computed, empty; for a key that failed only key, n and error. The warnings cell is
    // left empty: the caller fills it (joined_texts) once every value of the key is
    // formatted, since values that are not finite are warned about too.
    //   ensures: as many cells as batch_header
    std::vector<std::string> batch_cells(const batch_columns& columns, const std::string& key,
                                         const batch_outcome& outcome, non_finite_list& non_finite);

    // One key as one line of JSON, up to its warnings: "{", "key" (and for a key that is not
    // valid UTF-8 "key_bytes", its bytes in base64), then the members of the
    // single-series JSON object of the fit (with a selection, of the best candidate, selection
    // members included); for a key that failed "key", "n" and "error". batch_json_end closes
    // it once every value of the key is formatted. docs/output.md lists the members.
    std::string batch_json_start(const std::string& key, const batch_outcome& outcome,
                                 non_finite_list& non_finite);

    // The end of a key's JSON line: ', "warnings": [...]' with each text a string ([] for
    // none), the closing brace and the line end.
    std::string batch_json_end(const std::vector<key_warning>& warnings);

    // key, h, value, then loL and hiL for each interval level L: the long format of the
    // forecasts.
    std::vector<std::string> forecast_header(const batch_columns& columns);

    // The forecast rows of one key, h = 1 .. H; none for a key that failed.
    std::vector<std::vector<std::string>> forecast_cells(const std::string& key,
                                                         const batch_outcome& outcome,
                                                         non_finite_list& non_finite);

    // cells as one CSV line: a cell is quoted (inner quotes doubled) when it holds a comma,
    // a quote, a line end or blanks at either end, which a reader would otherwise take apart.
    std::string csv_line(const std::vector<std::string>& cells);
}

#endif
