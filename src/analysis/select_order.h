#ifndef ARMAFIT_ANALYSIS_SELECT_ORDER_H
#define ARMAFIT_ANALYSIS_SELECT_ORDER_H

#include "analysis_warning.h"
#include "criteria.h"
#include "fitted_model.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // Called after each candidate's fit with the fits done and the total.
        typedef std::function<void(int64_t done, int64_t total)> progress_callback;

        // Runs body(i) for every i in [0, count), one after another or on several threads
        // at once, and returns when all have run. Empty: one after another, here.
        typedef std::function<void(int64_t count, const std::function<void(int64_t)>& body)>
            index_runner;

        // One candidate of an order selection.
        struct candidate
        {
            fitted_model fit;
            common_sample common;  // judged on observations P .. n-1
            double score = 0.0;    // the ranking criterion: common.aic or common.bic
            bool estimable = true; // score is a number
            bool ranked = false;   // takes part in the ranking
            int64_t rank = 0;      // 1 is the best; 0 when not ranked
        };

        // The refusals of an order selection up to ARMA(P, Q) with the terms of terms on n
        // observations, before anything is fitted: the largest candidate's k + 1
        // parameters (sigma too) must be fewer than n, and fewer than the n - P
        // observations of the common sample.
        //   throws: analysis_error saying which limit the orders pass
        void check_selection_limits(const model_spec& terms, int32_t P, int32_t Q, int64_t n);

        // Fits every ARMA(p, q), p <= P, q <= Q, with the deterministic terms of terms, each
        // from default_start, to y[0 .. n-1] (the series as fitted, y_original * 2^-e), and
        // returns them on the original scale in this order: the ranked ones by score, best
        // first; then the inadmissible ones (a root modulus below 1.01) unless
        // allow_inadmissible ranks them too; then those that are not estimable. Ties keep
        // the order p, then q. When no candidate is admissible the estimable ones are
        // ranked all the same and warnings says so. The candidates are fitted through
        // run_each, each wholly on one thread, so the result is the same however it spreads
        // them; progress is called by one thread at a time.
        //   requires: check_selection_limits passed
        //   throws:   analysis_error when no candidate is estimable
        std::vector<candidate> select_order(const model_spec& terms, int32_t P, int32_t Q,
                                            const double* y, int64_t n, int e, bool polish,
                                            criterion rank_by, bool allow_inadmissible,
                                            std::vector<analysis_warning>& warnings,
                                            const progress_callback& progress,
                                            const index_runner& run_each = index_runner());
    }
}

#endif
