#ifndef ARMAFIT_MODEL_DOUBLE_DOUBLE_H
#define ARMAFIT_MODEL_DOUBLE_DOUBLE_H

// Error-free transformations and double-double arithmetic in plain IEEE double operations
// (no FMA: the build contracts nothing), shared by the correctly rounded functions.

#include <cstdint>
#include <cstring>

namespace armafit
{
namespace double_double
{
inline std::uint64_t to_bits(double x)
{
    std::uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

inline double from_bits(std::uint64_t u)
{
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

// s + t == a + b exactly, provided |a| >= |b| or a == 0.
inline void fast_two_sum(double a, double b, double& s, double& t)
{
    s = a + b;
    t = b - (s - a);
}

// s + t == a + b exactly, whatever the magnitudes (Knuth).
inline void two_sum(double a, double b, double& s, double& t)
{
    s = a + b;
    const double b_part = s - a;
    t = (a - (s - b_part)) + (b - b_part);
}

// Veltkamp: hi keeps the top 26 significant bits, so products of halves are exact.
inline void split(double a, double& hi, double& lo)
{
    const double t = 0x1.0000002p27 * a;
    hi = t - (t - a);
    lo = a - hi;
}

// Dekker: p + e == a b exactly without FMA, as long as nothing overflows or underflows.
inline void two_prod(double a, double b, double& p, double& e)
{
    p = a * b;
    double a_hi, a_lo, b_hi, b_lo;
    split(a, a_hi, a_lo);
    split(b, b_hi, b_lo);
    e = ((a_hi * b_hi - p) + a_hi * b_lo + a_lo * b_hi) + a_lo * b_lo;
}

struct dd
{
    double hi, lo;
};

// Relative error below 2^-103 for normalised operands.
inline dd dd_mul(dd a, dd b)
{
    double p, e;
    two_prod(a.hi, b.hi, p, e);
    e += a.hi * b.lo + a.lo * b.hi;
    dd out;
    fast_two_sum(p, e, out.hi, out.lo);
    return out;
}

inline dd dd_add(dd a, dd b)
{
    double s, t;
    two_sum(a.hi, b.hi, s, t);
    t += a.lo + b.lo;
    dd out;
    fast_two_sum(s, t, out.hi, out.lo);
    return out;
}
}
}

#endif
