/*
 * Converts a 2-D block of regressors, one row per name, into vectors that no longer depend on the
 * Python array.
 */
#include "regressor_input.h"

#include <pybind11/numpy.h>

#include <cstdint>

namespace py = pybind11;
namespace an = armafit::analysis;

namespace armafit_python
{
    an::regressors read_regressors(py::handle columns, const std::vector<std::string>& names,
                                   const char* name)
    {
        an::regressors x;
        if (columns.is_none())
            return x;
        using block = py::array_t<double, py::array::c_style | py::array::forcecast>;
        block a = block::ensure(columns);
        if (!a || a.ndim() != 2 || static_cast<size_t>(a.shape(0)) != names.size())
            throw py::value_error(std::string(name) + " must be one row of values per name ("
                                  + std::to_string(names.size()) + ")");
        x.columns = static_cast<int64_t>(a.shape(0));
        x.rows = static_cast<int64_t>(a.shape(1));
        // The block is contiguous in C order, so one range copies it whole: two names with three
        // rows give six values, the first name's three in front.
        x.values.assign(a.data(), a.data() + x.columns * x.rows);
        x.names = names;
        return x;
    }
}
