/* The floor that the armafit tool's plain fit of a long series is measured against: every
   line of FILE read with fgets and converted with strtod into a growing array of doubles,
   and their sum printed so that no step can be left out.
       strtod_loop FILE */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: strtod_loop FILE\n");
        return 2;
    }
    FILE* file = fopen(argv[1], "rb");
    if (!file)
    {
        perror(argv[1]);
        return 2;
    }
    size_t n = 0, capacity = 1 << 12;
    double* y = malloc(capacity * sizeof *y);
    char line[256];
    while (y && fgets(line, sizeof line, file))
    {
        if (n == capacity)
        {
            capacity *= 2;
            double* bigger = realloc(y, capacity * sizeof *y);
            if (!bigger)
                free(y);
            y = bigger;
        }
        if (y)
            y[n++] = strtod(line, NULL);
    }
    fclose(file);
    if (!y)
    {
        fprintf(stderr, "strtod_loop: out of memory\n");
        return 1;
    }
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
        sum = sum + y[i];
    printf("%zu observations, sum %.17g\n", n, sum);
    free(y);
    return 0;
}
