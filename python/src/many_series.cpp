#include "many_series.h"

#include "analysis_request.h"
#include "interruptible_call.h"
#include "result_record.h"

#include "analysis/model_label.h"
#include "analysis/model_spec.h"
#include "analysis/roots.h"
#include "batch/analyse_batch.h"
#include "batch/available_cores.h"
#include "batch/worker_pool.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <limits>
#include <memory>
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
                : size(static_cast<size_t>(count)), width(names.size()),
                  model(size), error(size), warnings(size), warning_kinds(size), p(size, -1), d(size, -1), q(size, -1),
                  refits(size, -1), admissible(size, -1), missing(size, -1), sigma(size, not_available),
                  value(size, not_available), aic(size, not_available),
                  bic(size, not_available), aicc(size, not_available),
                  params(size * width, not_available)
            {
                for (size_t j = 0; j < width; ++j)
                    column_of[names[j]] = j;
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
                const std::vector<std::string> names = an::parameter_names(f.model);
                for (size_t k = 0; k < names.size(); ++k)
                    params[at * width + column_of.at(names[k])] = f.params[k];
                const an::analysis_result& r = out.result;
                for (size_t h = 0; h < r.forecast.size(); ++h)
                {
                    forecast_series.push_back(i);
                    forecast_h.push_back(static_cast<int64_t>(h) + 1);
                    forecast_mean.push_back(r.forecast[h]);
                }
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

            size_t size, width;
            std::unordered_map<std::string, size_t> column_of;
            std::vector<std::string> model, error;
            std::vector<std::vector<std::string>> warnings; // each key's, as fit gives them
            std::vector<std::vector<std::string>> warning_kinds; // warning_kind_name of each
            std::vector<int64_t> p, d, q, refits, admissible, missing;
            std::vector<double> sigma, value, aic, bic, aicc, params;
            std::vector<int64_t> forecast_series, forecast_h;
            std::vector<double> forecast_mean;
            std::vector<an::interval_band> bands;
        };

        py::list texts(const std::vector<std::string>& v)
        {
            py::list out;
            for (const std::string& s : v)
                out.append(s.empty() ? py::object(py::none()) : py::object(py::str(s)));
            return out;
        }

        py::array_t<int64_t> integers(const std::vector<int64_t>& v)
        {
            return py::array_t<int64_t>(static_cast<py::ssize_t>(v.size()), v.data());
        }
    }

    py::dict analyse_many(const py::array_t<double, py::array::c_style>& values,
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
        const std::vector<std::string> names = an::parameter_names(largest);
        // The worker's own copies: after Ctrl-C it may run on while the arrays are freed.
        auto series = std::make_shared<const std::vector<double>>(y, y + at[count]);
        auto starts = std::make_shared<const std::vector<int64_t>>(at, at + count + 1);
        const int workers = static_cast<int>(std::min<int64_t>(
            threads > 0 ? threads : batch::available_cores(), std::max<int64_t>(count, 1)));
        // Ctrl-C is answered while the calling thread waits; the batch then starts no key,
        // and the fits that run stop at their next check.
        columns c = count == 0 ? columns(count, names) : interruptible_call(
            [series, starts, request, names, count, workers](const an::cancel_check& stop) mutable {
                request.cancel = stop;
                columns out(count, names);
                const double* values = series->data();
                const int64_t* first = starts->data();
                batch::worker_pool pool(workers);
                batch::analyse_batch(
                    pool, count,
                    [&](int64_t i) {
                        return batch::series_view{values + first[i], first[i + 1] - first[i]};
                    },
                    request,
                    [&](int64_t i, batch::batch_outcome& o) { out.add(i, o, o.result.diff); },
                    [&stop](int64_t, int64_t) { stop(); }, 50);
                return out;
            });

        py::dict d;
        d["parameter_names"] = names;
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
        d["params"] = owned_array(std::move(c.params))
                          .attr("reshape")(static_cast<py::ssize_t>(c.size),
                                           static_cast<py::ssize_t>(c.width));
        if (request.horizon > 0)
        {
            py::dict f;
            f["series"] = integers(c.forecast_series);
            f["h"] = integers(c.forecast_h);
            f["mean"] = owned_array(std::move(c.forecast_mean));
            py::list bands;
            for (size_t b = 0; b < request.levels.size(); ++b)
            {
                py::dict band;
                band["level"] = request.levels[b];
                band["lower"] = owned_array(b < c.bands.size() ? std::move(c.bands[b].lower)
                                                               : std::vector<double>());
                band["upper"] = owned_array(b < c.bands.size() ? std::move(c.bands[b].upper)
                                                               : std::vector<double>());
                bands.append(band);
            }
            f["bands"] = bands;
            d["forecast"] = f;
        }
        return d;
    }
}
