#ifndef ARMAFIT_CLI_REPORT_H
#define ARMAFIT_CLI_REPORT_H

#include "fit_model.h"
#include "select_order.h"

#include <cstdint>
#include <string>
#include <vector>

namespace armafit_cli
{
    // The printed names of the values that are not finite, for one warning on stderr.
    typedef std::vector<std::string> non_finite_list;

    // The table of one fit: model, n, each parameter by name, sigma, neg_log_likelihood,
    // aic, bic, refits, then the forecasts when there are any.
    std::string fit_table(const fit_result& f, int64_t n, const std::vector<double>& forecasts,
                          non_finite_list& non_finite);

    // The same as one JSON object; "forecast" only when forecasts is not empty.
    std::string fit_json(const fit_result& f, int64_t n, const std::vector<double>& forecasts,
                         non_finite_list& non_finite);

    // The ranking of --select, best first and marked, then the best fit's own table.
    //   requires: ranked is not empty
    std::string selection_table(const std::vector<candidate>& ranked, int32_t P, int32_t Q,
                                bool by_aic, int64_t n, const std::vector<double>& forecasts,
                                non_finite_list& non_finite);

    // The ranking as a JSON array of fit objects, each with its rank, its common-sample
    // measures and "best"; the forecasts go with the best one.
    std::string selection_json(const std::vector<candidate>& ranked, int64_t n,
                               const std::vector<double>& forecasts, non_finite_list& non_finite);
}

#endif
