/*
 * Sums the products J^T J and J^T e of a least-squares step, row by row and for the lower triangle
 * only. normal_equations sends small k to a template with the size fixed at compile time and
 * larger k to a plain loop that adds in the same order. normal_system calls it and mirrors the
 * triangle into dlib's types.
 */
#include "normal_equations.h"

#include <algorithm>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // The sums are independent of one another, so running them side by side, one
            // row at a time, keeps each one's order and lets the processor overlap them;
            // with k known to the compiler they stay in registers rather than memory.
            template <size_t K>
            void normal_equations_of(const double* J, const double* e, size_t rows,
                                     double* products, double* gradient)
            {
                // The sums gather in local arrays and are written out once at the end; stores
                // through the output pointers inside the loop might, for all the compiler knows,
                // change J or e.
                double p[K * K] = {};
                double g[K] = {};
                for (size_t r = 0; r < rows; ++r)
                {
                    // One row is gathered from K columns that lie rows apart: with rows = 100, the
                    // value of column 2 in row 5 is J[205].
                    double row[K];
                    for (size_t i = 0; i < K; ++i)
                        row[i] = J[i * rows + r];
                    const double er = e[r];
                    for (size_t i = 0; i < K; ++i)
                    {
                        g[i] = g[i] + row[i] * er;
                        // Entries with j > i are never added to, so they keep the zero of the
                        // initialiser and are copied out as zero.
                        for (size_t j = 0; j <= i; ++j)
                            p[i * K + j] = p[i * K + j] + row[i] * row[j];
                    }
                }
                std::copy(p, p + K * K, products);
                std::copy(g, g + K, gradient);
            }
        }

        void normal_equations(const double* J, const double* e, size_t rows, size_t k,
                              double* products, double* gradient)
        {
            // The automatic search's models have at most 8 free parameters.
            switch (k)
            {
            case 1: return normal_equations_of<1>(J, e, rows, products, gradient);
            case 2: return normal_equations_of<2>(J, e, rows, products, gradient);
            case 3: return normal_equations_of<3>(J, e, rows, products, gradient);
            case 4: return normal_equations_of<4>(J, e, rows, products, gradient);
            case 5: return normal_equations_of<5>(J, e, rows, products, gradient);
            case 6: return normal_equations_of<6>(J, e, rows, products, gradient);
            case 7: return normal_equations_of<7>(J, e, rows, products, gradient);
            case 8: return normal_equations_of<8>(J, e, rows, products, gradient);
            default: break;
            }
            // This path adds straight into the caller's arrays, so they must be cleared first; the
            // clearing also leaves the zeros above the diagonal. With k = 0 nothing is written.
            std::fill(products, products + k * k, 0.0);
            std::fill(gradient, gradient + k, 0.0);
            for (size_t r = 0; r < rows; ++r)
                for (size_t i = 0; i < k; ++i)
                {
                    const double ri = J[i * rows + r];
                    gradient[i] = gradient[i] + ri * e[r];
                    for (size_t j = 0; j <= i; ++j)
                        products[i * k + j] = products[i * k + j] + ri * J[j * rows + r];
                }
        }

        void normal_system(const double* J, const double* e, size_t rows, size_t k,
                           dlib::matrix<double>& A, dlib::matrix<double, 0, 1>& g)
        {
            std::vector<double> products(k * k), gradient(k);
            normal_equations(J, e, rows, k, products.data(), gradient.data());
            const long K = static_cast<long>(k);
            A.set_size(K, K);
            g.set_size(K);
            for (long i = 0; i < K; ++i)
            {
                g(i) = gradient[static_cast<size_t>(i)];
                for (long j = 0; j <= i; ++j)
                {
                    A(i, j) = products[static_cast<size_t>(i * K + j)];
                    // Copying the sum rather than forming it again makes A exactly symmetric.
                    // Together the two assignments write each element that set_size left without a
                    // value.
                    A(j, i) = A(i, j);
                }
            }
        }
    }
}
