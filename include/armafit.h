/* armafit: fit an ARMA(p, q) model with optional mean, linear and quadratic trend to one
   series by conditional Gaussian maximum likelihood.  One function, C types only. */
#ifndef ARMAFIT_H
#define ARMAFIT_H

/* ARMAFIT_VERSION_MAJOR, _MINOR and _PATCH. */
#include "armafit_version.h"
#include <stdint.h>

/* ARMAFIT_API marks the export: dllexport while building the DLL, dllimport for its users,
   default visibility for the shared object.  Define ARMAFIT_STATIC to link the code in. */
#if defined(ARMAFIT_STATIC)
#  define ARMAFIT_API
#elif defined(_WIN32) || defined(__CYGWIN__)
#  if defined(ARMAFIT_BUILDING)
#    define ARMAFIT_API __declspec(dllexport)
#  else
#    define ARMAFIT_API __declspec(dllimport)
#  endif
#elif defined(ARMAFIT_BUILDING)
#  define ARMAFIT_API __attribute__((visibility("default")))
#else
#  define ARMAFIT_API
#endif

/* The calling convention is cdecl on every platform; spelled out where a compiler could
   be told to default to another one. */
#if defined(_WIN32) && !defined(_WIN64)
#  define ARMAFIT_CALL __cdecl
#else
#  define ARMAFIT_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Fits one model to one series.

   ar_order       p >= 0, number of autoregressive coefficients
   ma_order       q >= 0, number of moving-average coefficients
   reserved       ignored
   series         n observations, first in time first; read only, not kept
   series_length  n >= 1
   params         k + 2 doubles, k = p + q + (has_mean != 0) + (has_drift != 0)
                  + (has_quadratic != 0):
                    in:  params[0 .. k-1]  starting values, in this order:
                         ar1 .. arp, ma1 .. maq, mean, drift, quadratic
                         (a term that is switched off takes no slot)
                    out: params[0 .. k-1]  fitted values, same order
                         params[k]         sigma, the residual standard deviation
                         params[k + 1]     the negative log-likelihood at the fitted values
   has_mean, has_drift, has_quadratic
                  switch on the constant, t and t*t terms: 0 = off, any other value = on

   Returns 1.0 when the output block was written (whether or not the search converged;
   judge the fit by the output block), 0.0 when the arguments were rejected (p < 0, q < 0,
   n < 1, a null pointer) or memory ran out; params is then left exactly as it was.
   Calls from different threads are independent; each thread has its own fit state, released
   when the thread ends (and, for the Windows DLL, by FreeLibrary for threads still alive).
   The calling thread's floating-point state is its own: the fit runs in a fixed state of
   the library's (round to nearest, every exception masked, subnormals kept) and the
   caller's controls and flags are back as they were when the call returns. */
ARMAFIT_API double ARMAFIT_CALL min_wrapper(int32_t ar_order, int32_t ma_order, int32_t reserved,
                                            const double* series, int32_t series_length,
                                            double* params, unsigned char has_mean,
                                            unsigned char has_drift, unsigned char has_quadratic);

#ifdef __cplusplus
}
#endif

#endif
