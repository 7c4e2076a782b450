// Correctly rounded sin(pi x) and cos(pi x) in plain IEEE double arithmetic (no FMA, no long
// double, no math library) and 32-bit integer arithmetic, so every platform returns the same bits.
//
// Reduction, exact: x = i + f with i an integer and f in [0, 1); sinpi(x) = (-1)^i sinpi(f);
// f > 1/2 becomes 1 - f, then y = f > 1/4 swaps sine and cosine at 1/2 - y, so the core sees
// y in [0, 1/4]. Core: y = j/128 + z with |z| <= 2^-8 exact, w = pi z as a double-double,
// sin(pi y) = S_j + (S_j (cos w - 1) + C_j sin w), cos(pi y) = C_j + (C_j (cos w - 1) - S_j sin w)
// with S_j, C_j = sin, cos(pi j/128) as double-doubles (error 2^-108).
// Fast path: sin w and cos w - 1 by their series to w^9 and w^8, w^2 and w^2/6 in double-double,
// the w^4 parts (below 2^-30) in doubles; relative error below 2^-77 (those parts' rounding,
// 2^-82 of the result, doubled by the cancellation of S_j against C_j sin w, dominates), so if
// hi + (lo -+ 2^-70 |hi|) round alike that is the correctly rounded result; the wide margin
// costs little, the accurate path being rare either way.
// Accurate path (about one argument in 2^16, and y below 2^-500): fixed point with 192
// fraction bits in 32-bit limbs, sin(pi y) = y pi g(pi^2 y^2) and cos(pi y) by their series to
// the 45th power, absolute error below 2^-185 of a value at least 0.7 (for sin, of sin(pi y)/y),
// then the product y pi g rounded to nearest from its bits, subnormal results included.
// By Niven's theorem no other double argument has a result that is a rounding boundary, and
// the expected nearest approach of sin(pi y) to one over all doubles is about 2^-115 of the
// result, far above 2^-185; the test searches the hard cases and checks them against MPFR.
// Constants come from scripts/gen_sinpi_table.py.
#include "cr_sinpi.h"

#include "model/double_double.h"

#include <cstdint>
#include <limits>

namespace armafit
{
namespace analysis
{
namespace detail
{
// Test hooks, deliberately not in the header: each core path on its own, for y in [0, 1/4].
void cr_sinpi_fast_parts(double y, bool cosine, double& hi, double& lo);
double cr_sinpi_accurate(double y, bool cosine);
}

namespace
{
using namespace double_double;

#include "cr_sinpi_table.inc"

// The fast path's analysed bound is 2^-77; the margin also covers the rounding of lo -+ eps.
constexpr double k_fast_error = 0x1p-70;
// Below this the fast path's products could underflow, so the accurate path takes y.
constexpr double k_fast_floor = 0x1p-500;

dd core_fast(double y, bool cosine)
{
    // y 128 is exact and at most 32; j is its nearest integer or, at a near tie, the next, and
    // either way z is exact (Sterbenz for j >= 1) with |z| <= 2^-8 (1 + 2^-44).
    const int j = int(y * k_table_steps + 0.5);
    const double z = y - double(j) / k_table_steps;
    dd w;
    double w_err;
    two_prod(k_pi_hi, z, w.hi, w_err);
    fast_two_sum(w.hi, w_err + k_pi_lo * z, w.hi, w.lo);
    // w^2 to 2^-106, so that w^2 / 6, the largest part of sin w - w (2^-15.3 of w), is too.
    dd w_sq;
    two_prod(w.hi, w.hi, w_sq.hi, w_sq.lo);
    w_sq.lo += 2.0 * w.hi * w.lo;
    const double w2 = w_sq.hi;
    // sin w = w + w (w^2 s3 + w^4 (s5 + ...)), the w^4 part (2^-32 of w) in doubles.
    dd u = dd_mul(w_sq, dd{k_fast_s3_hi, k_fast_s3_lo});
    u.lo += w2 * w2 * (k_fast_s5 + w2 * (k_fast_s7 + w2 * k_fast_s9));
    const dd sin_w = dd_add(w, dd_mul(w, u));
    // cos w - 1 = -w^2/2 + w^4 (c4 + ...), the w^4 part (2^-30) in doubles.
    const double cos_tail = w2 * w2 * (k_fast_c4 + w2 * (k_fast_c6 + w2 * k_fast_c8));
    dd cos_w1;
    fast_two_sum(-0.5 * w_sq.hi, -0.5 * w_sq.lo + cos_tail, cos_w1.hi, cos_w1.lo);

    const sinpi_table_entry& t = k_sinpi_table[j];
    const dd s = {t.s_hi, t.s_lo};
    const dd c = {t.c_hi, t.c_lo};
    if (cosine)
    {
        const dd s_sin = dd_mul(s, sin_w);
        return dd_add(c, dd_add(dd_mul(c, cos_w1), dd{-s_sin.hi, -s_sin.lo}));
    }
    if (j == 0)
        return sin_w;
    return dd_add(s, dd_add(dd_mul(s, cos_w1), dd_mul(c, sin_w)));
}

// A non-negative fixed-point number: d[0] the integer part, d[1 .. 6] 32 fraction bits each.
struct fixed
{
    std::uint32_t d[7] = {0, 0, 0, 0, 0, 0, 0};
};

constexpr int k_limbs = 7;

// a b truncated to 192 fraction bits; requires a b < 2^32. Error below 2^-191.
fixed mul(const fixed& a, const fixed& b)
{
    std::uint32_t p[2 * k_limbs] = {};
    for (int i = k_limbs - 1; i >= 0; --i)
    {
        std::uint64_t carry = 0;
        for (int j = k_limbs - 1; j >= 0; --j)
        {
            const std::uint64_t v = std::uint64_t(a.d[i]) * b.d[j] + p[i + j + 1] + carry;
            p[i + j + 1] = std::uint32_t(v);
            carry = v >> 32;
        }
        p[i] = std::uint32_t(carry);
    }
    // p[k] weighs 2^(32 (1 - k)): p[0] is above the integer limb and must be zero.
    fixed out;
    for (int k = 0; k < k_limbs; ++k)
        out.d[k] = p[k + 1];
    return out;
}

// a / q truncated; error below 2^-192.
fixed div_small(const fixed& a, std::uint32_t q)
{
    fixed out;
    std::uint64_t rem = 0;
    for (int k = 0; k < k_limbs; ++k)
    {
        const std::uint64_t v = (rem << 32) | a.d[k];
        out.d[k] = std::uint32_t(v / q);
        rem = v % q;
    }
    return out;
}

// 1 - a, for a <= 1.
fixed one_minus(const fixed& a)
{
    fixed out;
    std::uint64_t borrow = 0;
    for (int k = k_limbs - 1; k >= 0; --k)
    {
        const std::uint64_t top = k == 0 ? 1 : 0;
        const std::uint64_t v = (top - a.d[k] - borrow) & 0xffffffffULL;
        borrow = (top < std::uint64_t(a.d[k]) + borrow) ? 1 : 0;
        out.d[k] = std::uint32_t(v);
    }
    return out;
}

// y in [0, 1) truncated to 192 fraction bits: every step is an exact double operation.
fixed to_fixed(double y)
{
    fixed out;
    for (int k = 1; k < k_limbs; ++k)
    {
        y *= 0x1p32;
        const std::uint32_t v = std::uint32_t(y);
        out.d[k] = v;
        y -= double(v);
    }
    return out;
}

fixed from_limbs(const std::uint32_t (&limbs)[7])
{
    fixed out;
    for (int k = 0; k < k_limbs; ++k)
        out.d[k] = limbs[k];
    return out;
}

// 1 - x2 c_1 (1 - x2 c_2 (1 - ...)) with c_n = 1 / (d_n (d_n + 1)), d_n = 2n (sine) or
// 2n - 1 (cosine), n = 1 .. 22: the sine's series over x or the cosine's.
fixed alternating_series(const fixed& x2, bool cosine)
{
    fixed one;
    one.d[0] = 1;
    fixed s = one;
    for (std::uint32_t n = 22; n >= 1; --n)
    {
        const std::uint32_t d = cosine ? 2 * n - 1 : 2 * n;
        s = one_minus(div_small(mul(s, x2), d * (d + 1)));
    }
    return s;
}

// Multiplies by 2^e in steps that stay exact when the result is representable.
double scale_by_power_of_two(double v, int e)
{
    while (e > 500)
    {
        v *= 0x1p500;
        e -= 500;
    }
    while (e < -500)
    {
        v *= 0x1p-500;
        e += 500;
    }
    return v * from_bits(std::uint64_t(1023 + e) << 52);
}

// The nearest double (ties to even) to m 2^e times the fixed-point value a (below 2^32);
// m below 2^53, not zero, a not zero, the result below the overflow threshold.
double round_product(std::uint64_t m, int e, const fixed& a)
{
    // N = m a 2^192 as 9 limbs, most significant first.
    std::uint32_t n[9] = {};
    const std::uint32_t m_limbs[2] = {std::uint32_t(m >> 32), std::uint32_t(m)};
    for (int i = 1; i >= 0; --i)
    {
        std::uint64_t carry = 0;
        for (int j = k_limbs - 1; j >= 0; --j)
        {
            const std::uint64_t v = std::uint64_t(m_limbs[i]) * a.d[j] + n[i + j + 1] + carry;
            n[i + j + 1] = std::uint32_t(v);
            carry = v >> 32;
        }
        n[i] = std::uint32_t(carry);
    }
    auto bit = [&n](int b) { return (n[8 - b / 32] >> (b % 32)) & 1u; };
    int top = 9 * 32 - 1;
    while (bit(top) == 0)
        --top;
    // The value is N 2^(e - 192); its leading bit weighs 2^(top + e - 192).
    const int lead = top + e - 192;
    int precision = 53;
    if (lead < -1022)
        precision -= -1022 - lead;
    if (precision < 1)
        precision = 1;
    std::uint64_t kept = 0;
    for (int b = top; b > top - precision; --b)
        kept = (kept << 1) | bit(b);
    const int round_at = top - precision;
    bool sticky = false;
    for (int b = round_at - 1; b >= 0 && !sticky; --b)
        sticky = bit(b) != 0;
    if (round_at >= 0 && bit(round_at) && (sticky || (kept & 1)))
        ++kept;
    return scale_by_power_of_two(double(kept), round_at + 1 + e - 192);
}

// y in [0, 1/4].
double core_accurate(double y, bool cosine)
{
    if (y == 0.0)
        return cosine ? 1.0 : 0.0;
    const fixed y_fixed = to_fixed(y);
    const fixed x2 = mul(from_limbs(k_pi2_limbs), mul(y_fixed, y_fixed));
    const fixed g = alternating_series(x2, cosine);
    if (cosine)
        return round_product(1, 0, g);
    // y = m 2^e exactly, m an integer below 2^53, read from its bits (y > 0, subnormal or not).
    const std::uint64_t u = to_bits(y);
    const int biased = int(u >> 52);
    const std::uint64_t fraction = u & 0x000fffffffffffffULL;
    const std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t(1) << 52);
    const int e = biased == 0 ? -1074 : biased - 1075;
    return round_product(m, e, mul(from_limbs(k_pi_limbs), g));
}

double core(double y, bool cosine)
{
    if (y < k_fast_floor)
        return core_accurate(y, cosine);
    const dd r = core_fast(y, cosine);
    const double eps = r.hi * k_fast_error;
    const double lower = r.hi + (r.lo - eps);
    const double upper = r.hi + (r.lo + eps);
    if (lower == upper)
        return lower;
    return core_accurate(y, cosine);
}

// sin(pi x) (cosine false) or cos(pi x) of finite x >= 0.
double reduced_value(double x, bool cosine)
{
    // Doubles from 2^52 on are integers; from 2^53 on, even ones.
    bool odd = false;
    double f = x;
    if (x >= 0x1p53)
        f = 0.0;
    else if (x >= 1.0)
    {
        const std::int64_t i = std::int64_t(x);
        odd = (i & 1) != 0;
        f = x - double(i);
    }
    bool negate = odd;
    if (f > 0.5)
    {
        f = 1.0 - f;
        if (cosine)
            negate = !negate;
    }
    const double v = f > 0.25 ? core(0.5 - f, !cosine) : core(f, cosine);
    return negate ? -v : v;
}

inline bool finite(double x)
{
    return (to_bits(x) & 0x7ff0000000000000ULL) != 0x7ff0000000000000ULL;
}
}

double cr_sinpi(double x)
{
    if (!finite(x))
        return x - x;
    const bool negative = x < 0.0;
    const double v = reduced_value(negative ? -x : x, false);
    // Zero only at the integers, where it takes the sign of x.
    if (v == 0.0)
        return x * 0.0;
    return negative ? -v : v;
}

double cr_cospi(double x)
{
    if (!finite(x))
        return x - x;
    // + 0.0 makes the zero at the half-integers +0 whatever the reduction's sign.
    return reduced_value(x < 0.0 ? -x : x, true) + 0.0;
}

namespace detail
{
void cr_sinpi_fast_parts(double y, bool cosine, double& hi, double& lo)
{
    const dd r = core_fast(y, cosine);
    hi = r.hi;
    lo = r.lo;
}

double cr_sinpi_accurate(double y, bool cosine)
{
    return core_accurate(y, cosine);
}
}
}
}
