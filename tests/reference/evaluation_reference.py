#!/usr/bin/env python3
"""Independent reference for the model evaluation and the two objectives.

Follows the fixed order of operations literally with Python floats (IEEE doubles, no
fused multiply-add). ln is Python's decimal logarithm at 60 digits, rounded once to a
double (float(Decimal) rounds correctly); the square root is math.sqrt, also correctly
rounded. Nothing here calls the library.

  evaluation_reference.py            print the C++ tables of expected values
  evaluation_reference.py --swap X   recompute with one order changed, list the cases
                                     whose bits change
  evaluation_reference.py --matrix   every swap against every case; fails unless every
                                     order-sensitive case catches a swap and every swap
                                     is caught by a case
"""

import decimal
import math
import sys

INF = math.inf
NAN = math.nan
TWO_PI = 6.283185307179586
FLOOR = 1e-9


def ln(x):
    """Natural logarithm of a double, correctly rounded to a double."""
    if math.isnan(x) or x < 0.0:
        return NAN
    if x == 0.0:
        return -INF
    if x == INF:
        return INF
    results = set()
    for digits in (60, 90):  # two precisions agreeing rules out a double rounding
        with decimal.localcontext() as context:
            context.prec = digits
            results.add(float(decimal.Decimal(x).ln()))
    assert len(results) == 1, x
    return results.pop()


def divide(a, b):
    """IEEE division, which Python refuses for a zero divisor."""
    if b == 0.0:
        if a == 0.0 or math.isnan(a):
            return NAN
        return math.copysign(INF, a) * math.copysign(1.0, b)
    return a / b


def sqrt(x):
    if math.isnan(x) or x < 0.0:
        return NAN
    return math.sqrt(x)


SWAPS = {
    "ar_newest_first": "AR sum from phi_1*y(s-1) to phi_p*y(s-p)",
    "ma_newest_first": "MA sum from theta_1*e(t-1) to theta_q*e(t-q)",
    "intercept_reversed": "sum of phi for the intercept from slot p-1 down to slot 0",
    "sigma_divide": "sigma = sqrt(S / (n - 1)) instead of sqrt(S * (1 / (n - 1)))",
    "v_reuse_quotient": "v = S * (1 / (n - 1)) + 1e-9 instead of sigma * sigma + 1e-9",
    "trend_square_first": "(t * t) * gamma instead of (t * gamma) * t",
    "trend_combined": "y - (t*delta + (t*gamma)*t) instead of subtracting each term",
    "intercept_last": "c subtracted after the lag sums instead of before",
    "nll_quotient": "S / (2 v) instead of ((1 / v) * 0.5) * S",
    "nll_factor_h": "h * (ln(2 pi) + ln v) instead of ln(2 pi) * h + ln(v) * h",
    "nll_association": "(ln(2 pi) h + S/(2v)) + ln(v) h instead of (ln(2 pi) h + ln(v) h) + S/(2v)",
    "sum_of_squares_reversed": "S accumulated from s = n-1 down to 0",
}
# t * (t * gamma) is not among them: one product of two doubles does not depend on the
# order of its operands, so it always equals (t * gamma) * t.


def evaluate(p, q, y, phi, theta, mu, delta, gamma, swap=None):
    """Residual array, S, sigma and value of one evaluation from coefficients."""
    n = len(y)
    total = 0.0
    slots = range(p - 1, -1, -1) if swap == "intercept_reversed" else range(p)
    for j in slots:
        total = total + phi[j]
    c = (1.0 - total) * mu

    M = max(q - p, 0)
    e = [0.0] * (n + M)
    for t in range(p + M, n + M):
        s = t - M
        td = float(t)
        r = y[s]
        if swap == "trend_combined":
            r = r - (td * delta + (td * gamma) * td)
        else:
            r = r - td * delta
            if swap == "trend_square_first":
                r = r - (td * td) * gamma
            else:
                r = r - (td * gamma) * td
        if swap != "intercept_last":
            r = r - c
        if p > 0:
            lags = range(1, p + 1) if swap == "ar_newest_first" else range(p, 0, -1)
            ar = None
            for j in lags:
                term = phi[j - 1] * y[s - j]
                ar = term if ar is None else ar + term
            r = r - ar
        if q > 0:
            lags = range(1, q + 1) if swap == "ma_newest_first" else range(q, 0, -1)
            ma = None
            for j in lags:
                term = theta[j - 1] * e[t - j]
                ma = term if ma is None else ma + term
            r = r - ma
        if swap == "intercept_last":
            r = r - c
        e[t] = r

    likelihood = e[M:]
    S = 0.0
    order = reversed(likelihood) if swap == "sum_of_squares_reversed" else likelihood
    for r in order:
        S = S + r * r

    quotient = S * divide(1.0, float(n) - 1.0)
    if swap == "sigma_divide":
        sigma = sqrt(divide(S, float(n) - 1.0))
    else:
        sigma = sqrt(quotient)
    if swap == "v_reuse_quotient":
        v = quotient + FLOOR
    else:
        v = sigma * sigma + FLOOR

    h = float(n) * 0.5
    log_two_pi = ln(TWO_PI)
    if swap == "nll_factor_h":
        b = -(h * (log_two_pi + ln(v)))
    else:
        a = -(log_two_pi * h)
        b = a - ln(v) * h
    w = divide(1.0, v) * 0.5
    if swap == "nll_quotient":
        value = -(b - divide(S, 2.0 * v))
    elif swap == "nll_association":
        value = (log_two_pi * h + w * S) + ln(v) * h
    else:
        value = -(b - w * S)
    return e, S, sigma, value


def lcg_series(seed, n):
    """The test's pseudo-random series: a 64-bit LCG, top 53 bits scaled into [-4, 4)."""
    state = seed
    y = []
    for _ in range(n):
        state = (state * 6364136223846793005 + 1442695040888963407) % 2**64
        y.append((state >> 11) * 2.0**-53 * 8.0 - 4.0)
    return y


FULL_Y = [1.0, 2.5, 2.0, 3.5, 3.0, 4.2, 5.1, 4.8, 6.0, 6.3]


def case(name, p, q, y, phi=(), theta=(), mu=0.0, delta=0.0, gamma=0.0,
         sensitive=False, hand=None):
    """sensitive: built so that its bits depend on the order of operations.
    hand: worked-out likelihood vector (and S) that the reference must reproduce."""
    if isinstance(y, tuple) and y and y[0] == "lcg":
        series, source = lcg_series(y[1], y[2]), "lcg_series(%d, %d)" % (y[1], y[2])
    else:
        series, source = list(y), None
    return dict(name=name, p=p, q=q, y=series, source=source, phi=list(phi),
                theta=list(theta), mu=mu, delta=delta, gamma=gamma,
                sensitive=sensitive, hand=hand)


CASES = [
    case("mean_only", 0, 0, [1.0, 2.0, 4.0], mu=2.0, hand=([-1.0, 0.0, 2.0], 5.0)),
    case("ar_lag_one", 1, 0, [1.0, 0.5, 0.25], phi=[0.5], hand=([0.0, 0.0, 0.0], 0.0)),
    case("ma_lag_one", 0, 1, [1.0, 1.0, 1.0], theta=[0.5], hand=([1.0, 0.5, 0.75], 1.8125)),
    case("intercept", 1, 0, [10.0, 10.0, 10.0], phi=[0.5], mu=10.0,
         hand=([0.0, 0.0, 0.0], 0.0)),
    case("time_index_ma1", 0, 1, [5.0, 5.0, 5.0], theta=[0.0], delta=1.0,
         hand=([4.0, 3.0, 2.0], 29.0)),
    case("time_index_ar1", 1, 0, [5.0, 5.0, 5.0], phi=[0.0], delta=1.0,
         hand=([0.0, 4.0, 3.0], 25.0)),
    case("time_index_ma2", 0, 2, [5.0, 5.0, 5.0], theta=[0.0, 0.0], delta=1.0,
         hand=([3.0, 2.0, 1.0], 14.0)),
    case("quadratic", 0, 0, [1.0, 3.0, 9.0], gamma=2.0, hand=([1.0, 1.0, 1.0], 3.0)),
    case("perfect_fit", 0, 0, [3.0, 3.0, 3.0], mu=3.0, hand=([0.0, 0.0, 0.0], 0.0)),
    case("ar_order_equals_n", 3, 0, [2.0, -1.0, 7.0], phi=[NAN, 2.0, -3.0], mu=4.0,
         hand=([0.0, 0.0, 0.0], 0.0)),
    case("ar_order_above_n", 4, 1, [2.0, 7.0], phi=[0.5, 0.25, 1.0, 2.0], theta=[0.3],
         hand=([0.0, 0.0], 0.0)),
    case("two_observations", 0, 0, [1.5, -0.25], mu=0.5, hand=([1.0, -0.75], 1.5625)),
    case("one_observation_positive_S", 0, 0, [2.0], mu=0.5, hand=([1.5], 2.25)),
    case("one_observation_zero_S", 1, 0, [2.0], phi=[0.5], hand=([0.0], 0.0)),
    case("no_parameters", 0, 0, [1.0, -2.0, 0.5, 3.0], hand=([1.0, -2.0, 0.5, 3.0], 14.25)),
    case("full_arma11_three_terms", 1, 1, FULL_Y, phi=[0.5], theta=[0.2], mu=1.0,
         delta=0.1, gamma=0.01),
    case("full_arma13_mean_drift", 1, 3, FULL_Y, phi=[0.2], theta=[0.1, 0.4, 0.3],
         mu=0.2, delta=1.0),
    # order-sensitive cases
    case("fractional_trend", 0, 0, ("lcg", 6, 14), mu=0.3, delta=0.1, gamma=0.03,
         sensitive=True),
    case("intercept_against_ar_sum", 3, 0, [1.0] * 6, phi=[0.1, 0.2, 0.3], mu=1.0,
         sensitive=True),
    case("arma33_mixed_magnitudes", 3, 3, ("lcg", 22, 16), phi=[0.81, -0.2437, 0.0173],
         theta=[-0.45, 0.127, -0.0031], mu=1.7, delta=-0.037, sensitive=True),
    case("arma14_offset_trend", 1, 4, ("lcg", 21, 15), phi=[0.33],
         theta=[0.21, -0.135, 0.0625, 0.0113], mu=-0.6, delta=0.013, gamma=-0.0007,
         sensitive=True),
    case("arma21_quadratic", 2, 1, ("lcg", 37, 12), phi=[0.52, -0.31], theta=[0.27],
         mu=0.4, gamma=0.011, sensitive=True),
    case("arma52_long_ar", 5, 2, ("lcg", 24, 20),
         phi=[0.38, -0.121, 0.0457, 0.2, -0.0093], theta=[-0.36, 0.088], mu=0.9,
         sensitive=True),
    case("arma25_long_ma", 2, 5, ("lcg", 34, 20), phi=[0.71, -0.15],
         theta=[0.41, -0.173, 0.059, 0.0227, -0.0041], mu=-0.35, delta=0.023,
         sensitive=True),
    case("arma44_trend", 4, 4, ("lcg", 41, 22), phi=[0.29, -0.187, 0.0619, 0.0133],
         theta=[0.37, -0.093, 0.0411, -0.0077], mu=0.45, delta=-0.019, gamma=0.0006,
         sensitive=True),
    case("arma55_both_long", 5, 5, ("lcg", 43, 24),
         phi=[0.44, -0.137, 0.0529, -0.0181, 0.0071],
         theta=[-0.31, 0.119, -0.0463, 0.0217, -0.0059], mu=-0.8, sensitive=True),
    case("arma71_run_time_ar", 7, 1, ("lcg", 47, 26),
         phi=[0.23, -0.11, 0.071, -0.043, 0.029, -0.017, 0.0089], theta=[0.47], mu=0.6,
         delta=0.011, sensitive=True),
    case("arma17_run_time_ma", 1, 7, ("lcg", 53, 26), phi=[-0.38],
         theta=[0.26, -0.14, 0.083, -0.051, 0.033, -0.019, 0.0097], mu=0.15,
         sensitive=True),
    case("long_mean_only", 0, 0, ("lcg", 34, 2000), mu=0.1, sensitive=True),
    case("long_arma33_trend", 3, 3, ("lcg", 10, 1000), phi=[0.45, -0.17, 0.063],
         theta=[0.3, 0.071, -0.0123], mu=0.25, delta=0.0013, gamma=-1.7e-6, sensitive=True),
    case("long_arma13_offset", 1, 3, ("lcg", 19, 301), phi=[-0.27],
         theta=[0.52, -0.19, 0.043], mu=-0.11, delta=0.0021, sensitive=True),
]


def layout_coefficients(p, q, mean, drift, quadratic, x):
    """Coefficients from a parameter vector: AR, MA, then mean, drift, quadratic if on."""
    phi, theta = x[:p], x[p:p + q]
    slot = p + q
    terms = []
    for on in (mean, drift, quadratic):
        if on:
            terms.append(x[slot])
            slot += 1
        else:
            terms.append(0.0)
    return phi, theta, terms[0], terms[1], terms[2]


def objective_case(name, p, q, mean, drift, quadratic, y, x):
    return dict(name=name, p=p, q=q, mean=mean, drift=drift, quadratic=quadratic, y=y,
                x=list(x))


ONE_Y = [0.7, -1.3, 2.05, 0.4, 1.85, -0.6, 3.1, 2.2, 0.95]
OBJECTIVE_CASES = [
    objective_case("full_arma11_three_terms", 1, 1, 1, 1, 1, FULL_Y,
                   [0.5, 0.2, 1.0, 0.1, 0.01]),
    objective_case("full_arma13_mean_drift", 1, 3, 1, 1, 0, FULL_Y,
                   [0.2, 0.1, 0.4, 0.3, 0.2, 1.0]),
    objective_case("arma21_quadratic", 2, 1, 0, 0, 1, FULL_Y, [0.3, -0.1, 0.45, 0.013]),
    objective_case("no_parameters", 0, 0, 0, 0, 0, ONE_Y, []),
]
ONE_PARAMETER_X = [-0.6, 0.35, 1.3]
for label, shape in (("mean", (0, 0, 1, 0, 0)), ("drift", (0, 0, 0, 1, 0)),
                     ("quadratic", (0, 0, 0, 0, 1)), ("ar1", (1, 0, 0, 0, 0)),
                     ("ma1", (0, 1, 0, 0, 0))):
    for i, x in enumerate(ONE_PARAMETER_X):
        OBJECTIVE_CASES.append(objective_case("%s_only_x%d" % (label, i), *shape, ONE_Y, [x]))


def evaluate_case(c, swap=None):
    return evaluate(c["p"], c["q"], c["y"], c["phi"], c["theta"], c["mu"], c["delta"],
                    c["gamma"], swap)


def evaluate_objective(c, swap=None):
    coefficients = layout_coefficients(c["p"], c["q"], c["mean"], c["drift"],
                                       c["quadratic"], c["x"])
    return evaluate(c["p"], c["q"], c["y"], *coefficients, swap=swap)


def same_bits(a, b):
    if isinstance(a, float):
        return (math.isnan(a) and math.isnan(b)) or a.hex() == b.hex()
    return len(a) == len(b) and all(same_bits(u, v) for u, v in zip(a, b))


def literal(x):
    """A C++ literal for a double: hex for results, the names the test defines for
    non-finite values."""
    if math.isnan(x):
        return "not_a_number"
    if math.isinf(x):
        return "infinity" if x > 0 else "-infinity"
    return x.hex()


def input_literal(x):
    """Inputs were written in decimal; repr round-trips and so does the C++ parser."""
    if math.isnan(x) or math.isinf(x):
        return literal(x)
    return repr(x)


def doubles(values, form, indent=9, width=96):
    """A braced list, broken into lines that fit the C++ file."""
    lines, line = [], "{"
    for i, v in enumerate(values):
        item = form(v) + ("," if i + 1 < len(values) else "")
        if len(line) + len(item) + 1 > width - indent and line != "{":
            lines.append(line)
            line = item
        else:
            line = line + ("" if line == "{" else " ") + item
    lines.append(line + "}")
    return ("\n" + " " * (indent + 1)).join(lines)


def check_hand_values():
    for c in CASES:
        e, S, sigma, value = evaluate_case(c)
        M = max(c["q"] - c["p"], 0)
        if c["hand"] is not None:
            assert e[M:] == c["hand"][0] and S == c["hand"][1], c["name"]
    assert ln(TWO_PI) == 1.8378770664093453
    # the approximate values that the model's description gives for the two full models
    _, _, sigma, value = evaluate_case(CASES[15])
    assert abs(sigma - 1.14) < 0.005 and abs(value - 15.0) < 0.05, (sigma, value)
    _, _, sigma, value = evaluate_case(CASES[16])
    assert abs(sigma - 2.61) < 0.005 and abs(value - 23.3) < 0.05, (sigma, value)
    _, _, sigma, value = evaluate_case(CASES[0])
    assert sigma == math.sqrt(2.5) and abs(value - 5.13) < 0.005
    _, _, sigma, value = evaluate_case(CASES[8])
    assert sigma == 0.0 and abs(value + 28.3) < 0.05


def print_tables():
    print("// evaluation cases: name, p, q, y, phi, theta, mu, delta, gamma,")
    print("// residual array (empty for long series), S, sigma, value")
    for c in CASES:
        e, S, sigma, value = evaluate_case(c)
        y = c["source"] or doubles(c["y"], input_literal)
        shown = e if len(e) <= 40 else []
        print('        {"%s", %d, %d,\n         %s,\n         %s, %s,\n         %s, %s, %s,\n'
              '         %s,\n         %s, %s, %s},'
              % (c["name"], c["p"], c["q"], y, doubles(c["phi"], input_literal),
                 doubles(c["theta"], input_literal), input_literal(c["mu"]),
                 input_literal(c["delta"]), input_literal(c["gamma"]),
                 doubles(shown, literal), literal(S), literal(sigma), literal(value)))
    print()
    print("// objective cases: name, p, q, mean, drift, quadratic, y, x, sigma, value")
    print("// several parameters")
    for i, c in enumerate(OBJECTIVE_CASES):
        if len(c["x"]) <= 1 and len(OBJECTIVE_CASES[i - 1]["x"]) > 1:
            print("// at most one parameter")
        _, _, sigma, value = evaluate_objective(c)
        y = "&full_series" if c["y"] is FULL_Y else "&one_parameter_series"
        print('        {"%s", %d, %d, %d, %d, %d, %s,\n         %s, %s, %s},'
              % (c["name"], c["p"], c["q"], c["mean"], c["drift"], c["quadratic"], y,
                 doubles(c["x"], input_literal), literal(sigma), literal(value)))


def changed_by(swap):
    """Names of the evaluation cases whose residuals, S, sigma or value change."""
    changed = {}
    for c in CASES:
        base = evaluate_case(c)
        other = evaluate_case(c, swap)
        parts = [part for part, a, b in zip(("e", "S", "sigma", "value"), base, other)
                 if not same_bits(a, b)]
        if parts:
            changed[c["name"]] = parts
    return changed


def main(argv):
    check_hand_values()
    if len(argv) == 2 and argv[0] == "--swap":
        if argv[1] not in SWAPS:
            sys.exit("unknown swap %s; one of: %s" % (argv[1], ", ".join(SWAPS)))
        print("%s: %s" % (argv[1], SWAPS[argv[1]]))
        for name, parts in changed_by(argv[1]).items():
            print("  %-28s %s" % (name, " ".join(parts)))
    elif argv == ["--matrix"]:
        caught = {c["name"]: [] for c in CASES}
        uncaught = []
        for swap in SWAPS:
            changed = changed_by(swap)
            if not changed:
                uncaught.append(swap)
            for name in changed:
                caught[name].append(swap)
        for c in CASES:
            print("%-28s %s %s" % (c["name"], "*" if c["sensitive"] else " ",
                                   " ".join(caught[c["name"]])))
        blind = [c["name"] for c in CASES if c["sensitive"] and not caught[c["name"]]]
        if uncaught or blind:
            sys.exit("swaps no case catches: %s; order-sensitive cases no swap changes: %s"
                     % (uncaught, blind))
    elif not argv:
        print_tables()
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
