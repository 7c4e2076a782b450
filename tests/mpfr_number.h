#ifndef ARMAFIT_TESTS_MPFR_NUMBER_H
#define ARMAFIT_TESTS_MPFR_NUMBER_H

// MPFR as the correctly rounded reference of the tests: a variable that frees itself, and the
// relative error of a sum of doubles against an exact value. Only test binaries link MPFR
// (the mpfr_reference target in tests/CMakeLists.txt), never the library.

#include <mpfr.h>

#include <cmath>

namespace armafit_test
{
    // One MPFR variable of a fixed precision, cleared when its scope is left; thread_local
    // ones keep workers from sharing state.
    class mpfr_number
    {
    public:
        explicit mpfr_number(mpfr_prec_t precision) { mpfr_init2(value, precision); }
        ~mpfr_number() { mpfr_clear(value); }
        mpfr_number(const mpfr_number&) = delete;
        mpfr_number& operator=(const mpfr_number&) = delete;
        mpfr_t value;
    };

    // requires: exact != 0; sum's precision spans the parts, so that their sum is exact
    // ensures: |parts[0] + ... + parts[count - 1] - exact| / |exact|, the difference and the
    //          ratio rounded to sum's precision; sum is overwritten
    inline double relative_error_of_sum(const double* parts, int count, mpfr_srcptr exact,
                                        mpfr_number& sum)
    {
        mpfr_set_zero(sum.value, 1);
        for (int k = 0; k < count; ++k)
            mpfr_add_d(sum.value, sum.value, parts[k], MPFR_RNDN);
        mpfr_sub(sum.value, sum.value, exact, MPFR_RNDN);
        mpfr_div(sum.value, sum.value, exact, MPFR_RNDN);
        return std::fabs(mpfr_get_d(sum.value, MPFR_RNDN));
    }
}

#endif
