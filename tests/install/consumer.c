/* A program built against an installed armafit, the way a user builds one: it includes
   <armafit.h>, links -larmafit, fits ARMA(1,1) with mean to the series in FILE (one number
   per line, '#' starts a comment line) from the default start and prints the fit.

     consumer FILE */
#include <armafit.h>

#include <stdio.h>
#include <stdlib.h>

#if !defined(ARMAFIT_VERSION_MAJOR) || !defined(ARMAFIT_VERSION_MINOR) || !defined(ARMAFIT_VERSION_PATCH)
#  error "armafit.h must bring the version macros"
#endif

int main(int argc, char** argv)
{
    static double y[100000];
    int32_t n = 0, i;
    double params[5] = {0.0, 0.0, 0.0, 0.0, 0.0}, total = 0.0;
    char line[256];
    FILE* f;

    if (argc != 2 || !(f = fopen(argv[1], "r")))
    {
        fprintf(stderr, "usage: consumer FILE\n");
        return 2;
    }
    while (n < 100000 && fgets(line, sizeof line, f))
    {
        char* end;
        if (line[0] == '#')
            continue;
        y[n] = strtod(line, &end);
        if (end != line)
            ++n;
    }
    fclose(f);
    if (n < 1)
        return 2;

    for (i = 0; i < n; ++i)
        total += y[i];
    params[2] = total / n;
    if (min_wrapper(1, 1, 0, y, n, params, 1, 0, 0) != 1.0)
    {
        fprintf(stderr, "min_wrapper rejected the call\n");
        return 1;
    }
    printf("version %d.%d.%d\n", ARMAFIT_VERSION_MAJOR, ARMAFIT_VERSION_MINOR, ARMAFIT_VERSION_PATCH);
    printf("ar1 %.10g\nma1 %.10g\nmean %.10g\nsigma %.10g\nneg_log_likelihood %.10g\n",
           params[0], params[1], params[2], params[3], params[4]);
    return 0;
}
