// A host that calls min_wrapper directly, for comparison with the armafit tool:
//   direct_fit FILE P Q MEAN DRIFT QUADRATIC START...
// FILE holds one number per line (# lines and blank lines skipped); prints the k fitted
// values, sigma and the objective value, one per line with 17 significant digits.
#include "armafit.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 7)
    {
        std::fprintf(stderr, "usage: direct_fit FILE P Q MEAN DRIFT QUADRATIC START...\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::vector<double> y;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            y.push_back(std::strtod(line.c_str(), nullptr));
    std::vector<double> params;
    for (int i = 7; i < argc; ++i)
        params.push_back(std::strtod(argv[i], nullptr));
    const size_t k = params.size();
    params.resize(k + 2);
    const double status = min_wrapper(std::atoi(argv[2]), std::atoi(argv[3]), 0, y.data(),
                                      static_cast<int32_t>(y.size()), params.data(),
                                      static_cast<unsigned char>(std::atoi(argv[4])),
                                      static_cast<unsigned char>(std::atoi(argv[5])),
                                      static_cast<unsigned char>(std::atoi(argv[6])));
    if (status != 1.0)
        return 1;
    for (double v : params)
        std::printf("%.17g\n", v);
    return 0;
}
