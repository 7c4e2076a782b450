/* The case table that the hosts read (made by make_cases.py, whose header describes the
   format) and calls of min_wrapper on its cases, as a plain C host makes them. */
#ifndef ARMAFIT_CASE_TABLE_H
#define ARMAFIT_CASE_TABLE_H

#include <stddef.h>
#include <stdint.h>

/* What a host declares: cdecl, nine arguments, a double result. */
#if defined(_WIN32) && !defined(_WIN64)
typedef double(__cdecl* min_wrapper_fn)(int32_t, int32_t, int32_t, const double*, int32_t,
                                        double*, unsigned char, unsigned char, unsigned char);
#else
typedef double (*min_wrapper_fn)(int32_t, int32_t, int32_t, const double*, int32_t, double*,
                                 unsigned char, unsigned char, unsigned char);
#endif

struct fit_case
{
    char name[64];
    int32_t p, q, reserved, n, k;
    unsigned char has_mean, has_drift, has_quadratic;
    double* series;
    double* start;
};

struct fit_result
{
    double status;
    double* block; /* k + 2 doubles */};

uint64_t bits_of(double x);
/* Through memory, never as a double result: the 32-bit x86 ABI returns doubles on the x87
   stack, which quiets a signalling NaN (and traps, when the host unmasks invalid). */
void store_bits(double* slot, uint64_t b);
/* Whether count doubles are equal bit for bit. */
int same_bits(const double* a, const double* b, int32_t count);
/* malloc that exits with a message when memory runs out; never returns NULL. */
void* checked_malloc(size_t count, size_t size);

/* The whole table; exits with a message when the file cannot be read or is malformed. */
struct fit_case* read_cases(const char* path, int* count);
void free_cases(struct fit_case* cases, int count);

/* The case's starts, then a marker in the two output slots, so that an unwritten block
   shows; the caller frees it. */
double* fresh_params(const struct fit_case* c);
/* One call on the calling thread; the caller frees the block. */
struct fit_result run_case(min_wrapper_fn fit, const struct fit_case* c, int32_t reserved);
/* Whether two calls of case c gave the same result and block, bit for bit. */
int same_result(const struct fit_case* c, const struct fit_result* a,
                const struct fit_result* b);

#endif
