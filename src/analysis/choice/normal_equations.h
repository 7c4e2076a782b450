#ifndef ARMAFIT_ANALYSIS_CHOICE_NORMAL_EQUATIONS_H
#define ARMAFIT_ANALYSIS_CHOICE_NORMAL_EQUATIONS_H

#include "analysis/dlib_linear_algebra.h"

#include <cstddef>

namespace armafit
{
    namespace analysis
    {
        // The normal equations of a least-squares step: J^T J and J^T e for the rows by k
        // matrix J stored column by column (column i at J + i * rows) and the rows values
        // of e. Each sum runs over the rows in ascending order, from +0.0.
        //   requires: J holds rows * k doubles, e rows, products k * k, gradient k
        //   ensures:  products[i * k + j] = sum over r of J(r, i) J(r, j) for j <= i, and
        //             zero above the diagonal; gradient[i] = sum over r of J(r, i) e[r]
        void normal_equations(const double* J, const double* e, size_t rows, size_t k,
                              double* products, double* gradient);

        // The same sums as dlib's k by k matrix A = J^T J, both triangles filled, and
        // vector g = J^T e, for a solver to take.
        //   requires: as normal_equations
        void normal_system(const double* J, const double* e, size_t rows, size_t k,
                           dlib::matrix<double>& A, dlib::matrix<double, 0, 1>& g);
    }
}

#endif
