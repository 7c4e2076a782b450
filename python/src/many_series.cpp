#include "many_series.h"

#include "analysis_request.h"
#include "interruptible_call.h"
#include "many_input.h"
#include "result_record.h"

#include "analysis/model_label.h"
#include "analysis/model_spec.h"
#include "analysis/roots.h"
#include "analysis/seasonal/fourier_terms.h"
#include "batch/analyse_batch.h"
#include "batch/worker_pool.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace py = pybind11;
namespace an = armafit::analysis;
namespace batch = armafit::batch;

namespace armafit_python
{
    namespace
    {
        const double not_available = std::numeric_limits<double>::quiet_NaN();

        // The columns of every series, filled as the batch delivers them in order; the
        // forecasts in long format beside them.
        struct columns
        {
            explicit columns(int64_t count, const std::vector<std::string>& names)
                : size(static_cast<size_t>(count)),
                  model(size), error(size), warnings(size), warning_kinds(size), p(size, -1), d(size, -1), q(size, -1),
                  refits(size, -1), admissible(size, -1), missing(size, -1), sigma(size, not_available),
                  value(size, not_available), aic(size, not_available),
                  bic(size, not_available), aicc(size, not_available)
            {
                for (const std::string& name : names)
                    column(name);
            }

            // The parameter column of name, added after the others when it is new (a
            // regression's Fourier columns, say).
            std::vector<double>& column(const std::string& name)
            {
                auto found = column_of.find(name);
                if (found != column_of.end())
                    return params[found->second];
                column_of[name] = params.size();
                parameter_names.push_back(name);
                params.emplace_back(size, not_available);
                return params.back();
            }

            void add(int64_t i, batch::batch_outcome& out, int32_t diff)
            {
                const size_t at = static_cast<size_t>(i);
                if (!out.error.empty())
                {
                    error[at] = out.error;
                    return;
                }
                const an::fitted_model& f = out.result.fit;
                for (an::analysis_warning& w : out.result.warnings)
                {
                    warnings[at].push_back(std::move(w.text));
                    warning_kinds[at].push_back(warning_kind_name(w.kind));
                }
                // As the tool's batch rows name it: the seasonal transforms after the model.
                model[at] = an::model_label(out.result);
                p[at] = f.model.p;
                d[at] = diff;
                q[at] = f.model.q;
                refits[at] = f.refits;
                admissible[at] = an::admissible(f.roots) ? 1 : 0;
                sigma[at] = f.sigma;
                value[at] = f.neg_log_likelihood;
                aic[at] = f.aic;
                bic[at] = f.bic;
                aicc[at] = f.aicc;
                missing[at] = out.result.missing;
                // A key's model is the largest one or smaller: its names are among the columns.
                const an::analysis_result& r = out.result;
                const coefficient_table c = coefficients_of(r);
                for (size_t k = 0; k < c.names.size(); ++k)
                    column(c.names[k])[at] = c.values[k];
                for (size_t h = 0; h < r.forecast.size(); ++h)
                {
                    forecast_series.push_back(i);
                    forecast_h.push_back(static_cast<int64_t>(h) + 1);
                    forecast_mean.push_back(r.forecast[h]);
                }
                // A key without rows ahead has no forecasts: the bands stay the others'.
                if (bands.size() < r.intervals.size())
                    bands.resize(r.intervals.size());
                for (size_t b = 0; b < r.intervals.size(); ++b)
                {
                    bands[b].level = r.intervals[b].level;
                    bands[b].lower.insert(bands[b].lower.end(), r.intervals[b].lower.begin(),
                                          r.intervals[b].lower.end());
                    bands[b].upper.insert(bands[b].upper.end(), r.intervals[b].upper.begin(),
                                          r.intervals[b].upper.end());
                }
            }

            size_t size;
            std::unordered_map<std::string, size_t> column_of;
            std::vector<std::string> parameter_names;
            std::vector<std::vector<double>> params; // one per name, one value per series
            std::vector<std::string> model, error;
            std::vector<std::vector<std::string>> warnings; // each key's, as fit gives them
            std::vector<std::vector<std::string>> warning_kinds; // warning_kind_name of each
            std::vector<int64_t> p, d, q, refits, admissible, missing;
            std::vector<double> sigma, value, aic, bic, aicc;
            std::vector<int64_t> forecast_series, forecast_h;
            std::vector<double> forecast_mean;
            std::vector<an::interval_band> bands;
        };

        // An empty string stands for a text that does not apply, and becomes None: the model of a
        // failed series, the error of a successful one.
        py::list texts(const std::vector<std::string>& v)
        {
            py::list out;
            for (const std::string& s : v)
                out.append(s.empty() ? py::object(py::none()) : py::object(py::str(s)));
            return out;
        }

        py::array_t<int64_t> integers(const std::vector<int64_t>& v)
        {
            // With no base object given, pybind11 copies the data, so the array does not depend on
            // v.
            return py::array_t<int64_t>(static_cast<py::ssize_t>(v.size()), v.data());
        }

        // The largest model that any series can get under request: its parameters name the
        // columns of "params".
        an::model_spec largest_model(const an::analysis_request& request)
        {
            an::model_spec largest = request.model;
            if (request.select)
            {
                largest.p = request.max_p;
                largest.q = request.max_q;
            }
            if (request.automatic)
            {
                // Each key chooses its own d, constant and orders: columns for the largest.
                largest.p = std::min(request.max_order.max_p, request.max_order.max_total);
                largest.q = std::min(request.max_order.max_q, request.max_order.max_total);
                largest.mean = true;
            }
            return largest;
        }

        // Every series of input analysed on the pool, without the interpreter lock.
        columns analysed(const many_input& input, an::analysis_request request,
                         const std::vector<std::string>& names)
        {
            // Ctrl-C is answered while the calling thread waits; the batch then starts no key,
            // and the fits that run stop at their next check.
            return interruptible_call(
                [input, request, names](const an::cancel_check& stop) mutable {
                    request.cancel = stop;
                    columns out(input.count, names);
                    batch::worker_pool pool(input.workers);
                    batch::analyse_batch(
                        pool, input.count, [&](int64_t i) { return input.series(i); }, request,
                        [&](int64_t i, batch::batch_outcome& o) { out.add(i, o, o.result.diff); },
                        [&stop](int64_t, int64_t) { stop(); }, 50);
                    return out;
                });
        }

        // The columns of the fits, one entry per series, moved out of c.
        py::dict fit_columns(columns& c, const an::analysis_request& request)
        {
            py::dict d;
            d["parameter_names"] = c.parameter_names;
            d["model"] = texts(c.model);
            d["error"] = texts(c.error);
            d["warnings"] = c.warnings;
            d["warning_kinds"] = c.warning_kinds;
            d["p"] = integers(c.p);
            d["d"] = integers(c.d);
            d["q"] = integers(c.q);
            d["refits"] = integers(c.refits);
            d["admissible"] = integers(c.admissible);
            d["sigma"] = owned_array(std::move(c.sigma));
            d["neg_log_likelihood"] = owned_array(std::move(c.value));
            d["aic"] = owned_array(std::move(c.aic));
            d["bic"] = owned_array(std::move(c.bic));
            d["aicc"] = owned_array(std::move(c.aicc));
            d["missing"] = integers(c.missing);
            d["method"] = an::method_name(request.method);
            // Series by row, parameter by column.
            std::vector<double> table(c.size * c.params.size());
            for (size_t j = 0; j < c.params.size(); ++j)
                for (size_t i = 0; i < c.size; ++i)
                    table[i * c.params.size() + j] = c.params[j][i];
            d["params"] = owned_array(std::move(table))
                              .attr("reshape")(static_cast<py::ssize_t>(c.size),
                                               static_cast<py::ssize_t>(c.params.size()));
            return d;
        }

        // The forecasts in long format, one band per level, moved out of c.
        py::dict forecast_columns(columns& c, const std::vector<double>& levels)
        {
            py::dict f;
            f["series"] = integers(c.forecast_series);
            f["h"] = integers(c.forecast_h);
            f["mean"] = owned_array(std::move(c.forecast_mean));
            py::list bands;
            for (size_t b = 0; b < levels.size(); ++b)
            {
                py::dict band;
                band["level"] = levels[b];
                band["lower"] = owned_array(b < c.bands.size() ? std::move(c.bands[b].lower)
                                                               : std::vector<double>());
                band["upper"] = owned_array(b < c.bands.size() ? std::move(c.bands[b].upper)
                                                               : std::vector<double>());
                bands.append(band);
            }
            f["bands"] = bands;
            return f;
        }
    }

    py::dict analyse_many(const py::array_t<double, py::array::c_style>& values,
                          const py::array_t<int64_t, py::array::c_style>& offsets,
                          const py::dict& options, int threads, py::handle xreg,
                          py::handle future, py::handle future_offsets)
    {
        an::analysis_request request = read_request(options);
        request.keep_residuals = false;
        many_input input = read_many_input(values, offsets, threads);
        std::vector<std::string> names = an::parameter_names(largest_model(request));
        if (options.contains("exog"))
        {
            const auto exog = options["exog"].cast<std::vector<std::string>>();
            read_many_regressors(input, xreg, future, future_offsets, exog);
            names.insert(names.end(), exog.begin(), exog.end());
        }
        // The Fourier columns named up front, so an empty batch has the same columns.
        if (an::fourier_fault(request.fourier).empty())
            for (const std::string& name : an::fourier_names(request.fourier))
                names.push_back(name);
        columns c = input.count == 0 ? columns(0, names) : analysed(input, request, names);
        py::dict d = fit_columns(c, request);
        if (request.horizon > 0)
            d["forecast"] = forecast_columns(c, request.levels);
        return d;
    }
}
