// The armafit side of the comparison with R. Two commands:
//   compare_fits time FILE P Q MEAN   one min_wrapper call from the command-line tool's
//       default start (0, and the sample mean for the mean); prints the fitted values in
//       slot order and the seconds per fit, repeated until 0.3 s have passed
//   compare_fits css FILE P Q MEAN V1,V2,...[;V1,V2,...]   the conditional sum of squares
//       of each parameter set (slot order), one per line, with %.17g
// FILE holds one number per line. MEAN is 0 or 1.
#include "armafit.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    std::vector<double> read_series(const char* path)
    {
        std::ifstream in(path);
        std::vector<double> y;
        double v;
        while (in >> v)
            y.push_back(v);
        return y;
    }

    // The one loop by which every fit is judged: residuals e_s = y_s - c - sum phi_j y_(s-j)
    // - sum theta_j e_(s-j) for s = p .. n-1, with e_s = 0 before p, and the sum of their
    // squares in index order. It is the sum R's CSS method minimises, with our mean form.
    double conditional_sum_of_squares(const std::vector<double>& y, int p, int q, bool mean,
                                      const std::vector<double>& x)
    {
        double phi_sum = 0.0;
        for (int j = 0; j < p; ++j)
            phi_sum += x[j];
        const double c = mean ? (1.0 - phi_sum) * x[p + q] : 0.0;
        std::vector<double> e(y.size(), 0.0);
        double S = 0.0;
        for (std::size_t s = static_cast<std::size_t>(p); s < y.size(); ++s)
        {
            double r = y[s] - c;
            for (int j = 1; j <= p; ++j)
                r -= x[j - 1] * y[s - j];
            for (int j = 1; j <= q && static_cast<std::size_t>(j) <= s; ++j)
                r -= x[p + j - 1] * e[s - j];
            e[s] = r;
            S += r * r;
        }
        return S;
    }

    std::vector<double> numbers(const std::string& text)
    {
        std::vector<double> v;
        std::stringstream in(text);
        std::string field;
        while (std::getline(in, field, ','))
            v.push_back(std::strtod(field.c_str(), nullptr));
        return v;
    }
}

int main(int argc, char** argv)
{
    if (argc < 6)
    {
        std::fprintf(stderr, "usage: compare_fits time|css FILE P Q MEAN [SETS]\n");
        return 2;
    }
    const std::string command = argv[1];
    const std::vector<double> y = read_series(argv[2]);
    const int p = std::atoi(argv[3]), q = std::atoi(argv[4]);
    const bool mean = std::atoi(argv[5]) != 0;
    const std::size_t k = static_cast<std::size_t>(p + q + (mean ? 1 : 0));
    if (command == "time")
    {
        std::vector<double> start(k + 2, 0.0);
        if (mean)
        {
            double sum = 0.0;
            for (double v : y)
                sum = sum + v;
            start[static_cast<std::size_t>(p + q)] = sum / static_cast<double>(y.size());
        }
        std::vector<double> params;
        int fits = 0;
        const auto t0 = std::chrono::steady_clock::now();
        double elapsed = 0.0;
        do
        {
            params = start;
            min_wrapper(p, q, 0, y.data(), static_cast<int32_t>(y.size()), params.data(),
                        mean ? 1 : 0, 0, 0);
            ++fits;
            elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        } while (elapsed < 0.3);
        for (std::size_t i = 0; i < k; ++i)
            std::printf("%s%.17g", i ? "," : "", params[i]);
        std::printf(" %.6g\n", elapsed / fits);
        return 0;
    }
    if (command == "css" && argc == 7)
    {
        std::stringstream sets(argv[6]);
        std::string set;
        while (std::getline(sets, set, ';'))
            std::printf("%.17g\n", conditional_sum_of_squares(y, p, q, mean, numbers(set)));
        return 0;
    }
    std::fprintf(stderr, "unknown command %s\n", command.c_str());
    return 2;
}
