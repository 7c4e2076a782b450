/* A host in plain C: loads libarmafit at run time, fits one model to a series file and
   prints the result.

     fit_series LIBRARY FILE P Q [mean] [drift] [quadratic]

   FILE holds one number per line. Starting values are 0, and the sample mean for the mean. */
#include "../include/armafit.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* dlsym yields an untyped address, so the compiler cannot compare this type with the exported
   function. It has to repeat the parameter list of min_wrapper in armafit.h by hand, and a change
   there needs the same change here. */
typedef double (*min_wrapper_fn)(int32_t, int32_t, int32_t, const double*, int32_t, double*,
                                 unsigned char, unsigned char, unsigned char);

/* The caller owns the returned buffer and frees it. NULL means that the file did not open, held no
   number or outgrew memory. In the first and last case *n is not written, which is why main starts
   it at 0. */
static double* read_series(const char* path, int32_t* n)
{
    FILE* f = fopen(path, "r");
    double* y = NULL;
    size_t count = 0, room = 0;
    char line[256];
    if (!f)
        return NULL;
    while (fgets(line, sizeof line, f))
    {
        char* end;
        double v = strtod(line, &end);
        /* strtod leaves end at the start of the line when it finds no number, so blank lines and
           headings are skipped. Text after a number is ignored: "3.5 x" counts as 3.5. */
        if (end == line)
            continue;
        if (count == room)
        {
            double* grown;
            /* Capacity runs 256, 512, 1024 and so on. The first realloc gets NULL and acts as
               malloc. */
            room = room ? 2 * room : 256;
            /* The result goes to grown first, because a failed realloc leaves the old block
               allocated and y is still needed to free it. */
            grown = realloc(y, room * sizeof *y);
            if (!grown)
            {
                free(y);
                fclose(f);
                return NULL;
            }
            y = grown;
        }
        y[count++] = v;
    }
    fclose(f);
    *n = (int32_t)count;
    return y;
}

int main(int argc, char** argv)
{
    unsigned char has_mean = 0, has_drift = 0, has_quadratic = 0;
    int32_t p, q, n = 0, k, i, slot;
    double *y, *params, mean = 0.0;
    void* library;
    min_wrapper_fn min_wrapper_ptr;

    if (argc < 5)
    {
        fprintf(stderr, "usage: %s LIBRARY FILE P Q [mean] [drift] [quadratic]\n", argv[0]);
        return 2;
    }
    p = atoi(argv[3]);
    q = atoi(argv[4]);
    for (i = 5; i < argc; ++i)
    {
        /* Or-ing a comparison keeps each switch at exactly 0 or 1, in any word order and with
           repeats, so the switches can be added up as slot counts below. */
        has_mean |= strcmp(argv[i], "mean") == 0;
        has_drift |= strcmp(argv[i], "drift") == 0;
        has_quadratic |= strcmp(argv[i], "quadratic") == 0;
    }

    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    *(void**)&min_wrapper_ptr = dlsym(library, "min_wrapper");
    if (!min_wrapper_ptr)
    {
        fprintf(stderr, "no min_wrapper in %s\n", argv[1]);
        return 1;
    }
    y = read_series(argv[2], &n);
    if (!y || n < 1)
    {
        fprintf(stderr, "cannot read a series from %s\n", argv[2]);
        return 1;
    }

    /* With P = 2, Q = 1, mean and drift, k is 5: the block has 7 doubles, sigma lands in params[5]
       and the negative log-likelihood in params[6]. calloc supplies the zero starting values. */
    k = p + q + has_mean + has_drift + has_quadratic;
    params = calloc((size_t)k + 2, sizeof *params);
    if (!params)
        return 1;
    for (i = 0; i < n; ++i)
        mean += y[i];
    mean /= n;
    if (has_mean)
        params[p + q] = mean;

    if (min_wrapper_ptr(p, q, 0, y, n, params, has_mean, has_drift, has_quadratic) != 1.0)
    {
        fprintf(stderr, "min_wrapper rejected the arguments\n");
        return 1;
    }

    printf("ARMA(%d,%d) on %d observations\n", (int)p, (int)q, (int)n);
    /* slot advances only for terms that are present, in the order of the parameter block, so
       switched-off terms leave no gap. */
    slot = 0;
    for (i = 1; i <= p; ++i)
        printf("  ar%-9d %.10g\n", (int)i, params[slot++]);
    for (i = 1; i <= q; ++i)
        printf("  ma%-9d %.10g\n", (int)i, params[slot++]);
    if (has_mean)
        printf("  mean        %.10g\n", params[slot++]);
    if (has_drift)
        printf("  drift       %.10g\n", params[slot++]);
    if (has_quadratic)
        printf("  quadratic   %.10g\n", params[slot++]);
    printf("  sigma       %.10g\n", params[k]);
    printf("  neg_log_likelihood %.10g\n", params[k + 1]);
    free(params);
    free(y);
    dlclose(library);
    return 0;
}
