"""Tests of the armafit Python module against min_wrapper called directly through ctypes.

Run with the library to test in ARMAFIT_LIBRARY:
    ARMAFIT_LIBRARY=build/linux/libarmafit.so python3 -m unittest discover -s python/tests
"""

import ctypes
import itertools
import json
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest
from unittest import mock

import armafit

try:
    import numpy
except ImportError:
    numpy = None


def simulated_series(seed, n, phi, theta, mu, delta=0.0):
    """An ARMA(1,1) series around mu + delta*s, from Python's own seeded generator."""
    rng = random.Random(seed)
    y, previous_y, previous_e = [], mu, 0.0
    for s in range(n):
        e = rng.gauss(0.0, 1.0)
        level = mu + delta * s
        value = level + phi * (previous_y - (level - delta)) + e + theta * previous_e
        y.append(value)
        previous_y, previous_e = value, e
    return y


def direct_min_wrapper():
    """min_wrapper from the same library file, declared here independently of the module."""
    library = ctypes.CDLL(armafit.library_path())
    function = library.min_wrapper
    function.restype = ctypes.c_double
    function.argtypes = [ctypes.c_int32, ctypes.c_int32, ctypes.c_int32,
                         ctypes.POINTER(ctypes.c_double), ctypes.c_int32,
                         ctypes.POINTER(ctypes.c_double),
                         ctypes.c_ubyte, ctypes.c_ubyte, ctypes.c_ubyte]
    return function


def direct_call(p, q, y, block, mean, drift, quadratic):
    """Calls min_wrapper with the params block written out by hand; returns the whole block."""
    params = (ctypes.c_double * len(block))(*block)
    status = direct_min_wrapper()(p, q, 0, (ctypes.c_double * len(y))(*y), len(y), params,
                                  mean, drift, quadratic)
    assert status == 1.0, status
    return list(params)


series_a = simulated_series(1, 240, 0.6, 0.3, 10.0)
series_trend = simulated_series(2, 180, 0.4, -0.2, 3.0, delta=0.05)

# ln(n) correctly rounded: a 60-digit decimal logarithm rounded once to double. For 9170 and
# 136837 glibc's math.log gives the neighbouring double.
correctly_rounded_ln = {1: 0.0, 180: float.fromhex("0x1.4c5967b10734ep+2"),
                        240: float.fromhex("0x1.5ec2c9c23c107p+2"),
                        9170: float.fromhex("0x1.23f54a1c504c1p+3"),
                        136837: float.fromhex("0x1.7a7310000e6dbp+3")}


class matches_direct_call(unittest.TestCase):
    # Each case: model, the params block written in the library's slot order (starting values
    # then two output places), and where the module must read each field in the returned block.
    cases = [
        dict(name="white noise", p=0, q=0, terms=(0, 0, 0), y=series_a, start=None,
             block=[0.0, 0.0], ar=[], ma=[], mean=None, drift=None, quadratic=None,
             sigma=0, value=1),
        dict(name="mean only", p=0, q=0, terms=(1, 0, 0), y=series_a, start=None,
             block=["mean", 0.0, 0.0], ar=[], ma=[], mean=0, drift=None, quadratic=None,
             sigma=1, value=2),
        dict(name="ARMA(1,1) with mean, default start", p=1, q=1, terms=(1, 0, 0), y=series_a,
             start=None, block=[0.0, 0.0, "mean", 0.0, 0.0], ar=[0], ma=[1], mean=2,
             drift=None, quadratic=None, sigma=3, value=4),
        dict(name="ARMA(2,1) with every term", p=2, q=1, terms=(1, 1, 1), y=series_trend,
             start=[0.3, -0.1, 0.2, 3.0, 0.05, 0.0],
             block=[0.3, -0.1, 0.2, 3.0, 0.05, 0.0, 0.0, 0.0], ar=[0, 1], ma=[2], mean=3,
             drift=4, quadratic=5, sigma=6, value=7),
        dict(name="AR(2) with both trends, no mean", p=2, q=0, terms=(0, 1, 1), y=series_trend,
             start=None, block=[0.0, 0.0, 0.0, 0.0, 0.0, 0.0], ar=[0, 1], ma=[], mean=None,
             drift=2, quadratic=3, sigma=4, value=5),
    ]

    def test_every_field_equals_the_block_of_a_direct_call(self):
        for case in self.cases:
            with self.subTest(case["name"]):
                y = case["y"]
                total = 0.0
                for value in y:
                    total += value
                block = [total / len(y) if v == "mean" else v for v in case["block"]]
                raw = direct_call(case["p"], case["q"], y, block, *case["terms"])
                mean, drift, quadratic = case["terms"]
                result = armafit.fit(y, ar=case["p"], ma=case["q"], mean=bool(mean),
                                     drift=bool(drift), quadratic=bool(quadratic),
                                     start=case["start"])
                self.assertEqual(result.ar, [raw[i] for i in case["ar"]])
                self.assertEqual(result.ma, [raw[i] for i in case["ma"]])
                for term in ("mean", "drift", "quadratic"):
                    where = case[term]
                    self.assertEqual(getattr(result, term), None if where is None else raw[where],
                                     term)
                self.assertEqual(result.sigma, raw[case["sigma"]])
                self.assertEqual(result.neg_log_likelihood, raw[case["value"]])
                parameters = len(block) - 1  # k plus sigma
                self.assertEqual(result.aic, 2.0 * raw[case["value"]] + 2.0 * parameters)
                self.assertEqual(result.bic,
                                 2.0 * raw[case["value"]] + parameters * correctly_rounded_ln[len(y)])
                self.assertEqual(result.n, len(y))

    def test_start_values_reach_their_slots(self):
        # A start outside [-1e102, 1e102] is not searched from: the library hands every
        # starting value back unchanged, so each field must show its own start.
        start = [0.25, -0.125, 0.5, 7.0, 0.0625, 1e103]
        result = armafit.fit(series_trend, ar=2, ma=1, mean=True, drift=True, quadratic=True,
                             start=start)
        self.assertEqual((result.ar, result.ma, result.mean, result.drift, result.quadratic),
                         ([0.25, -0.125], [0.5], 7.0, 0.0625, 1e103))
        swapped = armafit.fit(series_trend, ar=2, ma=1, mean=True, drift=True, quadratic=True,
                              start=[0.25, -0.125, 0.5, 7.0, 1e103, 0.0625])
        self.assertEqual((swapped.drift, swapped.quadratic), (1e103, 0.0625))

    def test_arguments_as_the_library_receives_them(self):
        seen = {}
        real = armafit._entry_point()

        def recording(p, q, reserved, series, n, params, mean, drift, quadratic):
            k = p + q + (mean != 0) + (drift != 0) + (quadratic != 0)
            seen.update(p=p, q=q, reserved=reserved, series=series[:n], n=n,
                        start=params[:k], switches=(mean, drift, quadratic))
            return real(p, q, reserved, series, n, params, mean, drift, quadratic)

        # Summed in index order: 2^53 + 1 and then + 1 both round back to 2^53, so the sum is
        # 0 and the mean start 0.0 (an exact sum would give 0.5, pairwise summation 0.25).
        y = [2.0**53, 1.0, 1.0, -(2.0**53)]
        with mock.patch.object(armafit, "_entry_point", return_value=recording):
            armafit.fit(y, ar=1, ma=2, mean=True, drift=True, quadratic=True)
        self.assertEqual(seen, dict(p=1, q=2, reserved=0, series=y, n=4,
                                    start=[0.0, 0.0, 0.0, 0.0, 0.0, 0.0], switches=(1, 1, 1)))

        y = [1.0, 2.0, 4.0]
        with mock.patch.object(armafit, "_entry_point", return_value=recording):
            armafit.fit(y, ma=1, drift=True, start=[-0.5, 2.5])
        self.assertEqual(seen, dict(p=0, q=1, reserved=0, series=y, n=3, start=[-0.5, 2.5],
                                    switches=(0, 1, 0)))

    def test_aic_and_bic_from_the_output_block(self):
        # A stand-in library that writes a chosen output block, so that n can be one where
        # only a correctly rounded logarithm gives the expected bic.
        def writing(p, q, reserved, series, n, params, mean, drift, quadratic):
            k = p + q + (mean != 0) + (drift != 0) + (quadratic != 0)
            params[k], params[k + 1] = 1.5, 0.25
            return 1.0

        for n, ln_n in correctly_rounded_ln.items():
            for ar, mean in [(0, False), (1, True)]:
                with self.subTest(n=n, ar=ar, mean=mean):
                    with mock.patch.object(armafit, "_entry_point", return_value=writing):
                        result = armafit.fit([1.0] * n, ar=ar, mean=mean)
                    parameters = 1 + ar + mean
                    self.assertEqual((result.sigma, result.neg_log_likelihood, result.n),
                                     (1.5, 0.25, n))
                    self.assertEqual(result.aic, 0.5 + 2.0 * parameters)
                    self.assertEqual(result.bic, 0.5 + parameters * ln_n)

    def test_any_sequence_of_numbers(self):
        expected = armafit.fit(series_a, ar=1, mean=True)
        for name, y in [("tuple", tuple(series_a)), ("generator", (v for v in series_a))]:
            with self.subTest(name):
                self.assertEqual(armafit.fit(y, ar=1, mean=True), expected)
        integers = [3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9]
        self.assertEqual(armafit.fit(integers, mean=True),
                         armafit.fit([float(v) for v in integers], mean=True))

    @unittest.skipUnless(numpy, "numpy is not installed")
    def test_numpy_array(self):
        expected = armafit.fit(series_a, ar=1, ma=1, mean=True, start=[0.1, 0.1, 9.0])
        result = armafit.fit(numpy.array(series_a), ar=numpy.int64(1), ma=1, mean=True,
                             start=numpy.array([0.1, 0.1, 9.0]))
        self.assertEqual(result, expected)
        self.assertEqual(armafit.fit(numpy.array(series_a, dtype=numpy.float32)),
                         armafit.fit([float(v) for v in numpy.array(series_a, dtype=numpy.float32)]))

    def test_version_matches_the_build(self):
        expected = os.environ.get("ARMAFIT_EXPECTED_VERSION")
        if not expected:
            self.skipTest("ARMAFIT_EXPECTED_VERSION is not set")
        self.assertEqual(armafit.__version__, expected)


@unittest.skipUnless(os.environ.get("ARMAFIT_TOOL"), "ARMAFIT_TOOL (the armafit tool) is not set")
class same_as_the_command_line_tool(unittest.TestCase):
    # The tool's unscaled first fit (--no-scale --no-polish) is one call of min_wrapper from the
    # same default start.
    cases = [
        ("ARMA(1,1) with mean", series_a, ["--ar", "1", "--ma", "1", "--mean"],
         dict(ar=1, ma=1, mean=True)),
        ("every term", series_trend, ["--ar", "2", "--ma", "1", "--mean", "--drift", "--quadratic"],
         dict(ar=2, ma=1, mean=True, drift=True, quadratic=True)),
        ("given start", series_a, ["--ar", "1", "--mean", "--start", "0.5,9.5"],
         dict(ar=1, mean=True, start=[0.5, 9.5])),
        ("n = 9170", [random.Random(5).gauss(0.0, 1.0) for _ in range(9170)], ["--mean"],
         dict(mean=True)),
    ]

    def test_json_report_equals_the_result(self):
        with tempfile.TemporaryDirectory() as directory:
            for name, y, options, arguments in self.cases:
                with self.subTest(name):
                    path = os.path.join(directory, "series.txt")
                    with open(path, "w") as f:
                        f.write("".join(repr(v) + "\n" for v in y))
                    done = subprocess.run([os.environ["ARMAFIT_TOOL"], "--no-scale", "--no-polish", "--json"]
                                          + options + [path], capture_output=True, text=True,
                                          check=True, timeout=120)
                    report = json.loads(done.stdout)
                    result = armafit.fit(y, **arguments)
                    fitted = {f"ar{i + 1}": v for i, v in enumerate(result.ar)}
                    fitted.update({f"ma{i + 1}": v for i, v in enumerate(result.ma)})
                    fitted.update({t: getattr(result, t) for t in ("mean", "drift", "quadratic")
                                   if getattr(result, t) is not None})
                    self.assertEqual(report["parameters"], fitted)
                    for field in ("sigma", "neg_log_likelihood", "aic", "bic", "n"):
                        self.assertEqual(report[field], getattr(result, field), field)


class rejected_input(unittest.TestCase):
    cases = [
        ("empty series", dict(y=[]), ValueError, "y is empty"),
        ("NaN in the series", dict(y=[1.0, float("nan"), 2.0]), ValueError, "y[1] is nan"),
        ("infinity in the series", dict(y=[1.0, 2.0, -math.inf]), ValueError, "y[2] is -inf"),
        ("an integer beyond any double", dict(y=[1, 10**400]), ValueError,
         "y[1] is too large for a double"),
        ("negative AR order", dict(y=[1.0, 2.0], ar=-1), ValueError, "ar must be"),
        ("negative MA order", dict(y=[1.0, 2.0], ma=-3), ValueError, "ma must be"),
        ("too few starting values", dict(y=[1.0, 2.0], ar=1, mean=True, start=[0.5]),
         ValueError, "start has 1 values, but ARMA(1,0) with mean=True"),
        ("too many starting values", dict(y=[1.0, 2.0], start=[0.0]), ValueError,
         "start has 1 values"),
        ("non-finite starting value", dict(y=[1.0, 2.0], ar=1, start=[math.nan]), ValueError,
         "start[0] is nan"),
        ("text for a series", dict(y="1 2 3"), TypeError, "sequence of numbers"),
        ("a non-number in the series", dict(y=[1.0, "x"]), TypeError, "y[1] is not a number"),
        ("a fractional order", dict(y=[1.0, 2.0], ar=1.5), TypeError, ""),
    ]

    def test_each_error_has_its_own_message(self):
        for name, arguments, error, message in self.cases:
            with self.subTest(name):
                with self.assertRaises(error) as caught:
                    armafit.fit(**arguments)
                self.assertIn(message, str(caught.exception))

    def test_library_rejection_is_a_runtime_error(self):
        seen = []

        def rejecting(*arguments):
            seen.append(list(arguments[5][:4]))
            return 0.0

        with mock.patch.object(armafit, "_entry_point", return_value=rejecting):
            with self.assertRaises(RuntimeError) as caught:
                armafit.fit([1.0, 2.0, 3.0], ar=1, mean=True, start=[0.5, 2.0])
        self.assertIn("min_wrapper returned 0.0", str(caught.exception))
        self.assertEqual(seen, [[0.5, 2.0, 0.0, 0.0]])


class threads(unittest.TestCase):
    def test_the_call_releases_the_interpreter_lock(self):
        # Only functions of a PyDLL keep the lock during the call; they carry this flag.
        self.assertFalse(armafit._entry_point()._flags_ & ctypes._FUNCFLAG_PYTHONAPI)

    def test_parallel_fits_equal_serial_ones(self):
        jobs = [dict(y=simulated_series(10 + i, 300, 0.5 - 0.1 * i, 0.2, 5.0 * i, 0.01 * i),
                     ar=1 + i % 2, ma=i % 3, mean=True, drift=i % 2 == 1) for i in range(6)]
        serial = [armafit.fit(**job) for job in jobs]
        rounds = 3
        parallel = [[None] * rounds for _ in jobs]
        start = threading.Barrier(len(jobs))

        def work(index):
            start.wait()
            for r in range(rounds):
                parallel[index][r] = armafit.fit(**jobs[index])

        workers = [threading.Thread(target=work, args=(i,)) for i in range(len(jobs))]
        for worker in workers:
            worker.start()
        for worker in workers:
            worker.join()
        for index, expected in enumerate(serial):
            for r in range(rounds):
                self.assertEqual(parallel[index][r], expected, f"job {index}, round {r}")
        self.assertEqual(len({result.neg_log_likelihood for result in serial}), len(jobs))


class library_search(unittest.TestCase):
    def test_candidates_in_order(self):
        names = armafit._library_names
        with_variable = armafit._candidates({"ARMAFIT_LIBRARY": "/opt/a/libarmafit.so.1"}, "/m")
        self.assertEqual(list(itertools.islice(with_variable, 1 + 2 * len(names))),
                         ["/opt/a/libarmafit.so.1"] + [os.path.join("/m", n) for n in names] + names)
        self.assertEqual(list(itertools.islice(armafit._candidates({}, "/m"), 2 * len(names))),
                         [os.path.join("/m", n) for n in names] + names)

    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="armafit-search-")
        self.package = os.path.join(self.directory, "armafit")
        os.mkdir(self.package)
        shutil.copy(armafit.__file__, self.package)

    def tearDown(self):
        shutil.rmtree(self.directory)

    def run_copy(self, library_variable):
        """Imports the copied module in a fresh interpreter; returns (exit status, output)."""
        environment = {k: v for k, v in os.environ.items()
                       if k not in ("ARMAFIT_LIBRARY", "LD_LIBRARY_PATH", "PYTHONPATH")}
        if library_variable is not None:
            environment["ARMAFIT_LIBRARY"] = library_variable
        code = ("import armafit; r = armafit.fit([1.0, 3.0, 2.0, 5.0], mean=True); "
                "print(armafit.library_path()); print(repr(r.neg_log_likelihood))")
        done = subprocess.run([sys.executable, "-c", code], cwd=self.directory, env=environment,
                              capture_output=True, text=True, timeout=60)
        return done.returncode, done.stdout + done.stderr

    def test_nothing_found_names_every_place_tried(self):
        missing = os.path.join(self.directory, "nowhere", "libarmafit.so.1")
        status, output = self.run_copy(missing)
        if status == 0:
            self.skipTest("the system loader finds an installed libarmafit: " + output)
        self.assertIn("cannot load libarmafit; tried, in this order:", output)
        places = [missing] + [os.path.join(self.package, n) for n in armafit._library_names] \
            + armafit._library_names
        positions = [output.find("  " + place + ": ") for place in places]
        self.assertNotIn(-1, positions, output)
        self.assertEqual(positions, sorted(positions), output)

    def test_variable_then_beside_the_module(self):
        real = os.path.realpath(armafit.library_path())
        beside = os.path.join(self.package, armafit._library_names[0])
        os.symlink(real, beside)
        elsewhere = os.path.join(self.directory, "elsewhere.so")
        os.symlink(real, elsewhere)
        expected = repr(armafit.fit([1.0, 3.0, 2.0, 5.0], mean=True).neg_log_likelihood)
        for name, variable, loaded in [
                ("the variable wins", elsewhere, elsewhere),
                ("beside the module without the variable", None, beside),
                ("beside the module when the variable's file is missing",
                 os.path.join(self.directory, "missing.so"), beside)]:
            with self.subTest(name):
                status, output = self.run_copy(variable)
                self.assertEqual((status, output), (0, f"{loaded}\n{expected}\n"))


if __name__ == "__main__":
    unittest.main()
