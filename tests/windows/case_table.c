/*
 * Turns a text table of cases into a heap array and calls a fit function on its entries, comparing
 * outcomes by bit pattern. The file is read strictly in sequence as tokens, and a token that
 * doesn't parse ends the process, so callers of the readers check no error codes. Each call works
 * on its own copy of a case's starts, which leaves the table reusable by later calls. The array
 * and the result blocks are owned separately: free_cases releases only the table.
 */
#include "case_table.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

uint64_t bits_of(double x)
{
    uint64_t b;
    memcpy(&b, &x, sizeof b);
    return b;
}

void store_bits(double* slot, uint64_t b)
{
    memcpy(slot, &b, sizeof b);
}

int same_bits(const double* a, const double* b, int32_t count)
{
    /* Unlike ==, this tells +0.0 from -0.0 and finds a NaN equal to itself when the payloads
       match. */
    return memcmp(a, b, (size_t)count * sizeof *a) == 0;
}

void* checked_malloc(size_t count, size_t size)
{
    /* malloc(0) may return NULL, which would look like exhausted memory; a case with k = 0 gets
       here with count 0. */
    void* p = malloc(count ? count * size : 1);
    if (!p)
    {
        fprintf(stderr, "out of memory\n");
        exit(1);
    }
    return p;
}

/* ------------------------------------------------------------------------------------- */
/* The case table */

/* Reads the next whitespace-separated token, skipping '#' comments to the end of the line.
   Returns 0 at the end of the file. */
static int next_token(FILE* f, char* token, size_t room)
{
    int c;
    size_t used = 0;
    for (;;)
    {
        c = getc(f);
        if (c == EOF)
            return 0;
        if (c == '#')
        {
            while (c != EOF && c != '\n')
                c = getc(f);
            continue;
        }
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            break;
    }
    while (c != EOF && c != ' ' && c != '\t' && c != '\n' && c != '\r')
    {
        /* An overlong token is cut to room - 1 characters but still consumed whole, so its tail is
           not taken for the next token. */
        if (used + 1 < room)
            token[used++] = (char)c;
        c = getc(f);
    }
    token[used] = '\0';
    return 1;
}

static void table_error(const char* what, const char* token)
{
    fprintf(stderr, "case table: %s (at \"%s\")\n", what, token);
    exit(1);
}

static int32_t read_int(FILE* f)
{
    char token[64], *end;
    long v;
    if (!next_token(f, token, sizeof token))
        table_error("unexpected end", "");
    /* strtol sets errno only on failure, so an older value would otherwise reject a good number. */
    errno = 0;
    v = strtol(token, &end, 10);
    /* Where long has 64 bits the range comparisons catch 2147483648; where it has 32, errno does. */
    if (*end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX)
        table_error("not an integer", token);
    return (int32_t)v;
}

static void read_bits(FILE* f, double* slot)
{
    char token[64];
    uint64_t b = 0;
    int i;
    if (!next_token(f, token, sizeof token))
        table_error("unexpected end", "");
    if (strlen(token) != 16)
        table_error("not 16 hex digits", token);
    for (i = 0; i < 16; ++i)
    {
        const char c = token[i];
        const int digit = c >= '0' && c <= '9' ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            table_error("not 16 hex digits", token);
        /* The first digit ends up in the top four bits: 3ff0000000000000 gives 1.0. */
        b = b << 4 | (uint64_t)digit;
    }
    store_bits(slot, b);
}

static unsigned char read_switch(FILE* f)
{
    const int32_t v = read_int(f);
    /* Checked before the cast, which would turn 256 into 0. */
    if (v < 0 || v > 255)
        table_error("switch is not a byte", "");
    return (unsigned char)v;
}

/* The whole table; exits with a message when the file cannot be read. */
struct fit_case* read_cases(const char* path, int* count)
{
    FILE* f = fopen(path, "rb");
    struct fit_case* cases = NULL;
    int used = 0, room = 0;
    char name[64];
    if (!f)
    {
        fprintf(stderr, "cannot open %s\n", path);
        exit(1);
    }
    /* Only here is the end of the file a normal finish; inside a case the readers treat it as an
       error. */
    while (next_token(f, name, sizeof name))
    {
        struct fit_case* c;
        int32_t i;
        if (used == room)
        {
            room = room ? 2 * room : 64;
            cases = realloc(cases, (size_t)room * sizeof *cases);
            if (!cases)
                table_error("out of memory", name);
        }
        /* Taken after any realloc, which may move the array. */
        c = &cases[used++];
        memcpy(c->name, name, sizeof c->name);
        c->p = read_int(f);
        c->q = read_int(f);
        c->reserved = read_int(f);
        c->has_mean = read_switch(f);
        c->has_drift = read_switch(f);
        c->has_quadratic = read_switch(f);
        c->n = read_int(f);
        /* Must precede the sizes below: it keeps k at 2003 or less and the casts to size_t free of
           negative values. */
        if (c->p < 0 || c->q < 0 || c->n < 1 || c->p > 1000 || c->q > 1000 || c->n > 1000000)
            table_error("orders or length out of range", name);
        /* A switch counts once whatever its value: p = 2, q = 1 and has_mean = 255 alone give k =
           4. */
        c->k = c->p + c->q + (c->has_mean != 0) + (c->has_drift != 0) + (c->has_quadratic != 0);
        c->series = checked_malloc((size_t)c->n, sizeof(double));
        c->start = checked_malloc((size_t)c->k, sizeof(double));
        for (i = 0; i < c->n; ++i)
            read_bits(f, &c->series[i]);
        for (i = 0; i < c->k; ++i)
            read_bits(f, &c->start[i]);
    }
    fclose(f);
    /* The host uses the first case and takes indices modulo the count, so an empty table can't be
       passed on. */
    if (used == 0)
        table_error("no cases", path);
    *count = used;
    return cases;
}

/* ------------------------------------------------------------------------------------- */
/* Calls */

double* fresh_params(const struct fit_case* c)
{
    double* params = checked_malloc((size_t)c->k + 2, sizeof(double));
    memcpy(params, c->start, (size_t)c->k * sizeof(double));
    store_bits(&params[c->k], UINT64_C(0x7ff4dead0000beef));
    store_bits(&params[c->k + 1], UINT64_C(0x7ff4dead0000beef));
    return params;
}

struct fit_result run_case(min_wrapper_fn fit, const struct fit_case* c, int32_t reserved)
{
    struct fit_result r;
    r.block = fresh_params(c);
    r.status = fit(c->p, c->q, reserved, c->series, c->n, r.block, c->has_mean, c->has_drift,
                   c->has_quadratic);
    return r;
}

int same_result(const struct fit_case* c, const struct fit_result* a,
                const struct fit_result* b)
{
    /* Includes the two output slots; both blocks must have been made for this c. */
    return bits_of(a->status) == bits_of(b->status) && same_bits(a->block, b->block, c->k + 2);
}

void free_cases(struct fit_case* cases, int count)
{
    int i;
    for (i = 0; i < count; ++i)
    {
        free(cases[i].series);
        free(cases[i].start);
    }
    free(cases);
}
