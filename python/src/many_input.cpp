#include "many_input.h"

#include "batch/available_cores.h"

#include <algorithm>

namespace py = pybind11;
namespace batch = armafit::batch;

namespace armafit_python
{
    batch::series_view many_input::series(int64_t i) const
    {
        const int64_t* first = offsets->data();
        return batch::series_view{values->data() + first[i], first[i + 1] - first[i]};
    }

    many_input read_many_input(const py::array_t<double, py::array::c_style>& values,
                               const py::array_t<int64_t, py::array::c_style>& offsets,
                               int threads)
    {
        const int64_t count = static_cast<int64_t>(offsets.shape(0)) - 1;
        const double* y = values.data();
        const int64_t* at = offsets.data();
        if (count < 0 || at[0] != 0 || at[count] != static_cast<int64_t>(values.shape(0)) ||
            !std::is_sorted(at, at + count + 1))
            throw py::value_error("offsets must rise from 0 to the number of values");
        many_input input;
        input.values = std::make_shared<const std::vector<double>>(y, y + at[count]);
        input.offsets = std::make_shared<const std::vector<int64_t>>(at, at + count + 1);
        input.count = count;
        input.workers = static_cast<int>(std::min<int64_t>(
            threads > 0 ? threads : batch::available_cores(), std::max<int64_t>(count, 1)));
        return input;
    }
}
