#ifndef ARMAFIT_FP_ENVIRONMENT_H
#define ARMAFIT_FP_ENVIRONMENT_H

#include <cstdint>

#if !defined(__i386__) && !defined(__x86_64__)
#include <cfenv>
#endif

namespace armafit
{
    // The calling thread's floating-point environment: every control and every flag, as the
    // hardware holds them. On x86 the C library's fenv calls do not reach the SSE register's
    // flush-to-zero and denormals-are-zero bits everywhere, so we keep the registers
    // themselves; elsewhere the C library's environment is the whole of it.
    struct fp_environment
    {
#if defined(__i386__) || defined(__x86_64__)
        uint32_t x87[7]; // the image fnstenv writes: control, status and tag words, pointers
        uint32_t mxcsr;
#else
        std::fenv_t fenv;
#endif
    };

    // Saves the calling thread's environment and switches to the one state every fit runs
    // in: round to nearest, every exception masked, flags clear, no flush-to-zero and no
    // denormals-are-zero, and the x87 unit at its reset state (64-bit significand).
    //   ensures: saved holds what restore_fp_environment needs to put everything back
    //   never:   raises a floating-point exception, whatever the state it finds
    void enter_fixed_fp_state(fp_environment& saved);

    // Puts back exactly what enter_fixed_fp_state saved, controls and flags alike; the
    // flags raised in between are discarded.
    //   requires: saved was filled by enter_fixed_fp_state on this thread
    void restore_fp_environment(const fp_environment& saved);

    // The fixed state for the lifetime of one scope, the caller's environment back on every
    // way out of it. Both calls are out of line in a file of their own, so the optimiser
    // cannot move floating-point work of the scope across them.
    struct fixed_fp_scope
    {
        fp_environment saved;
        fixed_fp_scope() { enter_fixed_fp_state(saved); }
        ~fixed_fp_scope() { restore_fp_environment(saved); }
        fixed_fp_scope(const fixed_fp_scope&) = delete;
        fixed_fp_scope& operator=(const fixed_fp_scope&) = delete;
    };
}

#endif
