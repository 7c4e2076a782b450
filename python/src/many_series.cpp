#include "many_series.h"

#include "analysis_request.h"
#include "result_record.h"

#include "batch/analyse_batch.h"
#include "batch/available_cores.h"
#include "batch/worker_pool.h"

#include <algorithm>
#include <string>
#include <vector>

namespace py = pybind11;
namespace an = armafit::analysis;
namespace batch = armafit::batch;

namespace armafit_python
{
    py::list analyse_many(const py::array_t<double, py::array::c_style>& values,
                          const py::array_t<int64_t, py::array::c_style>& offsets,
                          const py::dict& options, int threads)
    {
        an::analysis_request request = read_request(options);
        request.keep_residuals = false;
        const int64_t count = static_cast<int64_t>(offsets.shape(0)) - 1;
        const double* y = values.data();
        const int64_t* at = offsets.data();
        if (count < 0 || at[0] != 0 || at[count] != static_cast<int64_t>(values.shape(0))
            || !std::is_sorted(at, at + count + 1))
            throw py::value_error("offsets must rise from 0 to the number of values");

        std::vector<batch::batch_outcome> outcomes(static_cast<size_t>(count));
        if (count > 0)
        {
            py::gil_scoped_release unlocked;
            const int workers = static_cast<int>(std::min<int64_t>(
                threads > 0 ? threads : batch::available_cores(), count));
            batch::worker_pool pool(workers);
            batch::analyse_batch(
                pool, count,
                [&](int64_t i) { return batch::series_view{y + at[i], at[i + 1] - at[i]}; },
                request,
                [&](int64_t i, batch::batch_outcome& out) {
                    outcomes[static_cast<size_t>(i)] = std::move(out);
                });
        }

        py::list records;
        for (int64_t i = 0; i < count; ++i)
        {
            batch::batch_outcome& out = outcomes[static_cast<size_t>(i)];
            if (out.error.empty())
                records.append(result_record(std::move(out.result), y + at[i]));
            else
                records.append(py::str(out.error));
        }
        return records;
    }
}
