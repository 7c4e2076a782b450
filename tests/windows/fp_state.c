/* See fp_state.h.  Written for GCC on Linux and MinGW-w64, whose inline assembly reads the
   x87 words. */
#ifndef _WIN32
#define _GNU_SOURCE /* feenableexcept */
#endif

#include "fp_state.h"

#include <stdio.h>
#include <string.h>
#include <xmmintrin.h>

#ifdef _WIN32
#include <float.h>
#include <windows.h>
#else
#include <fenv.h>
#include <signal.h>
#include <unistd.h>
#endif

/* MXCSR: the masks of invalid, divide by zero and overflow, rounding, FTZ and DAZ, flags. */
enum
{
    /* A set mask bit keeps its exception silent, so traps are enabled by clearing these bits.
       Rounding toward zero has no constant of its own: it is both rounding bits together. */
    mxcsr_traps = 0x0080 | 0x0200 | 0x0400,
    mxcsr_round_down = 0x2000,
    mxcsr_round_up = 0x4000,
    mxcsr_rounding = 0x6000,
    mxcsr_ftz_daz = 0x8000 | 0x0040,
    mxcsr_flags = 0x003f
};

/* x87 control word: the same three masks, rounding, precision. */
enum
{
    x87_traps = 0x0001 | 0x0004 | 0x0008,
    x87_round_down = 0x0400,
    x87_round_up = 0x0800,
    x87_rounding = 0x0c00,
    x87_precision = 0x0300,
    /* Zero is a real setting of this field, so it can be selected only by clearing the field, not
       by setting a bit. */
    x87_precision_24_bits = 0x0000,
    x87_precision_53_bits = 0x0200,
    x87_precision_64_bits = 0x0300
};

/* Inexact, underflow, denormal: in both units the same bits, never unmasked below. */
static const unsigned some_flags = 0x20 | 0x10 | 0x02;

/* Returns a static table that the caller must not free, and stores its length in count: 10 entries
   on 32-bit Windows, 7 elsewhere. The first entry changes nothing. */
const struct fp_state* fp_states(int* count)
{
    static const struct fp_state states[] = {
        {"default", 0},
        {"invalid, divide-by-zero and overflow unmasked", unmask_traps},
        {"round up", round_up},
        {"round down", round_down},
        {"round toward zero", round_to_zero},
        {"flush-to-zero and denormals-are-zero", flush_denormals},
#if defined(_WIN32) && defined(__i386__)
        {"x87 precision 24 bits", x87_precision_24},
        {"x87 precision 53 bits", x87_precision_53},
        {"x87 precision 64 bits", x87_precision_64},
        {"all at once: traps, toward zero, FTZ and DAZ, 24 bits",
         unmask_traps | round_to_zero | flush_denormals | x87_precision_24},
#else
        {"all at once: traps, toward zero, FTZ and DAZ",
         unmask_traps | round_to_zero | flush_denormals},
#endif
    };
    *count = (int)(sizeof states / sizeof states[0]);
    return states;
}

struct fp_words read_fp_words(void)
{
    struct fp_words w;
    /* These forms do not wait for pending x87 exceptions, so reading the words cannot itself trap. */
    __asm__ __volatile__("fnstcw %0\n\t"
                         "fnstsw %1"
                         : "=m"(w.x87_control), "=m"(w.x87_status));
    w.mxcsr = _mm_getcsr();
    return w;
}

/* The flags are cleared first, because a flag still set when its exception becomes unmasked would
   trap at a later x87 instruction. */
static void load_x87_control(unsigned short control)
{
    __asm__ __volatile__("fnclex\n\t"
                         "fldcw %0"
                         :
                         : "m"(control));
}

/* Builds the state from the words in start, not from the current ones, so successive states do not
   add up. Changes should hold at most one rounding and one precision choice. */
void set_fp_state(const struct fp_words* start, unsigned changes)
{
    unsigned short control;
    uint32_t mxcsr;
#ifdef _WIN32
    unsigned int current;
#endif
    load_x87_control(start->x87_control);
    _mm_setcsr(start->mxcsr & ~(uint32_t)mxcsr_flags);

    /* Through the runtime, as a program on the platform does it. */
#ifdef _WIN32
    if (changes & unmask_traps)
        _controlfp_s(&current, 0, _EM_INVALID | _EM_ZERODIVIDE | _EM_OVERFLOW);
    /* The last argument limits the call to the rounding field, so traps unmasked just before stay
       unmasked. */
    if (changes & round_up)
        _controlfp_s(&current, _RC_UP, _MCW_RC);
    if (changes & round_down)
        _controlfp_s(&current, _RC_DOWN, _MCW_RC);
    if (changes & round_to_zero)
        _controlfp_s(&current, _RC_CHOP, _MCW_RC);
#if defined(__i386__)
    if (changes & x87_precision_24)
        _controlfp_s(&current, _PC_24, _MCW_PC);
    if (changes & x87_precision_53)
        _controlfp_s(&current, _PC_53, _MCW_PC);
    if (changes & x87_precision_64)
        _controlfp_s(&current, _PC_64, _MCW_PC);
#endif
#else
    /* Here the call names the exceptions to enable, whereas the Windows call above clears their
       mask bits. */
    if (changes & unmask_traps)
        feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    if (changes & round_up)
        fesetround(FE_UPWARD);
    if (changes & round_down)
        fesetround(FE_DOWNWARD);
    if (changes & round_to_zero)
        fesetround(FE_TOWARDZERO);
#endif

    /* And in the registers themselves, so that both units are in the state whatever the
       runtime reaches; FTZ and DAZ have no portable runtime call. */
    control = read_fp_words().x87_control;
    mxcsr = _mm_getcsr();
    if (changes & unmask_traps)
    {
        control &= (unsigned short)~x87_traps;
        mxcsr &= ~(uint32_t)mxcsr_traps;
    }
    /* The field is emptied before a direction is set. Otherwise going from up (0x0800) to down
       (0x0400) would give 0x0c00, which is toward zero. */
    if (changes & (round_up | round_down | round_to_zero))
    {
        control &= (unsigned short)~x87_rounding;
        mxcsr &= ~(uint32_t)mxcsr_rounding;
    }
    if (changes & round_up)
    {
        control |= x87_round_up;
        mxcsr |= mxcsr_round_up;
    }
    if (changes & round_down)
    {
        control |= x87_round_down;
        mxcsr |= mxcsr_round_down;
    }
    if (changes & round_to_zero)
    {
        control |= x87_rounding;
        mxcsr |= mxcsr_rounding;
    }
    /* Same reason as for rounding: setting 0x0200 over an existing 0x0300 would leave 64 bits in
       force. */
    if (changes & (x87_precision_24 | x87_precision_53 | x87_precision_64))
        control &= (unsigned short)~x87_precision;
    if (changes & x87_precision_24)
        control |= x87_precision_24_bits;
    if (changes & x87_precision_53)
        control |= x87_precision_53_bits;
    if (changes & x87_precision_64)
        control |= x87_precision_64_bits;
    /* Only MXCSR has these two bits, so the x87 control word is left as it is. */
    if (changes & flush_denormals)
        mxcsr |= mxcsr_ftz_daz;
    /* Loaded last and with the flags clear in both units, so the new state starts with no
       exception recorded. */
    load_x87_control(control);
    _mm_setcsr(mxcsr & ~(uint32_t)mxcsr_flags);
}

/* Sets the flags in both units without any arithmetic. It relies on these three exceptions being
   masked, as set_fp_state never unmasks them. */
void raise_some_flags(void)
{
    struct
    {
        uint32_t words[7];
    } env;
    /* The x87 status word is the environment's second word; fldenv is the way to write it. */
    __asm__ __volatile__("fnstenv %0" : "=m"(env));
    /* fnstenv also masks all x87 exceptions once it has stored the environment. The fldenv below
       puts the saved control word back, so the pair must stay together. */
    env.words[1] |= some_flags;
    __asm__ __volatile__("fldenv %0" : : "m"(env));
    _mm_setcsr(_mm_getcsr() | some_flags);
}

/* MXCSR and the x87 control word must match in full, flags included. The x87 status counts only
   within the mask: a difference of 0x0020 is reported, one of 0x0100 is not. */
int same_fp_words(struct fp_words before, struct fp_words after)
{
    const unsigned kept_status = 0x38ff;
    return before.mxcsr == after.mxcsr && before.x87_control == after.x87_control &&
           ((before.x87_status ^ after.x87_status) & kept_status) == 0;
}

/* ------------------------------------------------------------------------------------- */

static __thread const char* announced_state = "(none)";
/* Both strings are kept per thread, so a handler running on the faulting thread names that
   thread's own call. */
static __thread const char* announced_name = "(none)";

/* Call it just before the call under test. Only the pointers are stored, so both strings must stay
   valid until the next announcement. */
void announce_call(const char* state, const char* name)
{
    announced_state = state;
    announced_name = name;
}

#ifdef _WIN32
static LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* e)
{
    fprintf(stderr, "FAILED: exception 0x%08lx in state \"%s\", case %s\n",
            (unsigned long)e->ExceptionRecord->ExceptionCode, announced_state, announced_name);
    fflush(stderr);
    /* The process ends here with code 3, the same as in the SIGFPE handler, so the return below is
       not reached. */
    ExitProcess(3);
    return EXCEPTION_EXECUTE_HANDLER;
}

void report_traps(void)
{
    SetUnhandledExceptionFilter(on_unhandled_exception);
}
#else
/* Uses write because stdio is not allowed in a signal handler. A failed write is ignored. */
static void write_text(const char* text)
{
    if (write(2, text, strlen(text)) < 0)
        return;
}

static void on_sigfpe(int signal_number)
{
    (void)signal_number;
    write_text("FAILED: SIGFPE in state \"");
    write_text(announced_state);
    write_text("\", case ");
    write_text(announced_name);
    write_text("\n");
    /* The handler must not return, since the faulting instruction would run again. _exit may be
       called from a signal handler, unlike exit. */
    _exit(3);
}

/* Installs the handler for the whole process, so it has to be called before traps are unmasked.
   The memset leaves no flags and an empty signal mask. */
void report_traps(void)
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_sigfpe;
    sigaction(SIGFPE, &action, NULL);
}
#endif
