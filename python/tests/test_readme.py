"""The Python guide's examples (docs/python.md; the README's first one is its first) print
what the module prints now: each quoted output block is compared, line for line, with the
output of the same calls made here. doc_examples.py runs the examples' own code."""

import json
import pathlib
import subprocess

import numpy
import pandas

import armafit
from conftest import same_number

root = pathlib.Path(__file__).resolve().parents[2]
python_section = (root / "docs" / "python.md").read_text()


def lines(text):
    return [line.rstrip() for line in text.strip("\n").splitlines()]


def block_from(marker):
    """The rest of the fenced block whose first line is marker."""
    start = python_section.index("```\n" + marker) + 4
    return python_section[start:python_section.index("```", start)]


def commented(marker):
    """The '# '-commented output lines that follow marker in a code block."""
    rest = python_section[python_section.index(marker) + len(marker):].splitlines()[1:]
    out = []
    for line in rest:
        if not line.startswith("# "):
            break
        out.append(line[2:])
    return out


y = numpy.loadtxt(root / "examples" / "data" / "arma11.txt")


def test_summary_and_forecast():
    r = armafit.fit(y, order=(1, 0, 1))
    assert lines(block_from("ARMA(1,1) with mean   n = 500")) == \
        lines(r.summary() + "\n" + str(r.forecast(5)))


def test_coefficients_and_intervals():
    r = armafit.fit(y, order=(1, 0, 1))
    shown = 'r.summary().as_frame()[["coef", "std_err", "p_value"]]'
    assert commented(shown) == lines(str(r.summary().as_frame()[["coef", "std_err", "p_value"]]))
    assert commented("r.conf_int(0.05)") == lines(str(r.conf_int(0.05)))


def test_selection():
    ranking, _ = armafit.select(y, max_p=2, max_q=2, criterion="bic")
    shown = 'ranking[["rank", "p", "q", "score", "aic", "bic"]].head(3)'
    assert commented(shown) == lines(str(ranking[["rank", "p", "q", "score", "aic", "bic"]].head(3)))


def test_auto():
    v = numpy.loadtxt(root / "examples" / "data" / "visitors.txt")
    ranking, best, choice = armafit.auto(v)
    said = 'print(best.model, "d =", choice["diff"], "constant:", choice["constant"])'
    assert commented(said) == ["%s d = %d constant: %s" % (best.model, choice["diff"], choice["constant"])]
    tests = '[(t["diff"], t["statistic"], t["p_value"], t["stationary"]) for t in choice["kpss"]]'
    assert commented(tests) == [repr([(t["diff"], t["statistic"], t["p_value"], t["stationary"])
                                      for t in choice["kpss"]])]
    shown = 'ranking[["rank", "p", "q", "mean", "score", "start"]].head(3)'
    assert commented(shown) == lines(str(ranking[["rank", "p", "q", "mean", "score", "start"]].head(3)))


def test_many_series():
    df = pandas.read_csv(root / "examples" / "data" / "stores.csv",
                         float_precision="round_trip")
    fits, forecasts = armafit.fit_many(df, by="store", value="sales", time="date",
                                       order=(1, 0, 1), forecast=3)
    shown = 'fits[["store", "model", "n", "sigma", "aic", "error"]]'
    assert commented(shown) == lines(str(fits[["store", "model", "n", "sigma", "aic", "error"]]))
    assert commented("forecasts.head(2)") == lines(str(forecasts.head(2)))


def test_round_trip_reading_gives_the_tools_bits(tool, tmp_path):
    # Values of 17 significant digits, as the tool and numpy print doubles: read back by
    # read_csv's round-trip parser they are the doubles written, and a fit of them is the
    # tool's, bit for bit.
    y = 100.0 + numpy.cumsum(numpy.random.default_rng(4).normal(size=400)) / 3.0
    path = tmp_path / "long.csv"
    path.write_text("unique_id,y\n" + "".join("a,%.17g\n" % v for v in y))
    default = pandas.read_csv(path)["y"].to_numpy()
    assert (default != y).any(), "the premise: the default parser misses some"
    df = pandas.read_csv(path, float_precision="round_trip")
    assert (df["y"].to_numpy() == y).all()
    fits = armafit.fit_many(df, order=(1, 0, 0))
    done = subprocess.run([tool.path, "--by", "unique_id", "--column", "y", "--ar", "1", "--mean",
                           "--format", "jsonl", str(path)], capture_output=True, text=True, check=True)
    row = json.loads(done.stdout.splitlines()[0])
    for name in ("ar1", "mean"):
        assert same_number(fits[name][0], row["parameters"][name]), name
    assert same_number(fits["sigma"][0], row["sigma"])


def test_season():
    air = pandas.Series(numpy.loadtxt(root / "examples" / "data" / "airpass.txt"),
                        index=pandas.period_range("1949-01", periods=144, freq="M"))
    _, best, choice = armafit.auto(air)
    shown = 'print(best.model, best.seasonal, round(choice["season"]["strength"], 3))'
    assert commented(shown) == [f'{best.model} {best.seasonal} {round(choice["season"]["strength"], 3)}']
    assert commented("best.forecast(3)") == lines(str(best.forecast(3)))


def test_backtests():
    v = numpy.loadtxt(root / "examples" / "data" / "visitors.txt")
    b = armafit.backtest(v, 6, origins=4, step=3, order=(1, 1, 0))
    shown = 'b.measures[["mae", "rmse", "mase", "coverage_95"]]'
    assert commented(shown) == lines(str(b.measures[["mae", "rmse", "mase", "coverage_95"]]))
    df = pandas.read_csv(root / "examples" / "data" / "stores.csv")
    m = armafit.backtest_many(df, 7, origins=4, step=7, by="store", value="sales",
                              time="date", select=(2, 1))
    shown = 'm.accuracy[["store", "model", "mae", "mase", "coverage_95"]]'
    assert commented(shown) == lines(str(m.accuracy[["store", "model", "mae", "mase", "coverage_95"]]))
    shown = 'm.summary.loc[["mae", "mase", "coverage_95"]]'
    assert commented(shown) == lines(str(m.summary.loc[["mae", "mase", "coverage_95"]]))
