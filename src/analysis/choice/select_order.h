#ifndef ARMAFIT_ANALYSIS_CHOICE_SELECT_ORDER_H
#define ARMAFIT_ANALYSIS_CHOICE_SELECT_ORDER_H

#include "fit_from_starts.h"

#include "analysis/analysis_warning.h"
#include "analysis/criteria.h"
#include "analysis/fitted_model.h"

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
        // at once, starting them in ascending order of i (a body may wait for an earlier
        // one to end), and returns when all have run. Empty: one after another, here.
        typedef std::function<void(int64_t count, const std::function<void(int64_t)>& body)>
            index_runner;

        // One candidate of an order selection.
        struct candidate
        {
            fitted_model fit;
            common_sample common;  // judged on observations P .. n-1
            double score = 0.0;    // the ranking criterion: common.aic, common.aicc or common.bic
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

        // The orders an order selection searches: p <= max_p, q <= max_q, p + q <= max_total.
        struct order_limits
        {
            int32_t max_p = 0;
            int32_t max_q = 0;
            int32_t max_total = INT32_MAX;
        };

        // Which candidates of a selection to fit, and where from.
        struct partial_selection
        {
            std::vector<char> fit_only; // one entry per candidate: fit it
            std::vector<std::vector<double>> screened; // per candidate: its one start, a
                                                       // least_squares one
        };

        // Fits every ARMA(p, q) within limits, with the deterministic terms of each entry of
        // term_sets in turn, to y[0 .. n-1] (the series as fitted, y_original * 2^-e), each
        // from several starts (fit_from_starts): default_start, hannan_rissanen_start, under
        // lowest_objective the lower end of least_squares_refine from those two, and the
        // better (lower objective) of the fits one AR or one MA order smaller, widened by a
        // zero. It returns them on the original scale in this order: the ranked ones by
        // score on the common sample from observation max_p on, best first; then the
        // inadmissible ones (a root modulus below 1.01) unless allow_inadmissible ranks them
        // too; then those that are not estimable. Ties keep the order term set, p, then q.
        // When no candidate is admissible the estimable ones are ranked all the same and
        // warnings says so. The candidates are fitted through run_each all at once, each
        // wholly on one thread and once the two it may take a nested start from are done,
        // so the result is the same however it spreads them; progress is called by
        // one thread at a time. choice says which start's fit a candidate keeps; under
        // either admissible rule only an admissible smaller fit gives a nested start, and a
        // candidate of p + q >= 2 none of whose smaller fits is admissible is fitted from
        // the default start alone (admissible_first_unpruned is the same without that cut).
        // With partial (entries per candidate in the order term set, p, then q) only the
        // candidates its fit_only marks are fitted, each from its screened start alone (so
        // none waits for another): the others are left out of the result.
        // With an exact method each candidate is then fitted by the exact likelihood (css-ml:
        // from that fit, or with partial from its screened estimate without a conditional
        // fit; ml: from the default start), reported with it and scored by the
        // exact likelihood's criterion on all observations (common then describes the
        // conditional fit), so that only an admissible exact estimate is ranked.
        //   requires: term_sets not empty; check_selection_limits passed for the largest;
        //             partial null or of the candidates' count, marking at least one
        //   throws:   analysis_error when no candidate is estimable
        std::vector<candidate> select_order(const std::vector<model_spec>& term_sets,
                                            const order_limits& limits, const double* y,
                                            int64_t n, int e, bool polish, criterion rank_by,
                                            bool allow_inadmissible,
                                            std::vector<analysis_warning>& warnings,
                                            const progress_callback& progress,
                                            const index_runner& run_each = index_runner(),
                                            start_choice choice = start_choice::lowest_objective,
                                            partial_selection* partial = nullptr,
                                            estimation_method method = estimation_method::css);

        // select_order's fits without its ranking: the candidates (with partial, those it
        // marks) in the order term set, p, then q, none ranked.
        //   requires: as select_order
        //   throws:   what run_each throws
        std::vector<candidate> fit_selection(const std::vector<model_spec>& term_sets,
                                             const order_limits& limits, const double* y,
                                             int64_t n, int e, bool polish, criterion rank_by,
                                             const progress_callback& progress,
                                             const index_runner& run_each, start_choice choice,
                                             const partial_selection* partial,
                                             estimation_method method);

        // select_order's ranking of fitted candidates, in place: each one's ranked and rank,
        // the order, and the warnings (none admissible; each not estimable); ties, and NaN,
        // in all's order.
        //   throws: analysis_error when no candidate is estimable
        void rank_candidates(std::vector<candidate>& all, criterion rank_by,
                             bool allow_inadmissible, std::vector<analysis_warning>& warnings);

        // The candidates of select_order in its order: term set, then p, then q.
        std::vector<model_spec> candidate_models(const std::vector<model_spec>& term_sets,
                                                 const order_limits& limits);

        // The number of candidates of select_order for one term set.
        int64_t candidate_count(const order_limits& limits);
    }
}

#endif
