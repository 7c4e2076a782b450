#ifndef ARMAFIT_ANALYSIS_LIKELIHOOD_ML_FIT_H
#define ARMAFIT_ANALYSIS_LIKELIHOOD_ML_FIT_H

#include "analysis/fit_model.h"
#include "analysis/model_spec.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // The start of a maximum-likelihood fit without one given: default_start of the
        // observed values (gaps skipped); zeros when there are none.
        //   requires: w holds n doubles, NaN at gaps
        std::vector<double> observed_default_start(const model_spec& m, const double* w,
                                                   int64_t n);

        // A negative log-likelihood at parameters in slot order (+inf or NaN where none).
        using searched_objective = std::function<double(const double* params)>;

        // The search of fit_exact on its own: from start (slot order, moved inside the
        // admissible region as there), over the partial autocorrelations' unconstrained
        // values (within +-admissible_bound, then, when an AR or MA value ends at that bound,
        // a second search from there within +-20) and the trend coefficients times T and
        // T^2, minimising value.
        //   requires: start holds free_parameters(m) finite values; T > 0
        //   ensures:  free_parameters(m) values in slot order, never worse under value than
        //             the admissible start or the first search's end; the same bits as a
        //             single search when no AR or MA value reached the first bound
        //   throws:   std::bad_alloc
        std::vector<double> searched_parameters(const model_spec& m, double T,
                                                const std::vector<double>& start,
                                                const searched_objective& value);

        // Fits m to w[0 .. n-1] (NaN at gaps) by maximising the exact likelihood from start
        // (slot order; an AR or MA part that is not admissible is first moved inside, see
        // made_admissible). The search runs over the partial autocorrelations' unconstrained
        // values (see coefficients_of; the bounds as in searched_parameters), so every trial
        // point is stationary and invertible,
        // and over the trend coefficients times T and T^2 (T = n + M), so that each slot is of
        // the series' order: dlib's BOBYQA for two or more slots, its single-variable search
        // for one; the start is kept when the search ends higher. value and sigma then come
        // from one evaluation at the parameters reported.
        //   requires: start holds free_parameters(m) finite values; w has an observed value
        //   ensures:  method and observed set; value never above that at the admissible
        //             start
        //   throws:   std::bad_alloc
        fit_result fit_exact(const model_spec& m, const double* w, int64_t n,
                             const std::vector<double>& start);
    }
}

#endif
