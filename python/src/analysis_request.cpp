/*
 * Builds the C++ analysis_request from the options dict that the Python package passes in.
 * read_request copies the plain settings first, then the seasonal and automatic-search groups,
 * which are read only when their keys are there. The rest follows in dependency order: the
 * method's default needs the automatic flag, and the check on the number of starting values needs
 * the model and the Fourier terms. Regressors are not read here; only the presence of their key
 * counts.
 */
#include "analysis_request.h"

#include "series_input.h"

#include <pybind11/stl.h>

#include <string>

namespace py = pybind11;
namespace an = armafit::analysis;

namespace armafit_python
{
    namespace
    {
        // Reads a key that must be there: a missing one raises Python's KeyError, and a value that
        // does not convert to T makes the cast throw. Optional keys are therefore tested with
        // contains before they get here.
        template <typename T>
        T item(const py::dict& options, const char* key)
        {
            return options[key].cast<T>();
        }

        // Joins the names with a comma for the error text on start: names a and b give "a, b", and
        // a model without parameters gives "none".
        std::string parameter_list(const an::model_spec& m)
        {
            std::string names;
            for (const std::string& name : an::parameter_names(m))
                names += (names.empty() ? "" : ", ") + name;
            return names.empty() ? "none" : names;
        }
    }

    std::vector<an::fourier_term> read_fourier(const py::dict& options)
    {
        // The analysis checks the terms themselves (fourier_fault) and names what is wrong.
        std::vector<an::fourier_term> terms;
        if (options.contains("fourier"))
            for (py::handle term : options["fourier"])
            {
                an::fourier_term t;
                // Taken by position, so a tuple and a list both work: (12.0, 3) gives period 12
                // and 3 pairs.
                t.period = term[py::int_(0)].cast<double>();
                t.pairs = term[py::int_(1)].cast<int32_t>();
                terms.push_back(t);
            }
        return terms;
    }

    an::analysis_request read_request(const py::dict& options)
    {
        an::analysis_request r;
        r.model.p = item<int32_t>(options, "p");
        r.model.q = item<int32_t>(options, "q");
        r.model.mean = item<bool>(options, "mean");
        r.model.drift = item<bool>(options, "drift");
        r.model.quadratic = item<bool>(options, "quadratic");
        r.diff = item<int32_t>(options, "d");
        // The period key switches on the whole group: once it is present, the other keys read here
        // are required too, except cycle_periods. Without it these fields keep the defaults of
        // analysis_request.
        if (options.contains("period"))
        {
            r.period = item<int32_t>(options, "period");
            r.seasonal_diff = item<int32_t>(options, "seasonal_diff");
            // stl wins when both flags are set, and mstl is looked up only when stl is false.
            r.deseason = item<bool>(options, "stl")    ? an::deseason_method::stl
                         : item<bool>(options, "mstl") ? an::deseason_method::mstl
                                                       : an::deseason_method::none;
            r.periods = item<std::vector<int32_t>>(options, "periods");
            if (options.contains("cycle_periods"))
                r.cycle_periods = item<std::vector<double>>(options, "cycle_periods");
            r.log = item<bool>(options, "log");
            r.choose_season = item<bool>(options, "choose_season");
        }
        r.polish = item<bool>(options, "polish");
        r.scale = item<bool>(options, "scale");
        r.select = item<bool>(options, "select");
        r.max_p = item<int32_t>(options, "max_p");
        r.max_q = item<int32_t>(options, "max_q");
        const std::string criterion = item<std::string>(options, "criterion");
        // Any text other than "aic" and "aicc" selects bic without an error.
        r.rank_by = criterion == "aic"    ? an::criterion::aic
                    : criterion == "aicc" ? an::criterion::aicc
                                          : an::criterion::bic;
        if (options.contains("automatic") && item<bool>(options, "automatic"))
        {
            r.automatic = true;
            r.max_diff = item<int32_t>(options, "max_diff");
            const auto limits = item<std::vector<int32_t>>(options, "max_order");
            // The list is p, q, then their total: [3, 2, 4] gives max_p 3, max_q 2 and max_total
            // 4. at() throws on a shorter list instead of reading past its end.
            r.max_order.max_p = limits.at(0);
            r.max_order.max_q = limits.at(1);
            r.max_order.max_total = limits.at(2);
            if (options.contains("search"))
                r.search = item<std::string>(options, "search") == "exhaustive"
                               ? an::search_kind::exhaustive
                               : an::search_kind::fast;
        }
        // None: the default of the request's kind (an automatic search ranks by the exact
        // likelihood).
        if (options.contains("method") && !options["method"].is_none())
            an::parse_method(item<std::string>(options, "method"), r.method);
        else
            r.method = an::default_method(r.automatic);
        r.allow_inadmissible = item<bool>(options, "allow_inadmissible");
        r.horizon = item<int64_t>(options, "h");
        r.levels = item<std::vector<double>>(options, "level");
        // On for every request built here; the backtests switch it off again on their own copy.
        r.keep_residuals = true;
        // Must be filled before start is handled, because Fourier terms change how many starting
        // values are expected.
        r.fourier = read_fourier(options);

        py::object start = options["start"];
        if (!start.is_none())
        {
            // A regression's search is over the ARMA coefficients; beta follows from them.
            an::model_spec searched = r.model;
            // The exog key is tested rather than r.xreg, which the caller fills only after this
            // function returns.
            if (options.contains("exog") || !r.fourier.empty())
                searched.mean = searched.drift = searched.quadratic = false;
            const int64_t k = an::free_parameters(searched);
            // An empty start skips read_series and goes straight to the count check: it passes
            // when k is 0, and otherwise the error says that start has 0 values.
            const bool empty = py::len(start) == 0;
            if (!empty)
            {
                // The values are copied, so the request does not depend on the view or on the
                // Python object behind it.
                series_view v = read_series(start, "start");
                r.start.assign(v.data, v.data + v.n);
            }
            // With k = 4 and three values given, this throws. The message names the full model but
            // lists only the searched parameters, so with regressors the mean, drift and quadratic
            // terms are left out of the list.
            if (static_cast<int64_t>(r.start.size()) != k)
                throw py::value_error("start has " + std::to_string(r.start.size())
                                      + " values, but " + an::model_name(r.model, r.diff)
                                      + " has " + std::to_string(k) + " parameters ("
                                      + parameter_list(searched) + ", in this order)");
        }
        return r;
    }
}
