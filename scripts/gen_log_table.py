#!/usr/bin/env python3
"""Writes src/model/cr_log_table.inc, the constants of armafit::cr_log (src/model/cr_log.cpp).

Standard library only: every logarithm is computed with decimal at 110 significant digits,
every double comes from float(Decimal), which rounds correctly, and every split is checked
exactly with fractions.  The script also checks the facts cr_log.cpp relies on (r exact,
|r| < 2^-8, the ordering needed by its fast two-sums, |r2| < 2^-15.9) and fails otherwise.

usage: python3 scripts/gen_log_table.py [output path]
"""

import decimal
import fractions
import math
import os
import sys

D = decimal.Decimal
F = fractions.Fraction
decimal.getcontext().prec = 110

INDEX_BITS = 8                 # the first table is indexed by the top 8 fraction bits
HALF_INDEX = 106               # from 1 + 106/256 ~ sqrt(2) on, m is halved and e raised by one
C_BITS_LOW = 9                 # c = C / 2^9 for m in [1, 1 + 106/256)
C_BITS_HIGH = 8                # c = C / 2^8 for the halved m in [0.707, 1)
HI_GRID = 42                   # table and log(2) heads are multiples of 2^-42
DELTA_GRID = 24                # second-level 1 + delta has delta a multiple of 2^-24
SECOND_STEP = 15               # second-level index j = round(r * 2^15)
FAST_DEGREE = 9                # fast path: log1p(r) ~ r - r^2/2 + r^3 (c3 + ... + c9 r^6)
ACCURATE_DEGREE = 9            # accurate path: same terms, coefficients as double-doubles


def dec(q):
    """Exact Decimal of a Fraction (enough digits for every value used here)."""
    return D(q.numerator) / D(q.denominator)


def ln(q):
    return dec(q).ln()


def nearest_double(v):
    d = float(v)
    if not math.isfinite(d):
        raise ValueError("not finite")
    return d


def on_grid(v, bits):
    """v rounded to the nearest multiple of 2^-bits, as a double (exact)."""
    scaled = (v * (D(2) ** bits)).to_integral_value(rounding=decimal.ROUND_HALF_EVEN)
    q = F(int(scaled), 2 ** bits)
    d = float(q)
    assert F(d) == q
    return d


def split_double_grid(v, bits):
    """v = hi + mid + lo: hi on the 2^-bits grid, mid and lo nearest doubles of the rests."""
    hi = on_grid(v, bits)
    rest = v - D(hi)
    mid = nearest_double(rest)
    lo = nearest_double(rest - D(mid))
    err = abs(rest - D(mid) - D(lo))
    return hi, mid, lo, err


def split_three(v):
    hi = nearest_double(v)
    mid = nearest_double(v - D(hi))
    lo = nearest_double(v - D(hi) - D(mid))
    err = abs(v - D(hi) - D(mid) - D(lo))
    return hi, mid, lo, err


def significant_bits(d):
    q = F(d)
    if q == 0:
        return 0
    n, den = abs(q.numerator), q.denominator
    while n % 2 == 0:
        n //= 2
    return n.bit_length()


def interval(i):
    """(lowest m, largest m, grid exponent) of the reduced mantissas with index i."""
    lo = F(256 + i, 256)
    hi = F(256 + i + 1, 256)
    if i >= HALF_INDEX:
        return lo / 2, hi / 2 - F(1, 2 ** 53), 53
    return lo, hi - F(1, 2 ** 52), 52


def choose_c(i):
    m_lo, m_hi, _ = interval(i)
    if i == 0 or i == 255:
        return F(1)  # the intervals touching 1 keep c = 1 so log(1/c) = 0 (relative accuracy)
    p = C_BITS_HIGH if i >= HALF_INDEX else C_BITS_LOW
    centre = 2 / (m_lo + m_hi)
    best = None
    for k in range(math.floor(centre * 2 ** p) - 2, math.floor(centre * 2 ** p) + 3):
        c = F(k, 2 ** p)
        worst = max(abs(m_lo * c - 1), abs(m_hi * c - 1))
        if best is None or worst < best[0]:
            best = (worst, c)
    return best[1]


def hexf(d):
    if d == 0:
        return "0.0"
    return float.hex(d)


def log2_ratio(q):
    return math.log2(float(q)) if q > 0 else float("-inf")


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "src", "model", "cr_log_table.inc")

    ln2 = D(2).ln()
    l_hi = on_grid(ln2, HI_GRID)
    l_mid = on_grid(ln2 - D(l_hi), 2 * HI_GRID + 1)
    l_lo = nearest_double(ln2 - D(l_hi) - D(l_mid))
    l_err = abs(ln2 - D(l_hi) - D(l_mid) - D(l_lo))
    assert significant_bits(l_hi) <= 42 and significant_bits(l_mid) <= 42  # e * part exact, |e| < 2^11
    assert abs(F(l_mid)) < F(1, 2 ** 43)
    l_fast_err = abs(ln2 - D(l_hi) - D(l_mid))

    rows = []
    max_r = F(0)
    max_t_err = D(0)
    max_t_fast_err = D(0)
    for i in range(256):
        m_lo, m_hi, grid = interval(i)
        c = choose_c(i)
        r_lo, r_hi = m_lo * c - 1, m_hi * c - 1
        worst = max(abs(r_lo), abs(r_hi))
        max_r = max(max_r, worst)
        # r = m c - 1 is a multiple of 2^-(grid + p) below 2^-8, hence a double: check both facts
        assert worst < F(1, 256), (i, worst)
        step = F(1, 2 ** grid) * F(1, c.denominator)
        assert worst / step < 2 ** 53
        assert significant_bits(float(c)) <= 10 and F(float(c)) == c  # c m_hi, c m_lo exact
        t = -ln(c) if c != 1 else D(0)
        t_hi, t_mid, t_lo, t_err = split_double_grid(t, HI_GRID)
        assert abs(F(t_mid)) <= F(1, 2 ** 43)
        max_t_err = max(max_t_err, t_err)
        max_t_fast_err = max(max_t_fast_err, abs(t - D(t_hi) - D(t_mid)))
        rows.append((i, float(c), t_hi, t_mid, t_lo, r_lo, r_hi))

    # fast_two_sum(a, r) with a = e*l_hi + t_hi needs |a| >= |r| whenever a != 0, and the
    # relative error bound needs min |log x| and max |r|^3 / |log x| per interval
    min_log_b = None
    max_cube_ratio = 0.0
    max_r_ratio = 0.0
    for e in (-1, 0, 1):
        for (i, c, t_hi, t_mid, t_lo, r_lo, r_hi) in rows:
            a = F(e) * F(l_hi) + F(t_hi)
            worst = max(abs(r_lo), abs(r_hi))
            if a == 0:
                assert e == 0 and c == 1.0
                continue
            assert abs(a) >= worst, (e, i)
            m_lo, m_hi, _ = interval(i)
            ends = [abs(D(e) * ln2 + ln(m)) for m in (m_lo, m_hi)]
            if e == 0 and m_lo <= 1 <= m_hi:
                raise AssertionError("an interval with c != 1 contains 1")
            low = min(ends)
            min_log_b = low if min_log_b is None else min(min_log_b, low)
            max_cube_ratio = max(max_cube_ratio, float(dec(worst) ** 3 / low))
            max_r_ratio = max(max_r_ratio, float(dec(worst) / low))

    # second level (accurate path only): j = round(r 2^15), 1 + delta ~ 1 / (1 + j 2^-15)
    r_min = min(min(row[5], row[6]) for row in rows)
    r_max = max(max(row[5], row[6]) for row in rows)
    j_min = math.floor(r_min * 2 ** SECOND_STEP - F(1, 2))
    j_max = math.ceil(r_max * 2 ** SECOND_STEP + F(1, 2))
    j_lim = max(-j_min, j_max)
    second = []
    max_r2 = F(0)
    max_u_err = D(0)
    for j in range(-j_lim, j_lim + 1):
        if j == 0:
            delta = 0.0
        else:
            delta = on_grid(dec(F(1) / (1 + F(j, 2 ** SECOND_STEP)) - 1), DELTA_GRID)
        assert significant_bits(delta) <= 17
        one_plus = 1 + F(delta)
        lo = max(F(2 * j - 1, 2 ** (SECOND_STEP + 1)), r_min)
        hi = min(F(2 * j + 1, 2 ** (SECOND_STEP + 1)), r_max)
        if lo <= hi:
            for r in (lo, hi):
                r2 = (1 + r) * one_plus - 1
                max_r2 = max(max_r2, abs(r2))
                # u = r + delta is a multiple of 2^-61 below 2^-8, hence exact
                assert abs(r + F(delta)) < F(1, 2 ** 14)
        u = -ln(one_plus) if j != 0 else D(0)
        u_hi, u_mid, u_lo, u_err = split_three(u) if j != 0 else (0.0, 0.0, 0.0, D(0))
        max_u_err = max(max_u_err, u_err)
        second.append((j, delta, u_hi, u_mid, u_lo))
    assert max_r2 < F(1, 2 ** 15) * F(53, 100), max_r2  # |r2| < 2^-15.9

    fast = [nearest_double(dec(F((-1) ** (k + 1), k))) for k in range(3, FAST_DEGREE + 1)]
    accurate = []
    for k in range(3, ACCURATE_DEGREE + 1):
        g = dec(F((-1) ** (k + 1), k))
        g_hi = nearest_double(g)
        g_lo = nearest_double(g - D(g_hi))
        accurate.append((k, g_hi, g_lo))

    # fast-path approximation error relative to |r| at |r| = 2^-8 (truncation + rounded coefficients)
    rho = F(1, 256)
    trunc = rho ** FAST_DEGREE / (FAST_DEGREE + 1) / (1 - rho)
    coef = sum(abs(F(cf) - F((-1) ** (k + 1), k)) * rho ** (k - 1)
               for k, cf in zip(range(3, FAST_DEGREE + 1), fast))

    lines = []
    w = lines.append
    w("// Generated by scripts/gen_log_table.py: do not edit, rerun the script instead.")
    w("// Constants of armafit::cr_log (cr_log.cpp); every value is the nearest double, or the")
    w("// nearest multiple of 2^-42 for the heads that must add exactly.")
    w("//")
    w(f"// max |r| = 2^{log2_ratio(max_r):.4f}, |r2| < 2^{log2_ratio(max_r2):.4f} (second level),")
    w(f"// min |log x| when c != 1 or e != 0: 2^{log2_ratio(min_log_b):.4f},"
      f" max |r|/|log x| there: {max_r_ratio:.4f}, max |r|^3/|log x|: 2^{math.log2(max_cube_ratio):.4f}")
    w(f"// |log 2 - hi - mid| = 2^{log2_ratio(l_fast_err):.2f}, |log 2 - hi - mid - lo| = 2^{log2_ratio(l_err):.2f};"
      f" table: |t - hi - mid| <= 2^{log2_ratio(max_t_fast_err):.2f},"
      f" |t - hi - mid - lo| <= 2^{log2_ratio(max_t_err):.2f}, second table 2^{log2_ratio(max_u_err):.2f}")
    w(f"// fast polynomial: truncation + coefficient rounding <= 2^{log2_ratio(trunc + coef):.2f} |r|")
    w("")
    w(f"constexpr unsigned k_half_index = {HALF_INDEX};  // from this index on m is halved and e raised")
    w(f"constexpr double k_log2_hi = {hexf(l_hi)};")
    w(f"constexpr double k_log2_mid = {hexf(l_mid)};")
    w(f"constexpr double k_log2_lo = {hexf(l_lo)};")
    w("")
    w("// fast path: (-1)^(k+1)/k for k = 3 ..")
    for k, cf in zip(range(3, FAST_DEGREE + 1), fast):
        w(f"constexpr double k_fast_c{k} = {hexf(cf)};")
    w("")
    w("// accurate path: (-1)^(k+1)/k as double-doubles, k = 3 ..")
    w(f"constexpr int k_accurate_terms = {len(accurate)};")
    w("constexpr double k_accurate_coef[k_accurate_terms][2] = {")
    for k, g_hi, g_lo in accurate:
        w(f"    {{{hexf(g_hi)}, {hexf(g_lo)}}},  // 1/{k}")
    w("};")
    w("")
    w("// index i (top 8 fraction bits): c, then -log(c) = t_hi + t_mid + t_lo")
    w("struct log_table_entry { double c, t_hi, t_mid, t_lo; };")
    w("alignas(32) constexpr log_table_entry k_log_table[256] = {")
    for (i, c, t_hi, t_mid, t_lo, _, _) in rows:
        w(f"    {{{hexf(c)}, {hexf(t_hi)}, {hexf(t_mid)}, {hexf(t_lo)}}},  // {i}")
    w("};")
    w("")
    w(f"// second level j = round(r 2^{SECOND_STEP}) in [-{j_lim}, {j_lim}]: delta, then -log(1 + delta)")
    w("struct log_second_entry { double delta, u_hi, u_mid, u_lo; };")
    w(f"constexpr int k_second_offset = {j_lim};")
    w(f"alignas(32) constexpr log_second_entry k_log_second[{len(second)}] = {{")
    for (j, delta, u_hi, u_mid, u_lo) in second:
        w(f"    {{{hexf(delta)}, {hexf(u_hi)}, {hexf(u_mid)}, {hexf(u_lo)}}},  // {j}")
    w("};")

    with open(out_path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    print(f"wrote {out_path}: max|r| 2^{log2_ratio(max_r):.4f}, max|r2| 2^{log2_ratio(max_r2):.4f}, "
          f"j in [-{j_lim}, {j_lim}]")


if __name__ == "__main__":
    main()
