/* A host that loads the library, fits on many threads at once and unloads it, again and
   again, as an application with plug-ins does; and one that exits with the library still
   loaded and its threads still alive, some of them inside a fit.  The same file builds for
   Windows (LoadLibrary, FreeLibrary, CreateThread) and for Linux (dlopen, dlclose, POSIX
   threads).

     armafit_unload_host cycles LIBRARY CASES CYCLES THREADS
         each cycle: some threads are started before the load and wait for it, the rest
         after it; one in three fits one case and ends while the others still fit, one in
         three fits its share and ends before the unload, and the rest are still alive at
         the unload and end after it.  Every block must equal the serial fit's bit for bit.
     armafit_unload_host exit LIBRARY CASES THREADS
         every thread fits its share and then waits; once all have, the process exits
         without unloading the library, its threads alive.
     armafit_unload_host exit-busy LIBRARY CASES THREADS
         the same, but half of the threads go on fitting without end, so that the exit
         stops them inside the library.  (Not for Wine: there a process that exits while
         its threads allocate can spin for ever on Wine's own wait-on-address lock, which a
         stopped thread held; a DLL that only mallocs and frees does it too.)

   Every step is announced on standard output before it starts ("cycle 17: unload"), so a
   run that hangs shows where it stopped. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "case_table.h"
#include "library.h"
#include "process_memory.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <time.h>
#endif

enum { most_threads = 16, cases_per_thread = 2, long_series = 200000 };

/* ------------------------------------------------------------------------------------- */
/* Threads and gates */

/* A flag that threads wait for, with a count of threads that have arrived. */
struct gate
{
#ifdef _WIN32
    CRITICAL_SECTION lock;
    CONDITION_VARIABLE changed;
#else
    pthread_mutex_t lock;
    pthread_cond_t changed;
#endif
    int open;
    int arrived;
};

static void gate_init(struct gate* g)
{
#ifdef _WIN32
    InitializeCriticalSection(&g->lock);
    InitializeConditionVariable(&g->changed);
#else
    pthread_mutex_init(&g->lock, NULL);
    pthread_cond_init(&g->changed, NULL);
#endif
    g->open = 0;
    g->arrived = 0;
}

static void gate_destroy(struct gate* g)
{
#ifdef _WIN32
    DeleteCriticalSection(&g->lock);
#else
    pthread_mutex_destroy(&g->lock);
    pthread_cond_destroy(&g->changed);
#endif
}

static void gate_lock(struct gate* g)
{
#ifdef _WIN32
    EnterCriticalSection(&g->lock);
#else
    pthread_mutex_lock(&g->lock);
#endif
}

static void gate_unlock_and_wake(struct gate* g)
{
#ifdef _WIN32
    LeaveCriticalSection(&g->lock);
    WakeAllConditionVariable(&g->changed);
#else
    pthread_mutex_unlock(&g->lock);
    pthread_cond_broadcast(&g->changed);
#endif
}

static void gate_sleep(struct gate* g)
{
#ifdef _WIN32
    SleepConditionVariableCS(&g->changed, &g->lock, INFINITE);
#else
    pthread_cond_wait(&g->changed, &g->lock);
#endif
}

static void gate_open(struct gate* g)
{
    gate_lock(g);
    g->open = 1;
    gate_unlock_and_wake(g);
}

static void gate_wait_open(struct gate* g)
{
    gate_lock(g);
    while (!g->open)
        gate_sleep(g);
    gate_unlock_and_wake(g);
}

static void gate_arrive(struct gate* g)
{
    gate_lock(g);
    ++g->arrived;
    gate_unlock_and_wake(g);
}

static void gate_wait_arrivals(struct gate* g, int count)
{
    gate_lock(g);
    while (g->arrived < count)
        gate_sleep(g);
    gate_unlock_and_wake(g);
}

#ifdef _WIN32
typedef HANDLE thread_handle;
#else
typedef pthread_t thread_handle;
#endif

struct worker;
static void run_worker(struct worker* w);

#ifdef _WIN32
static DWORD WINAPI thread_main(LPVOID arg)
{
    run_worker((struct worker*)arg);
    return 0;
}
#else
static void* thread_main(void* arg)
{
    run_worker((struct worker*)arg);
    return NULL;
}
#endif

static thread_handle start_thread(struct worker* w)
{
    thread_handle h;
#ifdef _WIN32
    h = CreateThread(NULL, 0, thread_main, w, 0, NULL);
    if (!h)
#else
    if (pthread_create(&h, NULL, thread_main, w) != 0)
#endif
    {
        fprintf(stderr, "a thread could not be started\n");
        exit(1);
    }
    return h;
}

static void join_thread(thread_handle h)
{
#ifdef _WIN32
    if (WaitForSingleObject(h, INFINITE) != WAIT_OBJECT_0)
#else
    if (pthread_join(h, NULL) != 0)
#endif
    {
        fprintf(stderr, "a thread could not be joined\n");
        exit(1);
    }
#ifdef _WIN32
    CloseHandle(h);
#endif
}

static double seconds_now(void)
{
#ifdef _WIN32
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return (double)count.QuadPart / (double)frequency.QuadPart;
#else
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
#endif
}

/* ------------------------------------------------------------------------------------- */
/* Workers */

enum lifetime
{
    fits_once,        /* one case, then ends while the others still fit */
    ends_before,      /* its share, then ends before the unload */
    alive_at_unload,  /* its share, then waits until after the unload */
    fits_for_ever     /* exit mode: passes over its share until the process exits, the
                         first one checked */
};

struct cycle
{
    const struct fit_case* cases; /* the last is the long one */
    const struct fit_result* serial;
    int count;                    /* of the others */
    min_wrapper_fn fit; /* set before the gate loaded opens */
    struct gate loaded, done, unloaded;
    int mismatches;     /* under done's lock */
};

struct worker
{
    struct cycle* cycle;
    enum lifetime lifetime;
    int first;      /* its share: cases_per_thread cases from here on, round the table */
    int fits_long;  /* and then the long case, whose fit context is large */
    thread_handle handle;
};

/* Fits n cases of the worker's share, and the long case if it has it; returns how many
   differ from the serial fit. */
static int fit_share(const struct worker* w, min_wrapper_fn fit, int n)
{
    const struct cycle* c = w->cycle;
    int i, mismatches = 0;
    for (i = 0; i < n + w->fits_long; ++i)
    {
        const int k = i < n ? (w->first + i) % c->count : c->count;
        struct fit_result r = run_case(fit, &c->cases[k], c->cases[k].reserved);
        if (!same_result(&c->cases[k], &r, &c->serial[k]))
        {
            fprintf(stderr, "%s: the block on a thread differs from the serial one\n",
                    c->cases[k].name);
            ++mismatches;
        }
        free(r.block);
    }
    return mismatches;
}

static void add_mismatches(struct cycle* c, int mismatches)
{
    gate_lock(&c->done);
    c->mismatches += mismatches;
    gate_unlock_and_wake(&c->done);
}

static void run_worker(struct worker* w)
{
    struct cycle* c = w->cycle;
    min_wrapper_fn fit;
    gate_wait_open(&c->loaded);
    fit = c->fit;
    if (w->lifetime == fits_for_ever)
    {
        add_mismatches(c, fit_share(w, fit, cases_per_thread));
        gate_arrive(&c->done);
        /* From here on inside the library only: a thread that the exit stops inside one of
           the host's own locks (Wine's wait-on-address spin lock, under a condition
           variable) would hang the exit for a reason that is not the library's. */
        for (;;)
            fit_share(w, fit, cases_per_thread);
    }
    add_mismatches(c, fit_share(w, fit, w->lifetime == fits_once ? 1 : cases_per_thread));
    gate_arrive(&c->done);
    if (w->lifetime == alive_at_unload)
        gate_wait_open(&c->unloaded);
}

/* ------------------------------------------------------------------------------------- */
/* The two modes */

static void announce(const char* step, int cycle)
{
    printf("cycle %d: %s\n", cycle, step);
    fflush(stdout);
}

/* One cycle: threads before and after the load, some ending before the unload and some
   after it.  Returns the number of faults: blocks that differed, and (Windows) the DLL
   still mapped after its unload. */
static int run_cycle(const char* path, const struct fit_case* cases,
                     const struct fit_result* serial, int count, int threads, int number)
{
    struct cycle c;
    struct worker workers[most_threads];
    struct library library;
    int t;
    memset(&c, 0, sizeof c);
    c.cases = cases;
    c.serial = serial;
    c.count = count;
    gate_init(&c.loaded);
    gate_init(&c.done);
    gate_init(&c.unloaded);
    for (t = 0; t < threads; ++t)
    {
        workers[t].cycle = &c;
        workers[t].lifetime = (enum lifetime)((t + number) % 3);
        workers[t].first = (number * threads + t) * cases_per_thread % count;
        /* One thread alive at the unload holds a context of 3.2 MB then, so that a context
           left behind by an unload shows in the process's memory. */
        workers[t].fits_long = t == 2 - number % 3;
    }
    announce("threads before the load", number);
    for (t = 0; t < threads / 2; ++t)
        workers[t].handle = start_thread(&workers[t]);
    announce("load", number);
    if (!open_library(path, &library))
        exit(1);
    c.fit = library.fit;
    gate_open(&c.loaded);
    announce("threads after the load", number);
    for (t = threads / 2; t < threads; ++t)
        workers[t].handle = start_thread(&workers[t]);
    announce("fit", number);
    for (t = 0; t < threads; ++t)
        if (workers[t].lifetime != alive_at_unload)
            join_thread(workers[t].handle);
    gate_wait_arrivals(&c.done, threads);
    announce("unload", number);
    if (!close_library(&library))
        exit(1);
    announce("threads alive at the unload end", number);
    gate_open(&c.unloaded);
    for (t = 0; t < threads; ++t)
        if (workers[t].lifetime == alive_at_unload)
            join_thread(workers[t].handle);
#ifdef _WIN32
    /* Not one thread that called it is left: nothing may keep the DLL in the process.  (A
       Linux library stays mapped while the main thread, whose fit context has a pending
       thread_local destructor, lives: glibc's rule, and a dlopen then gets it back.) */
    if (library_is_loaded(path))
    {
        fprintf(stderr, "cycle %d: the library is still loaded after its unload\n", number);
        ++c.mismatches;
    }
#endif
    gate_destroy(&c.loaded);
    gate_destroy(&c.done);
    gate_destroy(&c.unloaded);
    return c.mismatches;
}

/* The table and one more case: white noise of long_series values, nothing estimated. */
static struct fit_case* with_long_case(struct fit_case* cases, int count)
{
    struct fit_case* all = realloc(cases, ((size_t)count + 1) * sizeof *cases);
    struct fit_case* c;
    int i;
    if (!all)
    {
        fprintf(stderr, "out of memory\n");
        exit(1);
    }
    c = &all[count];
    memset(c, 0, sizeof *c);
    strcpy(c->name, "long_white_noise");
    c->n = long_series;
    c->series = checked_malloc(long_series, sizeof(double));
    c->start = checked_malloc(1, sizeof(double));
    for (i = 0; i < long_series; ++i)
        c->series[i] = all[0].series[i % all[0].n];
    return all;
}

/* The serial fit of every case on the main thread, in a load of its own. */
static struct fit_result* serial_fits(const char* path, const struct fit_case* cases,
                                      int count)
{
    struct fit_result* serial = checked_malloc((size_t)count, sizeof *serial);
    struct library library;
    int i;
    if (!open_library(path, &library))
        exit(1);
    for (i = 0; i < count; ++i)
        serial[i] = run_case(library.fit, &cases[i], cases[i].reserved);
    if (!close_library(&library))
        exit(1);
    return serial;
}

/* Every cycle, and then the process's memory: nothing a load or a fit allocates may stay
   behind, neither the contexts of the threads alive at each unload (3.2 MB a cycle) nor the
   C++ runtime's exception pool (20 KiB a load in the 32-bit DLL, 74 KiB in the 64-bit one,
   as Wine commits it).  Wine's own threads and loader leave up to 8 KiB a cycle, measured
   with a DLL whose min_wrapper does nothing; the bound of 16 KiB a cycle lies between. */
static int run_cycles(const char* path, const struct fit_case* cases,
                      const struct fit_result* serial, int count, int cycles, int threads)
{
    const size_t allowed_per_cycle = 16 << 10;
    const double start = seconds_now();
    size_t after_first = 0, after_last;
    int i, mismatches = 0, kept;
    for (i = 1; i <= cycles; ++i)
    {
        mismatches += run_cycle(path, cases, serial, count, threads, i);
        if (i == 1)
            after_first = process_memory_bytes();
    }
    after_last = process_memory_bytes();
    kept = after_last > after_first + (size_t)(cycles - 1) * allowed_per_cycle;
    printf("%d cycles on %d threads: %.1f ms per cycle; %d faults (a block that differs, or "
           "the library still loaded after its unload); memory %lu KiB "
           "after the first cycle, %lu KiB after the last\n", cycles, threads,
           1e3 * (seconds_now() - start) / cycles, mismatches,
           (unsigned long)(after_first >> 10), (unsigned long)(after_last >> 10));
    if (kept)
        fprintf(stderr, "memory grew by more than %lu KiB a cycle: the unloads left "
                        "something behind\n", (unsigned long)(allowed_per_cycle >> 10));
    return mismatches == 0 && !kept ? 0 : 1;
}

/* Exits with the library loaded, the threads waiting, or half of them inside fits. */
static int run_exit(const char* path, const struct fit_case* cases,
                    const struct fit_result* serial, int count, int threads, int busy)
{
    static struct cycle c; /* still read by the threads that fit while the process exits */
    static struct worker workers[most_threads];
    struct library library;
    int t, mismatches;
    c.cases = cases;
    c.serial = serial;
    c.count = count;
    gate_init(&c.loaded);
    gate_init(&c.done);
    gate_init(&c.unloaded);
    announce("load", 1);
    if (!open_library(path, &library))
        exit(1);
    c.fit = library.fit;
    gate_open(&c.loaded);
    for (t = 0; t < threads; ++t)
    {
        workers[t].cycle = &c;
        workers[t].lifetime = busy && t % 2 ? fits_for_ever : alive_at_unload;
        workers[t].first = t * cases_per_thread % count;
        workers[t].fits_long = 0;
        workers[t].handle = start_thread(&workers[t]);
    }
    announce("fit", 1);
    gate_wait_arrivals(&c.done, threads);
    gate_lock(&c.done);
    mismatches = c.mismatches;
    gate_unlock_and_wake(&c.done);
    printf("%d threads alive, %d of them fitting; %d blocks differ; exit\n", threads,
           busy ? threads / 2 : 0, mismatches);
    fflush(stdout);
    exit(mismatches == 0 ? 0 : 1);
}

int main(int argc, char** argv)
{
    const int cycles_mode = argc == 6 && strcmp(argv[1], "cycles") == 0;
    const int busy = argc == 5 && strcmp(argv[1], "exit-busy") == 0;
    const int exit_mode = busy || (argc == 5 && strcmp(argv[1], "exit") == 0);
    struct fit_case* cases;
    struct fit_result* serial;
    int count, threads, status, i;
    if (!cycles_mode && !exit_mode)
    {
        fprintf(stderr, "usage: %s cycles LIBRARY CASES CYCLES THREADS\n"
                        "       %s exit|exit-busy LIBRARY CASES THREADS\n", argv[0], argv[0]);
        return 2;
    }
    threads = atoi(argv[argc - 1]);
    if (threads < 2 || threads > most_threads || (cycles_mode && atoi(argv[4]) < 1))
    {
        fprintf(stderr, "THREADS must be 2 to %d, CYCLES at least 1\n", most_threads);
        return 2;
    }
    cases = read_cases(argv[3], &count);
    cases = with_long_case(cases, count);
    serial = serial_fits(argv[2], cases, count + 1);
    status = cycles_mode ? run_cycles(argv[2], cases, serial, count, atoi(argv[4]), threads)
                         : run_exit(argv[2], cases, serial, count, threads, busy);
    for (i = 0; i <= count; ++i)
        free(serial[i].block);
    free(serial);
    free_cases(cases, count + 1);
    return status;
}
