"""Shared fixtures of the armafit Python tests: simulated series and the armafit tool, whose
--json output is the independent reference for the module's numbers (the tool prints every
number with 17 significant digits, which read back to the same double)."""

import json
import math
import os
import subprocess

import numpy
import pytest


def simulated_arma(seed, n, phi=(), theta=(), mu=0.0, drift=0.0, sigma=1.0):
    """An ARMA series around mu + drift * s from NumPy's seeded generator (test data only)."""
    rng = numpy.random.default_rng(seed)
    e = rng.normal(0.0, sigma, n + 100)
    x = numpy.zeros(n + 100)
    for t in range(n + 100):
        value = e[t]
        for i, a in enumerate(phi, 1):
            if t >= i:
                value += a * x[t - i]
        for j, b in enumerate(theta, 1):
            if t >= j:
                value += b * e[t - j]
        x[t] = value
    return x[100:] + mu + drift * numpy.arange(n)


@pytest.fixture(scope="session")
def tool():
    """Runs the armafit tool on a series; returns its parsed --json output. Its path is
    tool.path."""
    path = os.environ.get("ARMAFIT_TOOL")
    if not path:
        pytest.skip("ARMAFIT_TOOL (the armafit tool to compare with) is not set")

    def run(y, *options, tmp_path):
        data = tmp_path / "series.txt"
        data.write_text("".join(repr(float(v)) + "\n" for v in y))
        done = subprocess.run([path, *options, "--json", str(data)], capture_output=True,
                              text=True, check=False)
        assert done.returncode == 0, done.stderr
        return json.loads(done.stdout)

    run.path = path
    return run


def same_number(a, b):
    """Equal bit for bit, a JSON null standing for any value that is not finite."""
    if b is None:
        return not math.isfinite(a)
    return float(a) == b and math.copysign(1.0, float(a)) == math.copysign(1.0, b)
