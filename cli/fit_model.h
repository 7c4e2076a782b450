#ifndef ARMAFIT_CLI_FIT_MODEL_H
#define ARMAFIT_CLI_FIT_MODEL_H

#include "model_spec.h"

#include <vector>

namespace armafit_cli
{
    // One fitted model as min_wrapper reported it, after polishing.
    struct fit_result
    {
        model_spec model;
        std::vector<double> params; // the k fitted values, slot order
        double sigma = 0.0;
        double value = 0.0;         // neg_log_likelihood at params
        int refits = 0;             // refits that ran after the first fit
    };

    // The most refits that polishing runs.
    const int max_refits = 3;

    // 0 for every AR, MA and trend slot; the mean slot gets the sample mean, summed in
    // index order and divided by n.
    //   requires: y not empty
    std::vector<double> default_start(const model_spec& m, const std::vector<double>& y);

    // Fits m to y through min_wrapper from start; with polish, refits from its own result
    // while the objective value decreases, at most max_refits times, and keeps the best.
    //   requires: start holds free_parameters(m) values, 1 <= y.size() <= INT32_MAX
    //   ensures:  value is never above that of the first fit
    //   throws:   std::bad_alloc when min_wrapper could not fit (memory ran out)
    fit_result fit_model(const model_spec& m, const std::vector<double>& y,
                         const std::vector<double>& start, bool polish);

    // 2 value + 2 (k + 1): sigma counts as a parameter.
    double aic(const fit_result& f);

    // 2 value + (k + 1) ln n.
    double bic(const fit_result& f, int64_t n);
}

#endif
