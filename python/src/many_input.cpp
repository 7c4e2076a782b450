/*
 * Builds the input of a batch run from the caller's flat arrays and cuts it into one view per
 * series. read_many_input checks the offsets, copies values and offsets into shared vectors and
 * sets the number of workers. read_many_regressors comes second, because it cuts the regressor
 * block at the offsets already stored in the input. many_input::series then only points into these
 * vectors. Bad shapes or offsets raise value_error before a view is formed.
 */
#include "many_input.h"

#include "batch/available_cores.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <string>

namespace py = pybind11;
namespace an = armafit::analysis;
namespace batch = armafit::batch;

namespace armafit_python
{
    // The view borrows from the shared vectors, so some copy of this many_input must outlive it.
    // With offsets 0, 3, 5, series 1 starts at value 3 and has length 2.
    batch::series_view many_input::series(int64_t i) const
    {
        const int64_t* first = offsets->data();
        batch::series_view s{values->data() + first[i], first[i + 1] - first[i]};
        if (xreg)
            s.xreg = &(*xreg)[static_cast<size_t>(i)];
        if (future)
            s.future = &(*future)[static_cast<size_t>(i)];
        return s;
    }

    namespace
    {
        using block = py::array_t<double, py::array::c_style | py::array::forcecast>;

        // Series i's slice [at[i], at[i+1]) of every row of columns, as its regressors.
        std::vector<an::regressors> split(const block& columns, const std::vector<int64_t>& at,
                                          const std::vector<std::string>& names)
        {
            const int64_t width = static_cast<int64_t>(columns.shape(1));
            // at holds one entry more than there are series and must not be empty, or the unsigned
            // size would wrap.
            std::vector<an::regressors> out(at.size() - 1);
            for (size_t i = 0; i + 1 < at.size(); ++i)
            {
                an::regressors& x = out[i];
                x.rows = at[i + 1] - at[i];
                x.columns = static_cast<int64_t>(names.size());
                x.names = names;
                for (int64_t j = 0; j < x.columns; ++j)
                {
                    // Row j starts j * width doubles into the block. With at 0, 3, 5 and width 5,
                    // series 1 takes elements 3 and 4 for column 0, then 8 and 9 for column 1,
                    // which leaves its values column by column.
                    const double* row = columns.data() + j * width;
                    x.values.insert(x.values.end(), row + at[i], row + at[i + 1]);
                }
            }
            return out;
        }

        block rows_per_name(py::handle columns, const std::vector<std::string>& names,
                            int64_t width, const char* what)
        {
            block a = block::ensure(columns);
            // ensure gives a null array when the conversion fails, so that test has to precede
            // every use of a.
            if (!a || a.ndim() != 2 || static_cast<size_t>(a.shape(0)) != names.size() ||
                a.shape(1) != width)
                throw py::value_error(std::string(what) + " must have one row per name and "
                                      + std::to_string(width) + " values in each");
            return a;
        }
    }

    void read_many_regressors(many_input& input, py::handle columns, py::handle future,
                              py::handle future_offsets, const std::vector<std::string>& names)
    {
        const std::vector<int64_t>& at = *input.offsets;
        input.xreg = std::make_shared<const std::vector<an::regressors>>(
            split(rows_per_name(columns, names, at.back(), "exog"), at, names));
        // Without rows ahead (no forecast, or a backtest's origins), the request's none.
        if (future.is_none())
            return;
        const auto ahead = future_offsets.cast<std::vector<int64_t>>();
        // at holds at least its leading 0, so once the sizes agree front() and back() exist. Equal
        // neighbours are allowed and mean a series with no rows ahead.
        if (ahead.size() != at.size() || ahead.front() != 0 ||
            !std::is_sorted(ahead.begin(), ahead.end()))
            throw py::value_error("future_offsets must rise from 0, one per series and one more");
        input.future = std::make_shared<const std::vector<an::regressors>>(
            split(rows_per_name(future, names, ahead.back(), "future"), ahead, names));
    }

    many_input read_many_input(const py::array_t<double, py::array::c_style>& values,
                               const py::array_t<int64_t, py::array::c_style>& offsets,
                               int threads)
    {
        const int64_t count = static_cast<int64_t>(offsets.shape(0)) - 1;
        const double* y = values.data();
        const int64_t* at = offsets.data();
        // count < 0 is tested first because empty offsets have no at[0] to read. Fixed ends and a
        // sorted middle keep every slice inside values.
        if (count < 0 || at[0] != 0 || at[count] != static_cast<int64_t>(values.shape(0)) ||
            !std::is_sorted(at, at + count + 1))
            throw py::value_error("offsets must rise from 0 to the number of values");
        many_input input;
        input.values = std::make_shared<const std::vector<double>>(y, y + at[count]);
        input.offsets = std::make_shared<const std::vector<int64_t>>(at, at + count + 1);
        input.count = count;
        // Eight threads for three series give 3 workers, and an empty batch still gives 1.
        input.workers = static_cast<int>(std::min<int64_t>(
            threads > 0 ? threads : batch::available_cores(), std::max<int64_t>(count, 1)));
        return input;
    }
}
