#ifndef ARMAFIT_ANALYSIS_MODEL_LABEL_H
#define ARMAFIT_ANALYSIS_MODEL_LABEL_H

#include "analyse_series.h"

#include <string>

namespace armafit
{
    namespace analysis
    {
        // What r fitted, in one cell: model_name of its model and d, then, after seasonal
        // transforms, "; " and their transform_name, e.g. "ARMA(2,0) with mean; log,
        // seasonal difference at lag 12". Every row or title that names a fit in one
        // string takes it from here, so none can drop the seasonal steps. A regression is
        // "Regression with ARIMA(p,d,q) errors", its constant terms among the regressors.
        std::string model_label(const analysis_result& r);

        // The model alone, as a record's model field gives it beside fields of its own for
        // the seasonal steps: model_label without "; " and the transforms.
        std::string model_name_of(const analysis_result& r);
    }
}

#endif
