/*
 * Runs backtests for Python, on one series or on many, and turns the results into dicts of arrays
 * and lists. Both entry points read the Python arguments into C++ values, run the work inside
 * interruptible_call with a cancel check, and build the Python result only after that call has
 * returned. The dict of measures that backtest_many returns has the layout summarise_accuracy
 * takes back to average over the series. The two agree on one mark: a count of -1 means that the
 * series failed, and its row is skipped.
 */
#include "backtest_record.h"

#include "analysis_request.h"
#include "interruptible_call.h"
#include "many_input.h"
#include "regressor_input.h"
#include "result_record.h"
#include "series_input.h"

#include "analysis/accuracy/accuracy_summary.h"
#include "analysis/accuracy/backtest.h"
#include "analysis/analysis_error.h"
#include "analysis/model_label.h"
#include "analysis/seasonal/seasonal_adjustment.h"
#include "batch/available_cores.h"
#include "batch/backtest_batch.h"
#include "batch/pool_runner.h"
#include "batch/worker_pool.h"

#include <pybind11/stl.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace py = pybind11;
namespace an = armafit::analysis;
namespace batch = armafit::batch;

namespace armafit_python
{
    namespace
    {
        // Stands for a measure that does not exist: the scores of a failed series, or the pooled
        // column of a measure that has no pooled value.
        const double not_available = std::numeric_limits<double>::quiet_NaN();

        // Without a base object py::array_t copies the data, so v may be a local vector that goes
        // away after the call.
        py::array_t<int64_t> integers(const std::vector<int64_t>& v)
        {
            return py::array_t<int64_t>(static_cast<py::ssize_t>(v.size()), v.data());
        }

        // Hands the vector's values to NumPy and shapes them row by row: 12 values and 3 rows give
        // a 3 x 4 array, with values 4 to 7 in the second row. The size of v must be a multiple of
        // rows, or reshape raises.
        py::object rows_of(std::vector<double>&& v, size_t rows)
        {
            // Computed before the move below, after which v no longer holds its values. With no
            // rows the width is 0, which avoids a division by zero and gives a 0 x 0 array.
            const size_t width = rows > 0 ? v.size() / rows : 0;
            return owned_array(std::move(v)).attr("reshape")(static_cast<py::ssize_t>(rows),
                                                             static_cast<py::ssize_t>(width));
        }

        // One entry per element of m: count, mae, rmse, mape, mape_count, smape, smape_count,
        // mase, bias, and "intervals", a list per level of level, covered, coverage, winkler.
        // An element without intervals (a series that failed) gets NaN and -1.
        py::dict measure_columns(const std::vector<an::accuracy_measures>& m,
                                 const std::vector<double>& levels)
        {
            std::vector<int64_t> count, mape_count, smape_count;
            std::vector<double> mae, rmse, mape, smape, mase, bias;
            for (const an::accuracy_measures& x : m)
            {
                count.push_back(x.count);
                mape_count.push_back(x.mape_count);
                smape_count.push_back(x.smape_count);
                mae.push_back(x.mae);
                rmse.push_back(x.rmse);
                mape.push_back(x.mape);
                smape.push_back(x.smape);
                mase.push_back(x.mase);
                bias.push_back(x.bias);
            }
            py::dict d;
            d["count"] = integers(count);
            d["mae"] = owned_array(std::move(mae));
            d["rmse"] = owned_array(std::move(rmse));
            d["mape"] = owned_array(std::move(mape));
            d["mape_count"] = integers(mape_count);
            d["smape"] = owned_array(std::move(smape));
            d["smape_count"] = integers(smape_count);
            d["mase"] = owned_array(std::move(mase));
            d["bias"] = owned_array(std::move(bias));
            py::list intervals;
            // Driven by the requested levels and not by what the elements hold, so every level
            // gets a band even when each series failed. Position l in levels must be the same
            // level as position l in an element's intervals.
            for (size_t l = 0; l < levels.size(); ++l)
            {
                std::vector<int64_t> covered;
                std::vector<double> coverage, winkler;
                for (const an::accuracy_measures& x : m)
                {
                    // Keeps the columns at one entry per element of m: an element whose intervals
                    // list is too short adds a filler instead of being skipped, which would shift
                    // the rows after it.
                    const bool has = l < x.intervals.size();
                    covered.push_back(has ? x.intervals[l].covered : -1);
                    coverage.push_back(has ? x.intervals[l].coverage : not_available);
                    winkler.push_back(has ? x.intervals[l].winkler : not_available);
                }
                py::dict band;
                band["level"] = levels[l];
                band["covered"] = integers(covered);
                band["coverage"] = owned_array(std::move(coverage));
                band["winkler"] = owned_array(std::move(winkler));
                intervals.append(band);
            }
            d["intervals"] = intervals;
            return d;
        }

        // Flattens the warnings of a backtest into one list, origin by origin, those of the
        // origin's analysis before the origin's own. When kinds is given, it receives the kind of
        // each warning in the same order; it is appended to, so it should start empty.
        std::vector<std::string> origin_warnings(const an::backtest_result& b,
                                                 std::vector<std::string>* kinds)
        {
            std::vector<std::string> out;
            for (size_t k = 0; k < b.origins.size(); ++k)
                for (const std::vector<an::analysis_warning>* of :
                     {&b.origins[k].analysis.warnings, &b.origins[k].warnings})
                    for (const an::analysis_warning& w : *of)
                    {
                        // Origins are counted from 1 in the text: the second origin, trained on
                        // 110 values, gives "origin 2 (110 observations): ...".
                        out.push_back("origin " + std::to_string(k + 1) + " (" +
                                      std::to_string(b.origins[k].train_n) +
                                      " observations): " + w.text);
                        if (kinds)
                            kinds->push_back(warning_kind_name(w.kind));
                    }
            return out;
        }

        // The forecasts of every origin in long format, appended series by series.
        struct long_forecasts
        {
            // Parallel columns: position r in each of them, and in lower and upper of each band,
            // describes one forecast step of one origin of one series.
            std::vector<int64_t> series, train_n, h;
            std::vector<double> actual, mean;
            std::vector<an::interval_band> bands;

            // Appends one row per origin and step: two origins with three steps add six rows, with
            // h running 1, 2, 3, 1, 2, 3. Each origin needs an actual value for every forecast
            // step, and at least levels interval bands as long as the forecast.
            void add(int64_t i, const an::backtest_result& b, size_t levels)
            {
                // The first call creates the bands; later calls must pass the same number of
                // levels, since a smaller one would drop bands already filled.
                bands.resize(levels);
                for (const an::backtest_origin& o : b.origins)
                {
                    const an::analysis_result& a = o.analysis;
                    for (size_t s = 0; s < a.forecast.size(); ++s)
                    {
                        series.push_back(i);
                        train_n.push_back(o.train_n);
                        h.push_back(static_cast<int64_t>(s) + 1);
                        actual.push_back(o.actual[s]);
                        mean.push_back(a.forecast[s]);
                        for (size_t l = 0; l < levels; ++l)
                        {
                            bands[l].lower.push_back(a.intervals[l].lower[s]);
                            bands[l].upper.push_back(a.intervals[l].upper[s]);
                        }
                    }
                }
            }
        };

        // Builds one dict per level and moves the limits out of bands, which must not be used for
        // its values afterwards. A positive rows gives matrices with one row per origin; 0 asks
        // for flat columns that match the long format.
        py::list bands_of(std::vector<an::interval_band>& bands, const std::vector<double>& levels,
                          size_t rows)
        {
            py::list out;
            for (size_t l = 0; l < levels.size(); ++l)
            {
                py::dict band;
                band["level"] = levels[l];
                // When every series failed, add never ran and bands is empty; each level then
                // still gets a dict, with empty limits.
                std::vector<double> lower = l < bands.size() ? std::move(bands[l].lower) : std::vector<double>();
                std::vector<double> upper = l < bands.size() ? std::move(bands[l].upper) : std::vector<double>();
                if (rows > 0)
                {
                    band["lower"] = rows_of(std::move(lower), rows);
                    band["upper"] = rows_of(std::move(upper), rows);
                }
                else
                {
                    band["lower"] = owned_array(std::move(lower));
                    band["upper"] = owned_array(std::move(upper));
                }
                out.append(band);
            }
            return out;
        }
    }

    // Backtests a single series. The columns of the result that describe origins have one entry
    // per origin, and the actual values, forecasts and limits are matrices of origins by steps.
    py::dict backtest_record(py::handle y, const py::dict& options, int64_t h, int64_t origins,
                             int64_t step, py::handle xreg)
    {
        // Read before y, because the request's method decides a flag that read_series takes.
        an::analysis_request request = read_request(options);
        if (options.contains("exog"))
            request.xreg = read_regressors(xreg, options["exog"].cast<std::vector<std::string>>(),
                                           "exog");
        const series_view v = read_series(y, "y", an::is_exact(request.method));
        // read_request switches residuals on, but nothing in the returned dict uses them.
        request.keep_residuals = false;
        const an::backtest_plan plan = an::plan_for(request, h, origins, step);
        try
        {
            // Checked before any thread starts, so a plan that does not fit the length of the
            // series reaches Python as a ValueError with the analysis layer's own text.
            an::check_backtest(v.n, request, plan);
        }
        catch (const an::analysis_error& e)
        {
            throw py::value_error(e.what());
        }
        // An own copy of the values, so the work does not read the caller's array while it runs.
        // Through the shared pointer, copies of the lambda share this one vector.
        auto series = std::make_shared<const std::vector<double>>(v.data, v.data + v.n);
        an::backtest_result b = interruptible_call(
            [series, request, plan](const an::cancel_check& stop) mutable {
                // The lambda is mutable because it sets cancel on its captured copy. The request
                // outside keeps its state and is still used below for its levels.
                request.cancel = stop;
                // The origins, and the candidates of each, over this thread and a pool of
                // the other cores, as the tool's; the same result on any number.
                const int threads = batch::available_cores();
                // With a single core there would be no worker to add, so the backtest runs without
                // a pool.
                if (threads < 2)
                    return an::backtest(series->data(), static_cast<int64_t>(series->size()), request, plan);
                // One worker fewer than the number of threads, because the calling thread takes
                // part: four cores give three workers.
                batch::worker_pool pool(threads - 1);
                return an::backtest(series->data(), static_cast<int64_t>(series->size()), request, plan,
                                    batch::pool_runner(&pool));
            });
        // The number of rows in every matrix below. The long columns are cut back into origins by
        // it, which works only if all origins forecast the same number of steps.
        const size_t K = b.origins.size();
        std::vector<int64_t> train_n;
        std::vector<std::string> models, transforms, labels;
        std::vector<double> scale;
        long_forecasts f;
        for (const an::backtest_origin& o : b.origins)
        {
            train_n.push_back(o.train_n);
            models.push_back(an::model_name(o.analysis.fit.model, o.analysis.diff));
            transforms.push_back(an::transform_name(o.analysis.seasonal));
            labels.push_back(an::model_label(o.analysis));
            scale.push_back(o.scale);
        }
        // There is just one series, so its index is 0. The series, train_n and h columns of f are
        // not returned: row and column of the matrices already tell the origin and the step.
        f.add(0, b, request.levels.size());
        py::dict d;
        d["train_n"] = integers(train_n);
        d["model"] = models;
        d["transforms"] = transforms;
        d["label"] = labels;
        d["scale"] = owned_array(std::move(scale));
        d["actual"] = rows_of(std::move(f.actual), K);
        d["forecast"] = rows_of(std::move(f.mean), K);
        d["bands"] = bands_of(f.bands, request.levels, K);
        d["by_horizon"] = measure_columns(b.by_horizon, request.levels);
        // Wrapped in a list of one, so the pooled measures come out in the same layout as
        // by_horizon, as arrays of length 1.
        d["pooled"] = measure_columns({b.pooled}, request.levels);
        std::vector<std::string> kinds;
        // This call also fills kinds, so it has to come before kinds is converted into a Python
        // list below.
        d["warnings"] = origin_warnings(b, &kinds);
        d["warning_kinds"] = kinds;
        return d;
    }

    namespace
    {
        struct many_columns
        {
            // These vectors and measures hold one entry per series and carry no index, so position
            // i means series i only while outcomes are added one at a time in series order. The
            // forecasts differ: their rows name the series themselves.
            std::vector<std::string> model, error;
            std::vector<std::vector<std::string>> warnings, warning_kinds;
            std::vector<an::accuracy_measures> measures;
            long_forecasts forecasts;
        };

        // Turns an empty text into None, so in Python a series that worked has error None and a
        // failed one has model None.
        py::list texts(const std::vector<std::string>& v)
        {
            py::list out;
            for (const std::string& s : v)
                out.append(s.empty() ? py::object(py::none()) : py::object(py::str(s)));
            return out;
        }

        // Lays the summary out as one row per measure: six point measures with level None, then
        // coverage and winkler for each level. Two levels give 6 + 2 * 2 = 10 rows.
        py::list summary_rows(const an::accuracy_summary& s)
        {
            py::list rows;
            auto add = [&rows](const char* measure, py::object level, const an::measure_summary& m,
                               double pooled) {
                py::dict row;
                row["measure"] = measure;
                row["level"] = level;
                row["keys"] = m.series;
                row["mean"] = m.mean;
                row["median"] = m.median;
                row["pooled"] = pooled;
                rows.append(row);
            };
            add("mae", py::none(), s.mae, not_available);
            add("rmse", py::none(), s.rmse, not_available);
            add("mape", py::none(), s.mape, not_available);
            add("smape", py::none(), s.smape, not_available);
            add("mase", py::none(), s.mase, not_available);
            add("bias", py::none(), s.bias, not_available);
            for (const an::interval_summary& i : s.intervals)
            {
                // Coverage is the one measure with a pooled value of its own; the other rows carry
                // NaN in that column.
                add("coverage", py::float_(i.level), i.coverage, i.pooled_coverage);
                add("winkler", py::float_(i.level), i.winkler, not_available);
            }
            return rows;
        }
    }

    // Backtests many series that share one request. A series that fails does not stop the others:
    // it keeps its place in the per-series columns with an error text, and adds no forecast rows.
    py::dict backtest_many(const py::array_t<double, py::array::c_style>& values,
                           const py::array_t<int64_t, py::array::c_style>& offsets,
                           const py::dict& options, int64_t h, int64_t origins, int64_t step,
                           int threads, py::handle xreg)
    {
        an::analysis_request request = read_request(options);
        request.keep_residuals = false;
        many_input input = read_many_input(values, offsets, threads);
        // Unlike in backtest_record, request.xreg is not set here: the one request serves all
        // series, so the regressors are read together with input.
        if (options.contains("exog"))
            read_many_regressors(input, xreg, py::none(), py::none(),
                                 options["exog"].cast<std::vector<std::string>>());
        const an::backtest_plan plan = an::plan_for(request, h, origins, step);
        const size_t levels = request.levels.size();
        // Only C++ values are collected inside this call; the conversion into Python objects waits
        // until it has returned.
        many_columns c = interruptible_call(
            [input, request, plan, levels](const an::cancel_check& stop) mutable {
                request.cancel = stop;
                many_columns out;
                batch::worker_pool pool(input.workers);
                // The first lambda supplies series i, the second files its outcome, and the last
                // one ignores its two numbers and only calls stop, a further point at which the
                // run can be cancelled besides request.cancel.
                batch::backtest_batch(
                    pool, input.count, [&](int64_t i) { return input.series(i); }, request, plan,
                    [&](int64_t i, batch::backtest_outcome& o) {
                        // Added for every outcome, before the branch, so both paths must add
                        // exactly one entry to each of the other per-series vectors.
                        out.error.push_back(o.error);
                        if (!o.error.empty())
                        {
                            out.model.push_back("");
                            out.warnings.emplace_back();
                            out.warning_kinds.emplace_back();
                            // A placeholder built without levels. Its count of 0 is what the loop
                            // after the batch looks for, and its missing intervals become -1 and
                            // NaN in measure_columns.
                            out.measures.push_back(an::measures_of(an::empty_sums({})));
                            return;
                        }
                        // The orders may differ from origin to origin, so the label of the last
                        // one stands for the series. back() needs at least one origin, which an
                        // outcome without an error must therefore have.
                        out.model.push_back(an::model_label(o.result.origins.back().analysis));
                        // The entry has to exist first, because the next line passes a pointer to
                        // it for origin_warnings to fill.
                        out.warning_kinds.emplace_back();
                        out.warnings.push_back(origin_warnings(o.result, &out.warning_kinds.back()));
                        out.measures.push_back(o.result.pooled);
                        out.forecasts.add(i, o.result, levels);
                    },
                    [&stop](int64_t, int64_t) { stop(); }, 50);
                return out;
            });
        // Changes the entries in place before they are turned into columns. The -1 stored in count
        // is the mark by which summarise_accuracy leaves the series out; the intervals need
        // nothing here.
        for (an::accuracy_measures& m : c.measures)
            if (m.count == 0)
            {
                // A series that failed: no measures, as NaN rather than the means of nothing.
                m.mae = m.rmse = m.mape = m.smape = m.mase = m.bias = not_available;
                m.count = m.mape_count = m.smape_count = -1;
            }
        py::dict d;
        d["model"] = texts(c.model);
        d["error"] = texts(c.error);
        d["warnings"] = c.warnings;
        d["warning_kinds"] = c.warning_kinds;
        d["measures"] = measure_columns(c.measures, request.levels);
        py::dict f;
        // Failed series have no rows, so this index, and not the position, links a forecast to its
        // series: if series 1 of three fails, only 0 and 2 appear.
        f["series"] = integers(c.forecasts.series);
        f["train_n"] = integers(c.forecasts.train_n);
        f["h"] = integers(c.forecasts.h);
        f["actual"] = owned_array(std::move(c.forecasts.actual));
        f["mean"] = owned_array(std::move(c.forecasts.mean));
        // Zero rows asks for flat limits, one per forecast row, since the series here may differ
        // in their number of origins.
        f["bands"] = bands_of(c.forecasts.bands, request.levels, 0);
        d["forecast"] = f;
        return d;
    }

    // Reverses measure_columns: takes the columns apart, rebuilds one accuracy_measures per series
    // that worked, and passes them on to be summarised. Missing keys raise KeyError through the
    // lookups.
    py::list summarise_accuracy(const py::dict& measures)
    {
        auto doubles = [&measures](const char* name) {
            return measures[name].cast<std::vector<double>>();
        };
        const std::vector<int64_t> count = measures["count"].cast<std::vector<int64_t>>();
        const std::vector<int64_t> mape_count = measures["mape_count"].cast<std::vector<int64_t>>();
        const std::vector<int64_t> smape_count = measures["smape_count"].cast<std::vector<int64_t>>();
        const std::vector<double> mae = doubles("mae"), rmse = doubles("rmse"), mape = doubles("mape"),
                                  smape = doubles("smape"), mase = doubles("mase"), bias = doubles("bias");
        const py::list intervals = measures["intervals"].cast<py::list>();
        std::vector<double> levels;
        std::vector<std::vector<int64_t>> covered;
        std::vector<std::vector<double>> coverage, winkler;
        for (py::handle band : intervals)
        {
            levels.push_back(band["level"].cast<double>());
            covered.push_back(band["covered"].cast<std::vector<int64_t>>());
            coverage.push_back(band["coverage"].cast<std::vector<double>>());
            winkler.push_back(band["winkler"].cast<std::vector<double>>());
        }
        // The length of count sets the number of series, and the columns of doubles and of the
        // bands are compared with it before the loop below indexes them.
        const size_t rows = count.size();
        for (const std::vector<double>* column : {&mae, &rmse, &mape, &smape, &mase, &bias})
            if (column->size() != rows)
                throw py::value_error("every measure needs one value per series");
        for (size_t l = 0; l < levels.size(); ++l)
            if (covered[l].size() != rows || coverage[l].size() != rows || winkler[l].size() != rows)
                throw py::value_error("every measure needs one value per series");
        std::vector<an::accuracy_measures> scored;
        for (size_t i = 0; i < rows; ++i)
        {
            // Counts of 12, -1 and 12 leave two series to summarise. Without this test the NaN
            // measures and the -1 counts of the failed one would enter the summary.
            if (count[i] < 0) // a series that failed
                continue;
            an::accuracy_measures m;
            m.count = count[i];
            m.mape_count = mape_count[i];
            m.smape_count = smape_count[i];
            m.mae = mae[i];
            m.rmse = rmse[i];
            m.mape = mape[i];
            m.smape = smape[i];
            m.mase = mase[i];
            m.bias = bias[i];
            // Intervals are added in the order of levels, so position l means the same level in
            // each series and in the list passed on below.
            for (size_t l = 0; l < levels.size(); ++l)
            {
                an::interval_accuracy a;
                a.level = levels[l];
                a.covered = covered[l][i];
                a.coverage = coverage[l][i];
                a.winkler = winkler[l][i];
                m.intervals.push_back(a);
            }
            scored.push_back(m);
        }
        return summary_rows(an::summarise_accuracy(scored, levels));
    }
}
