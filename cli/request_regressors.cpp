/*
 * Builds the analysis request from the options and adds regressors in stages. Without xreg the
 * plain request is returned, without a future file it gains only the regressors read against y,
 * and with one the future rows also set the horizon.
 */
#include "request_regressors.h"

#include "read/input_error.h"
#include "read/quoted.h"
#include "read/read_regressors.h"
#include "report/same_file.h"

#include <string>

namespace armafit_cli
{
    armafit::analysis::analysis_request request_with_regressors(const options& o,
                                                                const std::vector<double>& y)
    {
        armafit::analysis::analysis_request r = analysis_request_of(o);
        if (o.xreg.empty())
            return r;
        r.xreg = read_regressors(o.file, o.separator, o.xreg, y);
        if (o.future_file.empty())
            return r;
        refuse_same_file(o.future_file, output_paths(o));
        r.future = read_future(o.future_file, o.separator, o.xreg);
        if (o.horizon > 0 && r.future.rows != o.horizon)
            throw input_error("--future " + quoted(o.future_file) + " has " +
                              std::to_string(r.future.rows) +
                              (r.future.rows == 1 ? " row" : " rows") + " where --forecast asks for " +
                              std::to_string(o.horizon) + ": give one row per step");
        // A nonzero o.horizon equals the row count by now; at 0 the file decides, so 12 rows give
        // 12 steps.
        r.horizon = r.future.rows;
        return r;
    }
}
