"""armafit.auto and fit_many(auto=True) against the tool's --auto, bit for bit."""

import numpy
import pandas
import pytest

import armafit
from conftest import same_number, simulated_arma
from test_same_as_tool import assert_fit_equals, assert_forecast_equals

trending = numpy.cumsum(simulated_arma(21, 160, phi=(0.4,), mu=0.8))


@pytest.mark.parametrize("keywords,options", [
    (dict(), []),
    (dict(max_diff=1, max_order=(2, 2, 3), criterion="bic"),
     ["--max-diff", "1", "--max-order", "2,2,3", "--criterion", "bic"]),
    (dict(search="exhaustive"), ["--auto-search", "exhaustive"]),
], ids=["defaults", "limits, bic", "exhaustive"])
def test_auto_is_the_tools(tool, tmp_path, keywords, options):
    same_as_the_tool(tool, tmp_path, trending, keywords, options)


def test_auto_with_gaps_is_the_tools(tool, tmp_path):
    # Gaps inside the series and at its end, where the forecasts start from the filter.
    gappy = trending.copy()
    gappy[[30, 31, 100, 159]] = numpy.nan
    same_as_the_tool(tool, tmp_path, gappy, dict(), [])


def same_as_the_tool(tool, tmp_path, y, keywords, options):
    report = tool(y, "--auto", *options, "--forecast", "4", tmp_path=tmp_path)
    ranking, best, choice = armafit.auto(y, **keywords)
    assert len(ranking) == len(report)
    for row, entry in zip(ranking.itertuples(), report):
        assert (row.p, row.q, row.mean) == (entry["ar"], entry["ma"], entry["mean"])
        assert (None if row.rank is pandas.NA else row.rank) == entry["rank"]
        assert same_number(row.score, entry["ranking_criterion"])
        assert same_number(row.common_aicc, entry["common_sample"]["aicc"])
        assert (row.starts, row.start) == (entry["starts"], entry["start"])
    assert_fit_equals(best, report[0])
    assert_forecast_equals(best.forecast(4), report[0], [80, 95])
    said = report[0]["choice"]
    # One set of names: those of the tool's JSON, which a choice holds member for member.
    assert [k for k in choice if k != "season"] == [k for k in said if k != "season"]
    assert (choice["diff"], choice["constant"], choice["criterion"]) == (said["diff"], said["constant"], said["criterion"])
    assert list(choice["searched_order"]) == list(said["searched_order"].values())
    assert len(choice["kpss"]) == len(said["kpss"])
    for mine, theirs in zip(choice["kpss"], said["kpss"]):
        assert list(mine) == list(theirs)
        assert (mine["diff"], mine["observations"], mine["lags"]) == (theirs["diff"], theirs["observations"], theirs["lags"])
        assert same_number(mine["statistic"], theirs["statistic"])
        assert same_number(mine["p_value"], theirs["p_value"])
        assert mine["p_value_bound"] == theirs["p_value_bound"]
        assert mine["stationary"] == theirs["stationary"]
    assert choice["search"] == said["search"]
    assert len(choice["screened"]) == len(said["screened"])
    for mine, theirs in zip(choice["screened"], said["screened"]):
        assert (mine["p"], mine["q"], mine["constant"], mine["fitted"]) == \
            (theirs["ar"], theirs["ma"], theirs["constant"], theirs["fitted"])
        assert same_number(mine["screen_criterion"], theirs["screen_criterion"])


def test_fit_many_auto_is_auto_on_each_key():
    ys = {"trend": trending, "noise": simulated_arma(22, 80, phi=(0.5,), mu=3.0),
          "short": numpy.array([1.0, 2.0, 3.0])}
    frame = pandas.concat([pandas.DataFrame({"unique_id": k, "y": v}) for k, v in ys.items()],
                          ignore_index=True)
    fits = armafit.fit_many(frame, auto=True, n_jobs=3)
    for row in fits.itertuples():
        if row.unique_id == "short":
            assert "at least 4 observations" in row.error
            continue
        _, best, choice = armafit.auto(ys[row.unique_id])
        assert (row.model, row.d) == (best.model, choice["diff"])
        for name, value in best.params.items():
            assert same_number(getattr(row, name), value), name
        assert same_number(row.neg_log_likelihood, best.neg_log_likelihood)


def test_the_old_names_still_read_with_a_warning():
    _, _, choice = armafit.auto(trending, max_order=1)
    test = choice["kpss"][0]
    for record, old, new in [(choice, "d", "diff"), (test, "d", "diff"), (test, "n", "observations"),
                             (test, "pvalue", "p_value"), (test, "pvalue_bound", "p_value_bound")]:
        with pytest.warns(DeprecationWarning, match=f"'{old}' is now '{new}'"):
            assert record[old] == record[new]
        assert old not in record and old not in list(record)
    with pytest.raises(KeyError):
        choice["pvalue"]


def test_wrong_arguments():
    with pytest.raises(ValueError, match="max_diff must be 0 .. 2"):
        armafit.auto(trending, max_diff=3)
    with pytest.raises(TypeError, match="max_order must be a count or"):
        armafit.auto(trending, max_order=(1, 2))
    with pytest.raises(ValueError, match="auto chooses the orders itself"):
        armafit.fit_many(pandas.DataFrame({"unique_id": [1], "y": [1.0]}), auto=True, select=(1, 1))
    with pytest.raises(ValueError, match="search must be 'fast' or 'exhaustive'"):
        armafit.auto(trending, search="stepwise")
    # Three values, one left after the seasonal difference: the search's own refusal, as
    # the tool's, not one of an order the caller never gave.
    with pytest.raises(ValueError, match="^the automatic search needs at least 4 observations, not 1$"):
        armafit.auto([1.0, 5.0, 3.0], period=2, seasonal_diff=1)
