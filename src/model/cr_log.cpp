// Correctly rounded natural logarithm in plain IEEE double arithmetic (no FMA, no long double,
// no math library), so every IEEE platform with SSE2-style doubles returns the same bits.
//
// Reduction: x = 2^e m, m in [0.707, 1.414); the top 8 fraction bits i pick c_i ~ 1/m (c = 1 on
// both sides of 1, else 9 or 10 significant bits), so r = m c - 1 is an exact double, |r| < 2^-8,
// and log x = e log 2 + log(1/c) + log1p(r) with log 2, log(1/c) as 42-bit heads plus tails.
// Fast path: log1p(r) = r - r^2/2 + r^3 (1/3 - r/4 + ... + r^6/9), r^2 exact (Dekker), summed as
// a double-double hi + lo; relative error < 2^-68.1, so if hi + (lo -+ 2^-67 |hi|) round alike
// that is the correctly rounded result.
// Accurate path (about 1 argument in 11000): r2 = (1 + r)(1 + delta_j) - 1, exact, |r2| < 2^-15.99,
// degree-9 series with double-double coefficients; every term goes exactly into a floating-point
// expansion (Shewchuk) whose sum has relative error < 2^-132, and the expansion is rounded to
// nearest exactly.  The published worst-case searches for log on doubles (Lefevre, Muller) find
// no result nearer than about 2^-118 |log x| to a rounding boundary, so this rounding is correct.
// Constants come from scripts/gen_log_table.py, which also checks the facts used below.
#include "cr_log.h"

#include "double_double.h"

#include <cstdint>
#include <limits>

namespace armafit
{
namespace detail
{
// Test hooks, deliberately not in the header: each path on its own, for positive finite x.
void cr_log_fast_parts(double x, double& hi, double& lo);
double cr_log_accurate(double x);
int cr_log_accurate_parts(double x, double* parts, int capacity);
}

namespace
{
using namespace double_double;

#include "cr_log_table.inc"

// The fast path's analysed bound is 2^-68.1; the margin also covers the rounding of lo -+ eps.
constexpr double k_fast_error = 0x1p-67;

struct reduced
{
    int e;
    unsigned i;
    double r;
};

// false for x <= 0, inf and NaN, with log x in result; otherwise the exact reduction of x.
inline bool reduce(double x, reduced& z, double& result)
{
    std::uint64_t u = to_bits(x);
    int e_shift = 0;
    if (u - 0x0010000000000000ULL >= 0x7fe0000000000000ULL)
    {
        if ((u << 1) == 0)
        {
            result = -std::numeric_limits<double>::infinity();
            return false;
        }
        if (u >= 0x7ff0000000000000ULL)
        {
            // +inf maps to itself and NaN stays NaN (quietened); every other case is negative.
            const bool inf_or_nan = u == 0x7ff0000000000000ULL || (u << 1) > 0xffe0000000000000ULL;
            result = inf_or_nan ? x + x : std::numeric_limits<double>::quiet_NaN();
            return false;
        }
        // Positive subnormal: 2^54 x is normal and exact.
        u = to_bits(x * 0x1p54);
        e_shift = -54;
    }
    const std::uint64_t fraction = u & 0x000fffffffffffffULL;
    const unsigned i = unsigned(fraction >> 44);
    const std::uint64_t halve = i >= k_half_index ? 1 : 0;
    const std::uint64_t m_bits = fraction | ((1023 - halve) << 52);
    const double m = from_bits(m_bits);
    // c has at most 10 significant bits, so c m_hi and c m_lo are exact and so is their sum r.
    const double m_hi = from_bits(m_bits & ~std::uint64_t(0x7ffffff));
    const double m_lo = m - m_hi;
    const double c = k_log_table[i].c;
    z.e = int(u >> 52) - 1023 + e_shift + int(halve);
    z.i = i;
    z.r = (c * m_hi - 1.0) + c * m_lo;
    return true;
}

inline void log_fast(const reduced& z, double& hi, double& lo)
{
    const log_table_entry& t = k_log_table[z.i];
    const double e = z.e;
    const double r = z.r;
    // Both heads lie on the 2^-42 grid and |a| < 2^10, so a is exact.
    const double a = e * k_log2_hi + t.t_hi;
    const double b = e * k_log2_mid + t.t_mid;
    // |a| >= |r| whenever a != 0, as the generator checks.
    double s1, t1;
    fast_two_sum(a, r, s1, t1);
    double p_hi, p_lo;
    two_prod(r, r, p_hi, p_lo);
    double s2, t2;
    fast_two_sum(s1, -0.5 * p_hi, s2, t2);
    // Estrin for a short latency; the error of w (|w| < 2^-8.4 |q|) barely adds to that of c3 + w.
    const double r3 = p_hi * r;
    const double q89 = k_fast_c8 + r * k_fast_c9;
    const double q67 = k_fast_c6 + r * k_fast_c7;
    const double q45 = k_fast_c4 + r * k_fast_c5;
    const double w = r * q45 + r3 * (q67 + p_hi * q89);
    const double cubic = r3 * (k_fast_c3 + w);
    const double low = cubic + (b + ((t1 + t2) - 0.5 * p_lo));
    fast_two_sum(s2, low, hi, lo);
}

// Components non-overlapping, by increasing magnitude, no zeros: the sum is exact.
struct expansion
{
    double c[40];
    int n = 0;
};

// Shewchuk's grow-expansion with zero elimination: adds b without any rounding error.
inline void grow(expansion& x, double b)
{
    int k = 0;
    for (int j = 0; j < x.n; ++j)
    {
        double s, t;
        two_sum(b, x.c[j], s, t);
        b = s;
        if (t != 0.0)
            x.c[k++] = t;
    }
    if (b != 0.0)
        x.c[k++] = b;
    x.n = k;
}

// The top component outweighs all the others together.
inline int sign(const expansion& x)
{
    return x.n == 0 ? 0 : (x.c[x.n - 1] > 0.0 ? 1 : -1);
}

inline double next_up(double h)
{
    const std::uint64_t u = to_bits(h);
    return from_bits(h > 0.0 ? u + 1 : u - 1);
}

inline double next_down(double h)
{
    const std::uint64_t u = to_bits(h);
    return from_bits(h > 0.0 ? u - 1 : u + 1);
}

// Rounds the exact sum of x (non-zero, below 2^1023 in magnitude) to nearest, ties to even.
double round_nearest(const expansion& x)
{
    if (x.n == 0)
        return 0.0;
    double h = 0.0;
    for (int j = 0; j < x.n; ++j)
        h += x.c[j];
    for (;;)
    {
        const double up = next_up(h);
        const double down = next_down(h);
        expansion above = x;
        grow(above, -h);
        grow(above, -0.5 * (up - h));
        const int s_above = sign(above);
        if (s_above > 0)
        {
            h = up;
            continue;
        }
        expansion below = x;
        grow(below, -h);
        grow(below, 0.5 * (h - down));
        const int s_below = sign(below);
        if (s_below < 0)
        {
            h = down;
            continue;
        }
        if (s_above == 0)
            return (to_bits(h) & 1) ? up : h;
        if (s_below == 0)
            return (to_bits(h) & 1) ? down : h;
        return h;
    }
}

// Every term of log x, each an exact double or an exact product, added exactly into sum.
void log_accurate_sum(const reduced& z, expansion& sum)
{
    const log_table_entry& t = k_log_table[z.i];
    const double e = z.e;
    const double r = z.r;
    double p, q;
    grow(sum, e * k_log2_hi);
    grow(sum, e * k_log2_mid);
    two_prod(e, k_log2_lo, p, q);
    grow(sum, p);
    grow(sum, q);
    grow(sum, t.t_hi);
    grow(sum, t.t_mid);
    grow(sum, t.t_lo);

    // |r 2^15| <= 128, so adding 1.5 * 2^52 rounds it to the nearest integer.
    const double j = (r * 0x1p15 + 0x1.8p52) - 0x1.8p52;
    const log_second_entry& s = k_log_second[int(j) + k_second_offset];
    grow(sum, s.u_hi);
    grow(sum, s.u_mid);
    grow(sum, s.u_lo);
    // r2 = r + delta + r delta: r + delta is a multiple of 2^-61 below 2^-14, hence exact, and
    // the two rounding errors w, pl share the 2^-85 grid below 2^-67, so w + pl is exact too.
    const double u = r + s.delta;
    double ph, pl;
    two_prod(r, s.delta, ph, pl);
    double v0, w;
    two_sum(u, ph, v0, w);
    double v, l;
    two_sum(v0, w + pl, v, l);
    grow(sum, v);
    grow(sum, l);

    // -r2^2/2 = -(v^2)/2 - v l - l^2/2, the first two exact.
    double sq_hi, sq_lo, vl_hi, vl_lo;
    two_prod(v, v, sq_hi, sq_lo);
    two_prod(v, l, vl_hi, vl_lo);
    grow(sum, -0.5 * sq_hi);
    grow(sum, -0.5 * sq_lo);
    grow(sum, -vl_hi);
    grow(sum, -vl_lo);
    grow(sum, -0.5 * (l * l));

    // r2^3 (1/3 - r2/4 + ... + r2^6/9): below 2^-33.5 |r2|, so double-double suffices.
    const dd r2 = {v, l};
    dd square;
    fast_two_sum(sq_hi, sq_lo + 2.0 * vl_hi, square.hi, square.lo);
    const dd cube = dd_mul(square, r2);
    dd g = {k_accurate_coef[k_accurate_terms - 1][0], k_accurate_coef[k_accurate_terms - 1][1]};
    for (int k = k_accurate_terms - 2; k >= 0; --k)
        g = dd_add(dd_mul(g, r2), dd{k_accurate_coef[k][0], k_accurate_coef[k][1]});
    const dd tail = dd_mul(cube, g);
    grow(sum, tail.hi);
    grow(sum, tail.lo);
}

double log_accurate(const reduced& z)
{
    expansion sum;
    log_accurate_sum(z, sum);
    return round_nearest(sum);
}

inline double abs_value(double x)
{
    return from_bits(to_bits(x) & 0x7fffffffffffffffULL);
}
}

double cr_log(double x)
{
    reduced z;
    double result;
    if (!reduce(x, z, result))
        return result;
    double hi, lo;
    log_fast(z, hi, lo);
    const double eps = abs_value(hi) * k_fast_error;
    const double lower = hi + (lo - eps);
    const double upper = hi + (lo + eps);
    if (lower == upper)
        return lower;
    return log_accurate(z);
}

namespace detail
{
void cr_log_fast_parts(double x, double& hi, double& lo)
{
    reduced z;
    if (!reduce(x, z, hi))
    {
        lo = 0.0;
        return;
    }
    log_fast(z, hi, lo);
}

double cr_log_accurate(double x)
{
    reduced z;
    double result;
    if (!reduce(x, z, result))
        return result;
    return log_accurate(z);
}

int cr_log_accurate_parts(double x, double* parts, int capacity)
{
    reduced z;
    double result;
    if (!reduce(x, z, result))
        return 0;
    expansion sum;
    log_accurate_sum(z, sum);
    int n = 0;
    for (; n < sum.n && n < capacity; ++n)
        parts[n] = sum.c[n];
    return n;
}
}
}
