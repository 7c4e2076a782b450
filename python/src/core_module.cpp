// armafit._core: the analysis layer and the batch runner for Python. Every number comes
// from those layers; this file converts arguments and results and releases the interpreter
// lock around every fit.
#include "analysis_request.h"
#include "many_series.h"
#include "result_record.h"
#include "series_input.h"

#include "analysis/analyse_series.h"
#include "analysis/differencing.h"
#include "analysis/model_spec.h"
#include "batch/available_cores.h"
#include "batch/worker_pool.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace py = pybind11;
namespace an = armafit::analysis;
namespace batch = armafit::batch;

namespace
{
    // One series through the whole pipeline; the fits run without the interpreter lock, so
    // Python threads analyse at once (each thread has its own fit state).
    py::dict analyse(py::handle y, const py::dict& options)
    {
        armafit_python::series_view v = armafit_python::read_series(y, "y");
        const an::analysis_request request = armafit_python::read_request(options);
        an::analysis_result result;
        {
            py::gil_scoped_release unlocked;
            const int threads = batch::available_cores();
            if (request.select && threads > 1)
            {
                // The candidates of a selection spread over the cores, as the tool's do: this
                // thread and a pool of the others. The ranking is the same on any number.
                batch::worker_pool pool(threads - 1);
                result = an::analyse_series(
                    v.data, v.n, request, an::progress_callback(),
                    [&pool](int64_t count, const std::function<void(int64_t)>& body) {
                        batch::parallel_for(pool, count, body);
                    });
            }
            else
                result = an::analyse_series(v.data, v.n, request);
        }
        return armafit_python::result_record(std::move(result), v.data);
    }
}

PYBIND11_MODULE(_core, m)
{
    m.doc() = "The compiled half of armafit; use the functions of the armafit package.";
    m.attr("__version__") = ARMAFIT_VERSION;
    m.attr("max_diff") = an::max_diff;

    armafit_python::register_analysis(m);
    m.def("analyse", &analyse, py::arg("y"), py::arg("options"),
          "Fits, selects, forecasts and checks one series as options say; returns a dict.");

    m.def("forecast", [](const an::analysis_result& analysis, py::handle y, int64_t h,
                         const std::vector<double>& levels) {
        armafit_python::series_view v = armafit_python::read_series(y, "y");
        if (v.n != analysis.n)
            throw py::value_error("y is not the series that was analysed");
        if (h < 1)
            throw py::value_error("h must be at least 1, got " + std::to_string(h));
        for (double level : levels)
            if (!(level > 0.0 && level < 100.0))
                throw py::value_error("level must lie strictly between 0 and 100 (percent)");
        return armafit_python::forecast_record(analysis, v.data, h, levels);
    }, py::arg("analysis"), py::arg("y"), py::arg("h"), py::arg("levels"),
          "The forecasts of a kept fit of y and their intervals, without fitting again.");
    m.def("analyse_many", &armafit_python::analyse_many, py::arg("values"), py::arg("offsets"),
          py::arg("options"), py::arg("threads"),
          "Series i = values[offsets[i]:offsets[i+1]], each analysed as options say on a pool "
          "of threads; returns the results as columns, one entry per series in order.");
    m.def("parameter_names", [](int32_t p, int32_t q, bool mean, bool drift, bool quadratic) {
        an::model_spec model;
        model.p = p;
        model.q = q;
        model.mean = mean;
        model.drift = drift;
        model.quadratic = quadratic;
        return an::parameter_names(model);
    }, py::arg("p"), py::arg("q"), py::arg("mean"), py::arg("drift"), py::arg("quadratic"),
          "The names of the model's parameters in the library's slot order.");
    m.def("available_cores", &batch::available_cores,
          "The cores this process may run on (its CPU affinity).");

    // The series as analyse() reads it (a view of y, or the one converted copy), so tests
    // can tell a view from a copy.
    m.def("series_view", [](py::handle y) {
        return armafit_python::read_series(y, "y").owner;
    }, py::arg("y"));
}
