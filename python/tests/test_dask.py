"""armafit.dask.fit_many on a two-process LocalCluster equals fit_many on the same frame."""

import dask
import dask.dataframe
import pandas
import pytest
from dask.distributed import Client, LocalCluster

import armafit
import armafit.dask
from test_many import long_frame


@pytest.fixture(scope="module")
def client():
    with LocalCluster(n_workers=2, processes=True, threads_per_worker=1,
                      dashboard_address=None) as cluster, Client(cluster) as client:
        yield client


def by_key(frame, keys):
    return frame.set_index("unique_id").loc[keys].reset_index()


def test_equals_fit_many_with_forecasts(client):
    # Many partitions, keys spread over all of them, so the shuffle must gather every key.
    frame = long_frame([f"k{i}" for i in range(300)], seed=7)
    ddf = dask.dataframe.from_pandas(frame, npartitions=6)
    fits, forecasts = armafit.dask.fit_many(ddf, order=(1, 0, 1), forecast=3, level=(50, 90),
                                            time="t", n_jobs=2)
    got_fits, got_forecasts = dask.compute(fits, forecasts)
    want_fits, want_forecasts = armafit.fit_many(frame, order=(1, 0, 1), forecast=3,
                                                 level=(50, 90), time="t")
    keys = list(want_fits["unique_id"])
    pandas.testing.assert_frame_equal(by_key(got_fits, keys), want_fits)
    order = ["unique_id", "h"]
    pandas.testing.assert_frame_equal(
        got_forecasts.sort_values(order).reset_index(drop=True),
        want_forecasts.sort_values(order).reset_index(drop=True))


def test_selection_and_a_failing_key(client):
    frame = long_frame(["a", "b", "c"], seed=8)
    frame = pandas.concat([frame, pandas.DataFrame({"unique_id": ["short"] * 2, "y": [1.0, 2.0],
                                                    "t": [0, 1]})], ignore_index=True)
    ddf = dask.dataframe.from_pandas(frame, npartitions=3)
    got = armafit.dask.fit_many(ddf, select=(1, 1)).compute()
    want = armafit.fit_many(frame, select=(1, 1))
    pandas.testing.assert_frame_equal(by_key(got, list(want["unique_id"])), want)
    assert want.set_index("unique_id").loc["short", "error"]


def test_auto(client):
    frame = long_frame(["a", "b", "c", "d"], seed=9)
    ddf = dask.dataframe.from_pandas(frame, npartitions=2)
    got = armafit.dask.fit_many(ddf, auto=True, max_order=2).compute()
    want = armafit.fit_many(frame, auto=True, max_order=2)
    pandas.testing.assert_frame_equal(by_key(got, list(want["unique_id"])), want)


def test_wrong_arguments():
    with pytest.raises(TypeError, match="^ddf must be a Dask DataFrame"):
        armafit.dask.fit_many(pandas.DataFrame({"unique_id": [1], "y": [1.0]}))
    ddf = dask.dataframe.from_pandas(long_frame(["a"], seed=9), npartitions=1)
    with pytest.raises(ValueError, match="^by: ddf has no column 'store'"):
        armafit.dask.fit_many(ddf, by="store")
    for partitions, error in ((0, ValueError), (-2, ValueError), (1.5, TypeError)):
        with pytest.raises(error, match="^npartitions must be"):
            armafit.dask.fit_many(ddf, npartitions=partitions)


def test_the_exact_likelihood_with_gaps(client):
    frame = long_frame([f"k{i}" for i in range(20)], seed=10)
    frame.loc[frame.index[::17], "y"] = float("nan")
    ddf = dask.dataframe.from_pandas(frame, npartitions=3)
    got = armafit.dask.fit_many(ddf, order=(1, 0, 0), method="ml").compute()
    want = armafit.fit_many(frame, order=(1, 0, 0), method="ml")
    pandas.testing.assert_frame_equal(by_key(got, list(want["unique_id"])), want)
    assert want["error"].isna().all() and (want["method"] == "ml").all() and want["missing"].sum() > 0


def test_regressors_equal_fit_many(client):
    from test_exog import long_sales
    frame, ahead = long_sales([f"k{i}" for i in range(30)], seed=9)
    # One key without rows ahead: its error is the same on the cluster.
    ahead = ahead[ahead["unique_id"] != "k4"]
    ddf = dask.dataframe.from_pandas(frame, npartitions=4)
    fits, forecasts = armafit.dask.fit_many(ddf, order=(1, 0, 0), exog=["promo"], future=ahead,
                                            fourier=[(6, 1)],
                                            forecast=4, time="t", n_jobs=2)
    got_fits, got_forecasts = dask.compute(fits, forecasts)
    want_fits, want_forecasts = armafit.fit_many(frame, order=(1, 0, 0), exog=["promo"],
                                                 fourier=[(6, 1)],
                                                 future=ahead, forecast=4, time="t")
    assert want_fits.set_index("unique_id").loc["k4", "error"]
    # The lazy frames' columns, known before any task runs, are those computed.
    assert list(fits.columns) == list(want_fits.columns)
    keys = list(want_fits["unique_id"])
    pandas.testing.assert_frame_equal(by_key(got_fits, keys), want_fits)
    order = ["unique_id", "h"]
    pandas.testing.assert_frame_equal(
        got_forecasts.sort_values(order).reset_index(drop=True),
        want_forecasts.sort_values(order).reset_index(drop=True))


def test_backtests_with_regressors_equal_backtest_many(client):
    from test_exog import long_sales
    frame, _ = long_sales([f"k{i}" for i in range(12)], seed=10)
    ddf = dask.dataframe.from_pandas(frame, npartitions=3)
    accuracy, forecasts = armafit.dask.backtest_many(ddf, 3, origins=2, order=(1, 0, 0),
                                                     exog=["promo"], time="t")
    got_accuracy, got_forecasts = dask.compute(accuracy, forecasts)
    want = armafit.backtest_many(frame, 3, origins=2, order=(1, 0, 0), exog=["promo"], time="t")
    pandas.testing.assert_frame_equal(by_key(got_accuracy, list(want.accuracy["unique_id"])),
                                      want.accuracy)
    order = ["unique_id", "train_n", "h"]
    pandas.testing.assert_frame_equal(
        got_forecasts.sort_values(order).reset_index(drop=True),
        want.forecasts.sort_values(order).reset_index(drop=True))
