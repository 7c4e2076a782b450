#ifndef ARMAFIT_CLI_REPORT_H
#define ARMAFIT_CLI_REPORT_H

#include "checked_number.h"

#include "analysis/analyse_series.h"

#include <cstdio>
#include <string>
#include <vector>

namespace armafit_cli
{
    using armafit::analysis::analysis_result;

    // The table of an analysis: with a selection its ranking first, then the fit (model,
    // series, n, each parameter with its standard error, sigma, neg_log_likelihood, aic,
    // bic, with an exact method its method, likelihood, loglik, aicc and gaps, refits, roots,
    // Ljung-Box), then the forecasts with their intervals.
    std::string result_table(const analysis_result& r, non_finite_list& non_finite);

    // The same as JSON: one object for a fit, an array of candidate objects in ranking
    // order for a selection. A candidate has every member of a fit's object (null for the
    // diagnostics and forecasts of all but the best), then those of its ranking and
    // samples; docs/output.md lists them all.
    std::string result_json(const analysis_result& r, non_finite_list& non_finite);

    // The members of the JSON object of the analysed fit (with a selection, of the best
    // candidate), without braces, each line starting with indent; prefix names its values
    // in warnings. For front ends that wrap the object in their own (one per key of a
    // batch, say).
    std::string fit_json_members(const analysis_result& r, const std::string& indent,
                                 const std::string& prefix, non_finite_list& non_finite);

    // The name of the seasonal transforms of s, e.g. "log, seasonal difference at lag 12";
    // "none" for none.
    std::string transforms_text(const armafit::analysis::seasonal_treatment& s);

    // Rows of a table (the header first) with columns padded to their widest cell, two
    // blanks apart.
    //   requires: cells not empty, every row as long as the first
    std::string aligned_table(const std::vector<std::vector<std::string>>& cells);

    // Writes CSV with a header to out: t (from 0), observation, fitted value (observation
    // - residual) and residual for every observation of y; fitted and residual are empty
    // where the model computes no residual (the first diff + p observations; of an exact
    // fit, a gap and an observation whose differences reach a gap), and the observation
    // of a gap too. Written in blocks, never the whole text at once.
    //   requires: r was made with keep_residuals from the same y
    //   ensures:  false when a write failed
    bool write_residuals_csv(std::FILE* out, const analysis_result& r, const std::vector<double>& y);
}

#endif
