/* A host in plain C, as the application that loads the DLL is: the library is loaded at run
   time, min_wrapper resolved by name and called through a pointer.  The same file builds for
   Windows (LoadLibrary, CreateThread) and for Linux (dlopen, POSIX threads), so that both
   platforms print the same table in the same format and can be compared byte for byte.

     armafit_host print  LIBRARY CASES   each case: its name, the result and the output block
     armafit_host checks LIBRARY CASES   rejected arguments, hostile starts, concurrent
                                         calls, the table in every floating-point state of
                                         fp_state.h, (Windows) the fit state of ended
                                         threads released and (32-bit) a misaligned stack

   Doubles are printed as the 16 hex digits of their bit pattern.  CASES is made by
   make_cases.py; its format is described there. */
#include <errno.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "fp_state.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <pthread.h>
#endif

#include "case_table.h"
#include "library.h"
#include "process_memory.h"

/* Two 32-bit halves, so that every C runtime's printf prints the same text. */
static void print_bits(double x)
{
    const uint64_t b = bits_of(x);
    printf(" %08lx%08lx", (unsigned long)(b >> 32), (unsigned long)(b & 0xffffffffu));
}

#if defined(_WIN32) && defined(__i386__)
/* Calls fn with the nine argument words from a stack that is 16-byte aligned less offset
   bytes at the call: a host built by a compiler that keeps 4-byte alignment does that. */
double call_misaligned(min_wrapper_fn fn, const uint32_t* words, uint32_t offset);
__asm__(".text\n"
        ".globl _call_misaligned\n"
        "_call_misaligned:\n"
        "    pushl %ebp\n"
        "    movl %esp, %ebp\n"
        "    pushl %esi\n"
        "    movl 12(%ebp), %esi\n"
        "    andl $-16, %esp\n"
        "    subl 16(%ebp), %esp\n"
        "    subl $48, %esp\n"
        "    xorl %ecx, %ecx\n"
        "1:  movl (%esi,%ecx,4), %eax\n"
        "    movl %eax, (%esp,%ecx,4)\n"
        "    incl %ecx\n"
        "    cmpl $9, %ecx\n"
        "    jne 1b\n"
        "    call *8(%ebp)\n"
        "    movl -4(%ebp), %esi\n"
        "    movl %ebp, %esp\n"
        "    popl %ebp\n"
        "    ret\n");

static struct fit_result run_case_misaligned(min_wrapper_fn fit, const struct fit_case* c,
                                             uint32_t offset)
{
    struct fit_result r;
    uint32_t words[9];
    r.block = fresh_params(c);
    words[0] = (uint32_t)c->p;
    words[1] = (uint32_t)c->q;
    words[2] = (uint32_t)c->reserved;
    words[3] = (uint32_t)(uintptr_t)c->series;
    words[4] = (uint32_t)c->n;
    words[5] = (uint32_t)(uintptr_t)r.block;
    words[6] = c->has_mean;
    words[7] = c->has_drift;
    words[8] = c->has_quadratic;
    r.status = call_misaligned(fit, words, offset);
    return r;
}
#endif

/* ------------------------------------------------------------------------------------- */
/* Loading */

static min_wrapper_fn load_min_wrapper(const char* path)
{
    struct library library;
    if (!open_library(path, &library))
        exit(1);
    return library.fit;
}

/* ------------------------------------------------------------------------------------- */
/* The checks */

static int failures = 0;

static void fail(const char* what, const char* name)
{
    fprintf(stderr, "FAILED: %s: %s\n", what, name);
    ++failures;
}

/* A rejected call returns +0.0, leaves every slot of params as it was and the thread's
   floating-point state as it found it, in every state. */
static void check_rejections(min_wrapper_fn fit, const struct fp_state* state,
                             const struct fp_words* start)
{
    static const double series[5] = {1.0, -0.5, 2.0, 0.25, 1.5};
    struct rejection
    {
        const char* name;
        int32_t p, q, n;
        int null_series;
    };
    static const struct rejection rejections[] = {
        {"negative p", -1, 0, 5, 0},          {"negative q", 1, -1, 5, 0},
        {"most negative p", INT32_MIN, 0, 5, 0}, {"n = 0", 1, 0, 0, 0},
        {"negative n", 0, 0, -3, 0},          {"null series", 1, 1, 5, 1},
#ifdef _WIN32
        /* k = 2^32: no block of that size can exist where long has 32 bits, so the library
           throws std::bad_alloc inside and reports memory run out, before reading params. */
        {"orders too large for any block", INT32_MAX, INT32_MAX, 5, 0},
#endif
    };
    struct fp_words words_before, words_after;
    double status_of_null_params;
    size_t i;
    set_fp_state(start, state->changes);
    raise_some_flags();
    for (i = 0; i < sizeof rejections / sizeof rejections[0]; ++i)
    {
        const struct rejection* r = &rejections[i];
        double params[6], before[6];
        double status;
        int j;
        for (j = 0; j < 6; ++j)
            store_bits(&params[j], UINT64_C(0x7ff0000000000001) + (uint64_t)j * 0x1111);
        memcpy(before, params, sizeof params);
        announce_call(state->name, r->name);
        words_before = read_fp_words();
        status = fit(r->p, r->q, 0, r->null_series ? NULL : series, r->n, params, 1, 1, 0);
        words_after = read_fp_words();
        if (bits_of(status) != 0)
            fail("rejected call did not return 0.0", r->name);
        if (!same_bits(params, before, 6))
            fail("rejected call changed params", r->name);
        if (!same_fp_words(words_before, words_after))
            fail("rejected call changed the floating-point state", r->name);
    }
    words_before = read_fp_words();
    status_of_null_params = fit(1, 0, 0, series, 5, NULL, 1, 0, 0);
    words_after = read_fp_words();
    if (bits_of(status_of_null_params) != 0)
        fail("rejected call did not return 0.0", "null params");
    if (!same_fp_words(words_before, words_after))
        fail("rejected call changed the floating-point state", "null params");
    set_fp_state(start, 0);
}

/* Starts outside the search's bounds, and NaN, several in a row: each call returns 1.0 with
   the starts reported as they were, the same block every time, and the process lives on. */
static void check_hostile_starts(min_wrapper_fn fit, const struct fit_case* base)
{
    struct hostile
    {
        const char* name;
        int32_t p, q;
        unsigned char has_mean;
        double start[3];
    };
    static const struct hostile hostile[] = {
        {"1e103, k = 1", 0, 0, 1, {1e103}},
        {"NaN, k = 1", 0, 0, 1, {NAN}},
        {"-1e103 first, k = 2", 1, 0, 1, {-1e103, 0.0}},
        {"NaN second, k = 2", 1, 0, 1, {0.0, NAN}},
        {"+inf third, k = 3", 1, 1, 1, {0.0, 0.0, HUGE_VAL}},
        {"1e103 everywhere, k = 3", 1, 1, 1, {1e103, 1e103, 1e103}},
    };
    enum { kinds = sizeof hostile / sizeof hostile[0], rounds = 3 };
    double first[kinds][5];
    int round;
    size_t i;
    for (round = 0; round < rounds; ++round)
        for (i = 0; i < kinds; ++i)
        {
            const struct hostile* h = &hostile[i];
            const int32_t k = h->p + h->q + h->has_mean;
            double params[5];
            memcpy(params, h->start, sizeof h->start);
            if (fit(h->p, h->q, 0, base->series, base->n, params, h->has_mean, 0, 0) != 1.0)
                fail("hostile start did not return 1.0", h->name);
            if (!same_bits(params, h->start, k))
                fail("hostile start was not reported as given", h->name);
            if (round == 0)
                memcpy(first[i], params, sizeof params);
            else if (!same_bits(params, first[i], k + 2))
                fail("hostile start gave a different block when repeated", h->name);
        }
}

/* The reserved argument changes nothing. */
static void check_reserved(min_wrapper_fn fit, const struct fit_case* cases, int count,
                           const struct fit_result* serial)
{
    static const int32_t reserved[] = {0, 1, -1, INT32_MAX, INT32_MIN};
    size_t j;
    int i;
    for (i = 0; i < count && i < 8; ++i)
        for (j = 0; j < sizeof reserved / sizeof reserved[0]; ++j)
        {
            struct fit_result r = run_case(fit, &cases[i], reserved[j]);
            if (!same_result(&cases[i], &r, &serial[i]))
                fail("the reserved argument changed the result", cases[i].name);
            free(r.block);
        }
}

struct worker
{
    min_wrapper_fn fit;
    const struct fit_case* cases;
    const struct fit_result* serial; /* in the default state, on the main thread */
    int count, first;
    const struct fp_state* state;
    int mismatches;
};

static void report_words(const char* state, const char* name, struct fp_words before,
                         struct fp_words after)
{
    fprintf(stderr,
            "%s: %s: the call changed the floating-point state: MXCSR %08lx to %08lx, "
            "x87 control %04x to %04x, status %04x to %04x\n",
            state, name, (unsigned long)before.mxcsr, (unsigned long)after.mxcsr,
            before.x87_control, after.x87_control, before.x87_status, after.x87_status);
}

/* The whole table, from case first onwards, in the worker's floating-point state on the
   calling thread, with some flags raised: every block must equal the serial one bit for bit,
   and every call leave the state's words, flags included, as it found them. */
static int run_worker(struct worker* w)
{
    const struct fp_words start = read_fp_words();
    int i;
    w->mismatches = 0;
    set_fp_state(&start, w->state->changes);
    raise_some_flags();
    for (i = 0; i < w->count; ++i)
    {
        const int c = (w->first + i) % w->count;
        const struct fit_case* fc = &w->cases[c];
        struct fp_words before, after;
        struct fit_result r;
        r.block = fresh_params(fc);
        announce_call(w->state->name, fc->name);
        before = read_fp_words();
        r.status = w->fit(fc->p, fc->q, fc->reserved, fc->series, fc->n, r.block, fc->has_mean,
                          fc->has_drift, fc->has_quadratic);
        after = read_fp_words();
        if (!same_fp_words(before, after))
        {
            report_words(w->state->name, fc->name, before, after);
            ++w->mismatches;
        }
        if (!same_result(fc, &r, &w->serial[c]))
        {
            fprintf(stderr, "%s: %s: the result differs from the default state's\n",
                    w->state->name, fc->name);
            ++w->mismatches;
        }
        free(r.block);
    }
    set_fp_state(&start, 0);
    return w->mismatches;
}

#ifdef _WIN32
static DWORD WINAPI thread_main(LPVOID arg)
{
    return (DWORD)run_worker((struct worker*)arg);
}
#else
static void* thread_main(void* arg)
{
    run_worker((struct worker*)arg);
    return NULL;
}
#endif

enum { most_threads = 16 };

/* Every worker on a thread of its own, all at once; fails what when one had a mismatch. */
static void run_workers_at_once(struct worker* workers, int threads, const char* what)
{
#ifdef _WIN32
    HANDLE handles[most_threads];
#else
    pthread_t handles[most_threads];
#endif
    int t;
    if (threads > most_threads)
    {
        fail("too many threads", what);
        exit(1);
    }
    for (t = 0; t < threads; ++t)
    {
        workers[t].mismatches = -1;
#ifdef _WIN32
        handles[t] = CreateThread(NULL, 0, thread_main, &workers[t], 0, NULL);
        if (!handles[t])
        {
            fail("CreateThread failed", what);
            exit(1);
        }
#else
        if (pthread_create(&handles[t], NULL, thread_main, &workers[t]) != 0)
        {
            fail("pthread_create failed", what);
            exit(1);
        }
#endif
    }
#ifdef _WIN32
    if (WaitForMultipleObjects((DWORD)threads, handles, TRUE, INFINITE) != WAIT_OBJECT_0)
        fail("waiting for the threads failed", what);
    for (t = 0; t < threads; ++t)
    {
        DWORD code = 0;
        if (!GetExitCodeThread(handles[t], &code) || code != (DWORD)workers[t].mismatches)
            fail("a thread did not end normally", what);
        CloseHandle(handles[t]);
    }
#else
    for (t = 0; t < threads; ++t)
        if (pthread_join(handles[t], NULL) != 0)
            fail("a thread could not be joined", what);
#endif
    for (t = 0; t < threads; ++t)
        if (workers[t].mismatches != 0)
            fail("calls on a thread differ from serial ones", what);
}

static struct worker table_worker(min_wrapper_fn fit, const struct fit_case* cases, int count,
                                  const struct fit_result* serial, int first,
                                  const struct fp_state* state)
{
    struct worker w;
    w.fit = fit;
    w.cases = cases;
    w.serial = serial;
    w.count = count;
    w.first = first;
    w.state = state;
    w.mismatches = -1;
    return w;
}

/* Several waves of threads, so that threads also end (and their fit state goes) while
   others are fitting. */
static void check_threads(min_wrapper_fn fit, const struct fit_case* cases, int count,
                          const struct fit_result* serial)
{
    enum { threads = 4, waves = 3 };
    struct worker workers[threads];
    int wave, t, state_count;
    const struct fp_state* states = fp_states(&state_count);
    for (wave = 0; wave < waves; ++wave)
    {
        for (t = 0; t < threads; ++t)
            workers[t] = table_worker(fit, cases, count, serial,
                                      (wave * threads + t) * count / (threads * waves), &states[0]);
        run_workers_at_once(workers, threads, "threads");
    }
}

/* The table in every floating-point state: one state after another on this thread, then
   every state on a thread of its own at once, each thread with its own state to keep. */
static void check_fp_states(min_wrapper_fn fit, const struct fit_case* cases, int count,
                            const struct fit_result* serial, const struct fp_words* start)
{
    struct worker workers[most_threads];
    int s, state_count;
    const struct fp_state* states = fp_states(&state_count);
    for (s = 0; s < state_count; ++s)
    {
        struct worker w = table_worker(fit, cases, count, serial, 0, &states[s]);
        check_rejections(fit, &states[s], start);
        if (run_worker(&w) != 0)
            fail("the table differs in a floating-point state", states[s].name);
        workers[s] = table_worker(fit, cases, count, serial, s * count / state_count, &states[s]);
    }
    run_workers_at_once(workers, state_count, "every floating-point state at once");
    printf("floating-point states: %d, each over %d cases and the rejected calls, one after "
           "another and on %d threads at once\n", state_count, count, state_count);
}

/* Loading the library, its start-up code included, leaves the host's state alone. */
static min_wrapper_fn load_in_hostile_state(const char* path, const struct fp_words* start)
{
    int state_count;
    const struct fp_state* states = fp_states(&state_count);
    const struct fp_state* all_at_once = &states[state_count - 1];
    struct fp_words before, after;
    min_wrapper_fn fit;
    set_fp_state(start, all_at_once->changes);
    raise_some_flags();
    before = read_fp_words();
    fit = load_min_wrapper(path);
    after = read_fp_words();
    if (!same_fp_words(before, after))
    {
        report_words(all_at_once->name, "loading the library", before, after);
        fail("loading the library changed the floating-point state", path);
    }
    set_fp_state(start, 0);
    return fit;
}

#ifdef _WIN32
enum { long_series = 200000 };

struct long_fit
{
    min_wrapper_fn fit;
    const double* series;
};

static DWORD WINAPI long_fit_thread(LPVOID arg)
{
    const struct long_fit* f = (const struct long_fit*)arg;
    double params[2];
    return f->fit(0, 0, 0, f->series, long_series, params, 0, 0, 0) == 1.0 ? 0 : 1;
}

static int run_long_fit_thread(struct long_fit* f)
{
    DWORD code = 1;
    HANDLE h = CreateThread(NULL, 0, long_fit_thread, f, 0, NULL);
    if (!h || WaitForSingleObject(h, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeThread(h, &code))
        code = 1;
    if (h)
        CloseHandle(h);
    return code == 0;
}

/* A thread's fit state (the series copy and the residuals, 3.2 MB here) goes when the
   thread ends: a hundred threads in turn must not keep a hundred copies. */
static void check_thread_exit_releases_state(min_wrapper_fn fit, const struct fit_case* base)
{
    enum { threads = 100 };
    /* A fifth of what the threads would keep if nothing were released. */
    const size_t allowed = threads * (size_t)long_series * 2 * sizeof(double) / 5;
    double* series = checked_malloc(long_series, sizeof(double));
    struct long_fit f;
    size_t before, after;
    int i, ok = 1;
    for (i = 0; i < long_series; ++i)
        series[i] = base->series[i % base->n];
    f.fit = fit;
    f.series = series;
    ok &= run_long_fit_thread(&f);
    before = process_memory_bytes();
    for (i = 0; i < threads; ++i)
        ok &= run_long_fit_thread(&f);
    after = process_memory_bytes();
    if (!ok)
        fail("a fit on a thread of its own did not return 1.0", "thread exit");
    if (after > before + allowed)
        fail("ended threads kept their fit state", "thread exit");
    printf("thread exit: committed memory %lu KiB before %d threads, %lu KiB after\n",
           (unsigned long)(before >> 10), threads, (unsigned long)(after >> 10));
    free(series);
}
#endif

#if defined(_WIN32) && defined(__i386__)
static void check_misaligned_stack(min_wrapper_fn fit, const struct fit_case* cases, int count,
                                   const struct fit_result* serial)
{
    static const uint32_t offsets[] = {4, 8, 12};
    size_t j;
    int i;
    for (j = 0; j < sizeof offsets / sizeof offsets[0]; ++j)
        for (i = 0; i < count; ++i)
        {
            struct fit_result r = run_case_misaligned(fit, &cases[i], offsets[j]);
            if (!same_result(&cases[i], &r, &serial[i]))
                fail("a call from a misaligned stack differs", cases[i].name);
            free(r.block);
        }
}
#endif

static void free_table(struct fit_case* cases, struct fit_result* results, int count)
{
    int i;
    for (i = 0; i < count; ++i)
        free(results[i].block);
    free(results);
    free_cases(cases, count);
}

/* ------------------------------------------------------------------------------------- */

int main(int argc, char** argv)
{
    const struct fp_words start = read_fp_words();
    struct fit_case* cases;
    struct fit_result* serial;
    min_wrapper_fn fit;
    int count, i;
    int32_t j;

#ifdef _WIN32
    /* No "\r\n": the output is compared byte for byte with the Linux host's. */
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (argc != 4 || (strcmp(argv[1], "print") != 0 && strcmp(argv[1], "checks") != 0))
    {
        fprintf(stderr, "usage: %s print|checks LIBRARY CASES\n", argv[0]);
        return 2;
    }
    report_traps();
    fit = strcmp(argv[1], "checks") == 0 ? load_in_hostile_state(argv[2], &start)
                                         : load_min_wrapper(argv[2]);
    cases = read_cases(argv[3], &count);

    serial = checked_malloc((size_t)count, sizeof *serial);
    for (i = 0; i < count; ++i)
        serial[i] = run_case(fit, &cases[i], cases[i].reserved);

    if (strcmp(argv[1], "print") == 0)
    {
        for (i = 0; i < count; ++i)
        {
            printf("%s", cases[i].name);
            print_bits(serial[i].status);
            for (j = 0; j < cases[i].k + 2; ++j)
                print_bits(serial[i].block[j]);
            printf("\n");
        }
        free_table(cases, serial, count);
        return fflush(stdout) == 0 ? 0 : 1;
    }

    for (i = 0; i < count; ++i)
        if (serial[i].status != 1.0)
            fail("a valid call did not return 1.0", cases[i].name);
    check_hostile_starts(fit, &cases[0]);
    check_reserved(fit, cases, count, serial);
    check_threads(fit, cases, count, serial);
    check_fp_states(fit, cases, count, serial, &start);
#ifdef _WIN32
    check_thread_exit_releases_state(fit, &cases[0]);
#endif
#if defined(_WIN32) && defined(__i386__)
    check_misaligned_stack(fit, cases, count, serial);
    printf("misaligned stack: %d cases at offsets 4, 8, 12\n", count);
#endif
    printf("%d cases; %d failures\n", count, failures);
    free_table(cases, serial, count);
    return failures == 0 ? 0 : 1;
}
