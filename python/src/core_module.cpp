// armafit._core: the analysis layer and the batch runner for Python. Every number comes
// from those layers; this file converts arguments and results and releases the interpreter
// lock around every fit.
#include "analysis_request.h"
#include "backtest_record.h"
#include "interruptible_call.h"
#include "many_series.h"
#include "regressor_input.h"
#include "result_record.h"
#include "series_input.h"

#include "analysis/analyse_series.h"
#include "analysis/differencing.h"
#include "analysis/series_length.h"
#include "analysis/model_spec.h"
#include "batch/available_cores.h"
#include "batch/pool_runner.h"
#include "batch/worker_pool.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;
namespace an = armafit::analysis;
namespace batch = armafit::batch;

namespace
{
    // The refusal of a model too large for the series, naming the argument that asks for it.
    void check_order(const an::analysis_request& request, int64_t n_given)
    {
        // The model describes the series after the seasonal difference.
        const int64_t n = n_given - an::seasonal_lost(an::seasonal_of(request));
        // A selection and the automatic search cut or refuse their own orders.
        if (request.select || request.automatic || n <= request.diff)
            return;
        const std::string short_by = an::too_short_for(request.model, request.diff, n);
        if (!short_by.empty())
            throw py::value_error("order = (" + std::to_string(request.model.p) + ", " +
                                  std::to_string(request.diff) + ", " +
                                  std::to_string(request.model.q) + "): " + short_by);
    }

    // The analysis of one series; the candidates of a selection or of the automatic search
    // spread over the cores, as the tool's do: this thread and a pool of the others. The
    // result is the same on any number.
    an::analysis_result analyse_on_cores(const std::vector<double>& y,
                                         const an::analysis_request& request)
    {
        const int64_t n = static_cast<int64_t>(y.size());
        const int threads = batch::available_cores();
        if (!(request.select || request.automatic) || threads < 2)
            return an::analyse_series(y.data(), n, request);
        batch::worker_pool pool(threads - 1);
        return an::analyse_series(y.data(), n, request, an::progress_callback(),
                                  batch::pool_runner(&pool));
    }

    // One series through the whole pipeline; the fits run without the interpreter lock, so
    // Python threads analyse at once (each thread has its own fit state). With options'
    // "exog" names, xreg holds those columns over y and future over the horizon.
    py::dict analyse(py::handle y, const py::dict& options, py::handle xreg, py::handle future)
    {
        an::analysis_request request = armafit_python::read_request(options);
        if (options.contains("exog"))
        {
            const auto names = options["exog"].cast<std::vector<std::string>>();
            request.xreg = armafit_python::read_regressors(xreg, names, "exog");
            request.future = armafit_python::read_regressors(future, names, "the future exog");
        }
        armafit_python::series_view v =
            armafit_python::read_series(y, "y", an::is_exact(request.method));
        check_order(request, v.n);
        // The worker's own copy: after Ctrl-C it may run on while y is freed.
        auto series = std::make_shared<const std::vector<double>>(v.data, v.data + v.n);
        an::analysis_result result = armafit_python::interruptible_call(
            [series, request](const an::cancel_check& stop) mutable {
                request.cancel = stop;
                return analyse_on_cores(*series, request);
            });
        return armafit_python::result_record(std::move(result), v.data);
    }

    // The forecasts of a kept fit of y over h steps, without fitting again.
    py::dict forecast_kept(const std::shared_ptr<an::analysis_result>& analysis, py::handle y,
                           int64_t h, const std::vector<double>& levels)
    {
        armafit_python::series_view v =
            armafit_python::read_series(y, "y", an::is_exact(analysis->fit.method));
        if (v.n != analysis->n)
            throw py::value_error("y is not the series that was analysed");
        // Fourier terms that the automatic search chose extend over any horizon by themselves.
        if (!analysis->regression.empty() && analysis->season_chosen &&
            !analysis->season.fourier.empty())
            return armafit_python::forecast_regression_record(analysis, v.data, an::regressors(),
                                                              analysis->season.fourier,
                                                              an::regressors(), h, levels);
        // The regression's forecasts need the regressors' future rows: analyse gives them.
        if (!analysis->regression.empty())
            throw py::value_error("a fit with regressors forecasts through analyse, with the "
                                  "regressors' future rows");
        if (h < 1)
            throw py::value_error("h must be at least 1, got " + std::to_string(h));
        if (h > an::max_horizon)
            throw py::value_error("h must be at most " + std::to_string(an::max_horizon) +
                                  ", got " + std::to_string(h));
        for (double level : levels)
            if (!(level > 0.0 && level < 100.0))
                throw py::value_error("level must lie strictly between 0 and 100 (percent)");
        return armafit_python::forecast_record(analysis, v.data, h, levels);
    }

    // The forecasts of a kept regression of y over the future rows, without fitting again.
    py::dict forecast_kept_regression(const std::shared_ptr<an::analysis_result>& analysis,
                                      py::handle y, const py::dict& options, py::handle xreg,
                                      py::handle future, int64_t h,
                                      const std::vector<double>& levels)
    {
        armafit_python::series_view v = armafit_python::read_series(y, "y", true);
        if (v.n != analysis->n || analysis->regression.empty())
            throw py::value_error("y is not the series of a regression that was analysed");
        std::vector<std::string> names;
        if (options.contains("exog"))
            names = options["exog"].cast<std::vector<std::string>>();
        // With Fourier terms alone, no regressors here or ahead, as analyse takes them.
        an::regressors past = armafit_python::read_regressors(xreg, names, "exog");
        an::regressors ahead = armafit_python::read_regressors(future, names, "the future exog");
        return armafit_python::forecast_regression_record(analysis, v.data, std::move(past),
                                                          armafit_python::read_fourier(options),
                                                          std::move(ahead), h, levels);
    }
}

PYBIND11_MODULE(_core, m)
{
    m.doc() = "The compiled half of armafit; use the functions of the armafit package.";
    m.attr("__version__") = ARMAFIT_VERSION;
    m.attr("max_diff") = an::max_diff;
    m.attr("max_horizon") = an::max_horizon;
    m.attr("max_order") = an::max_order;

    armafit_python::register_analysis(m);
    m.def("analyse", &analyse, py::arg("y"), py::arg("options"), py::arg("xreg") = py::none(),
          py::arg("future") = py::none(),
          "Fits, selects, forecasts and checks one series as options say; returns a dict.");

    m.def("forecast", &forecast_kept, py::arg("analysis"), py::arg("y"), py::arg("h"),
          py::arg("levels"),
          "The forecasts of a kept fit of y and their intervals, without fitting again.");
    m.def("forecast_regression", &forecast_kept_regression, py::arg("analysis"), py::arg("y"),
          py::arg("options"), py::arg("xreg"), py::arg("future"), py::arg("h"), py::arg("levels"),
          "The forecasts of a kept regression of y over the future rows, without fitting again.");
    m.def("analyse_many", &armafit_python::analyse_many, py::arg("values"), py::arg("offsets"),
          py::arg("options"), py::arg("threads"), py::arg("xreg") = py::none(),
          py::arg("future") = py::none(), py::arg("future_offsets") = py::none(),
          "Series i = values[offsets[i]:offsets[i+1]], each analysed as options say on a pool "
          "of threads; returns the results as columns, one entry per series in order.");
    m.def("backtest", &armafit_python::backtest_record, py::arg("y"), py::arg("options"),
          py::arg("h"), py::arg("origins"), py::arg("step"), py::arg("xreg") = py::none(),
          "Backtests one series from origins origins, step apart, h steps each; returns a dict.");
    m.def("backtest_many", &armafit_python::backtest_many, py::arg("values"), py::arg("offsets"),
          py::arg("options"), py::arg("h"), py::arg("origins"), py::arg("step"), py::arg("threads"),
          py::arg("xreg") = py::none(),
          "Backtests of many series, as analyse_many splits them; returns columns and a summary.");
    m.def("summarise_accuracy", &armafit_python::summarise_accuracy, py::arg("measures"),
          "The mean and median of each measure over the series, and the pooled coverage.");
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
    m.def("series_view", [](py::handle y, bool gaps) {
        return armafit_python::read_series(y, "y", gaps).owner;
    }, py::arg("y"), py::arg("gaps") = false);
}
