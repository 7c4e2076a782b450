#ifndef ARMAFIT_CLI_BACKTEST_REPORT_H
#define ARMAFIT_CLI_BACKTEST_REPORT_H

#include "report.h"
#include "warning_summary.h"

#include "analysis/accuracy/accuracy_summary.h"
#include "analysis/accuracy/backtest.h"
#include "batch/backtest_batch.h"

#include <string>
#include <vector>

namespace armafit_cli
{
    using armafit::analysis::accuracy_measures;
    using armafit::analysis::accuracy_summary;
    using armafit::analysis::backtest_result;
    using armafit::batch::backtest_outcome;

    // The table of a backtest: the plan, each origin's model, its forecasts against the
    // actuals with their intervals, and the measures per horizon and pooled.
    std::string backtest_table(const backtest_result& b, non_finite_list& non_finite);

    // The same as one JSON object; docs/output.md lists its members.
    std::string backtest_json(const backtest_result& b, non_finite_list& non_finite);

    // The warnings of every origin's analysis, in order, each text prefixed with its origin.
    std::vector<armafit::analysis::analysis_warning> backtest_warnings(const backtest_result& b);

    // key, n, model, origins, horizon, count, mae, rmse, mape, smape, mase, bias, then
    // coverageL and winklerL for each level L, error, warnings: one row of a batch's
    // backtest per key.
    std::vector<std::string> backtest_header(const std::vector<double>& levels);

    // One key's row, as the header names it, with the pooled measures; for a key that
    // failed only key, n and error. The warnings cell is left for the caller.
    //   ensures: as many cells as backtest_header
    std::vector<std::string> backtest_cells(const std::vector<double>& levels,
                                            const std::string& key, const backtest_outcome& out,
                                            non_finite_list& non_finite);

    // One key as one JSON line up to its warnings: "key" (and "key_bytes"), "n", "model",
    // "origins", "horizon", "step", "pooled", "by_horizon"; for a key that failed "key",
    // "n" and "error". batch_json_end closes it.
    std::string backtest_json_start(const std::string& key, const backtest_outcome& out,
                                    non_finite_list& non_finite);

    // key, train_n, h, actual, value, then loL and hiL for each level L: the long format of
    // a batch's backtest forecasts, one row per key, origin and step.
    std::vector<std::string> backtest_forecast_header(const std::vector<double>& levels);

    // The forecast rows of one key, origin by origin (oldest first), h = 1 .. H; none for a
    // key that failed.
    std::vector<std::vector<std::string>> backtest_forecast_cells(const std::string& key,
                                                                  const backtest_outcome& out,
                                                                  non_finite_list& non_finite);

    // The summary over keys: measure, keys, mean, median, pooled (coverage only) as CSV
    // lines with a header; as one JSON line {"summary": {...}}; as an aligned table.
    std::string summary_csv(const accuracy_summary& s);
    std::string summary_json(const accuracy_summary& s, int64_t failed);
    std::string summary_table(const accuracy_summary& s, int64_t failed);
}

#endif
