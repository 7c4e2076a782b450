#ifndef ARMAFIT_ANALYSIS_DLIB_LINEAR_ALGEBRA_H
#define ARMAFIT_ANALYSIS_DLIB_LINEAR_ALGEBRA_H

// dlib's eigenvalue and Cholesky decompositions in dlib's own code. Debian's dlib
// configuration asks for BLAS and LAPACK, which we do not link: their results would depend
// on whichever implementation is installed. dlib's configuration is read only through
// these two guarded headers, so after them the switches stay off. Include this before any
// other dlib header.
#include <dlib/assert.h>
#include <dlib/test_for_odr_violations.h>
#undef DLIB_USE_BLAS
#undef DLIB_USE_LAPACK
#include <dlib/matrix.h>

#endif
