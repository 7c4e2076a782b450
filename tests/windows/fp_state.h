/* The floating-point states a host may leave in force when it calls the library, set the way
   programs on each platform set them, and the words a host reads back to see that a call left
   its state alone.  C, for the Windows and the Linux host alike (x86 and x86-64). */
#ifndef ARMAFIT_TESTS_FP_STATE_H
#define ARMAFIT_TESTS_FP_STATE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What a host can read of its thread's state: the SSE register and the x87 words. */
struct fp_words
{
    uint32_t mxcsr;
    unsigned short x87_control, x87_status;
};

/* One state, as changes to the state a thread starts in. */
enum fp_change
{
    unmask_traps = 1, /* invalid operation, divide by zero, overflow */
    round_up = 2,
    round_down = 4,
    round_to_zero = 8,
    flush_denormals = 16, /* flush-to-zero and denormals-are-zero */
    x87_precision_24 = 32,
    x87_precision_53 = 64,
    x87_precision_64 = 128
};

struct fp_state
{
    const char* name;
    unsigned changes;
};

/* Every state the hosts test, the thread's start state first and every change at once last;
   *count gets their number. */
const struct fp_state* fp_states(int* count);

/* ensures: the calling thread's words, read without changing anything */
struct fp_words read_fp_words(void);

/* ensures: the calling thread is in start with no flag raised, then changes applied through
   the C runtime (_controlfp_s on Windows, fenv on Linux) and in the registers directly */
void set_fp_state(const struct fp_words* start, unsigned changes);

/* Raises the inexact, underflow and denormal flags in both units (masked in every state), so
   that a call that cleared or added flags shows. */
void raise_some_flags(void);

/* ensures: nonzero when a host would see the same state in after as in before: the SSE
   register and the x87 control word whole, the x87 flags, stack fault, error summary and
   stack top.  The x87 condition codes are left out: the host's own load and store of the
   double result sets them. */
int same_fp_words(struct fp_words before, struct fp_words after);

/* A floating-point trap ends the process with one line on standard error that names the
   state and the case of the call last announced on the trapping thread. */
void report_traps(void);
void announce_call(const char* state, const char* name);

#ifdef __cplusplus
}
#endif

#endif
