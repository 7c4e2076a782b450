/*
 * Builds the text that names a fit, with any seasonal transforms after the model, and recovers the
 * model part by cutting that text.
 */
#include "model_label.h"

namespace armafit
{
    namespace analysis
    {
        std::string model_label(const analysis_result& r)
        {
            const std::string season = transform_name(r.seasonal);
            const std::string model =
                r.regression.empty()
                    ? model_name(r.fit.model, r.diff)
                    : "Regression with ARIMA(" + std::to_string(r.fit.model.p) + "," +
                          std::to_string(r.diff) + "," + std::to_string(r.fit.model.q) + ") errors";
            return model + (season.empty() ? "" : "; " + season);
        }

        std::string model_name_of(const analysis_result& r)
        {
            const std::string label = model_label(r), season = transform_name(r.seasonal);
            // The 2 is the length of "; ", so it must change with the separator in model_label: a
            // label of 30 characters with a season of 8 keeps its first 20.
            return season.empty() ? label : label.substr(0, label.size() - season.size() - 2);
        }
    }
}
