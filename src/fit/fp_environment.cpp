// The host decides the floating-point state of its thread, and the library runs on that
// thread. A fit is only the same bits everywhere, and never traps, in one state: round to
// nearest with every exception masked and subnormals kept, the state the compiler assumes
// when it folds constants. So every call saves whatever it finds, runs in that state and
// puts back exactly what it found, flags included.
//
// No floating-point arithmetic happens in this file, and the two functions are opaque to
// their callers (the build makes no link-time optimisation), and min_wrapper does none
// between them but in the calls it makes, so no operation can be scheduled across a switch;
// that is why the library needs no -frounding-math.

#include "fp_environment.h"

namespace armafit
{
#if defined(__i386__) || defined(__x86_64__)
    namespace
    {
        // Every exception masked, round to nearest, flags clear, FTZ and DAZ off.
        const uint32_t fixed_mxcsr = 0x1f80;
        // What fninit sets: every exception masked, round to nearest, 64-bit significand.
        // Our doubles are SSE doubles; on 32-bit x86 the x87 unit only moves them and turns
        // 64-bit integers into them, exactly at any setting, but whatever x87 arithmetic a
        // runtime routine does sees one state.
        const uint16_t fixed_x87_control = 0x037f;
    }

    void enter_fixed_fp_state(fp_environment& saved)
    {
        // Saved and cleared by the no-wait forms before fldcw, the first instruction that
        // would fire an x87 exception the host left pending: it stays pending, in the saved
        // image, for the host.
        __asm__ __volatile__("fnstenv %0\n\t"
                             "fnclex\n\t"
                             "fldcw %2\n\t"
                             "stmxcsr %1\n\t"
                             "ldmxcsr %3"
                             : "=m"(saved.x87), "=m"(saved.mxcsr)
                             : "m"(fixed_x87_control), "m"(fixed_mxcsr)
                             : "memory");
    }

    void restore_fp_environment(const fp_environment& saved)
    {
        __asm__ __volatile__("fldenv %0\n\t"
                             "ldmxcsr %1"
                             :
                             : "m"(saved.x87), "m"(saved.mxcsr)
                             : "memory");
    }
#else
    // The C library's default environment is the fixed state on the other platforms we
    // know (on AArch64: FPCR zero, so round to nearest, no traps, no flush to zero).
    void enter_fixed_fp_state(fp_environment& saved)
    {
        std::fegetenv(&saved.fenv);
        std::fesetenv(FE_DFL_ENV);
    }

    void restore_fp_environment(const fp_environment& saved)
    {
        std::fesetenv(&saved.fenv);
    }
#endif
}
