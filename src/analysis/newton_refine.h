#ifndef ARMAFIT_ANALYSIS_NEWTON_REFINE_H
#define ARMAFIT_ANALYSIS_NEWTON_REFINE_H

#include "model_spec.h"

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // The relative step of the central-difference gradient: about the cube root of the
        // double epsilon, where its truncation error (of order step^2) and its rounding
        // error (of order epsilon / step) meet.
        const double gradient_step = 6e-6;

        // The most Newton steps that newton_refine takes.
        const int max_newton_steps = 8;

        // The largest k that newton_refine works on: its Hessian costs 2 k^2 evaluations.
        const int64_t max_newton_parameters = 40;

        // A search stops at a trust radius of 1e-8, which leaves each parameter open by
        // about that much, and the objective's rounding cannot rank points closer to the
        // optimum than that. Newton steps on the objective (central-difference gradient
        // with steps gradient_step * max(|x_i|, u_i), Hessian as objective_hessian, solved
        // by dlib's Cholesky decomposition) close that gap: a step is kept when the
        // objective is lower there, or when it lies inside the Hessian's own difference
        // stencil and the objective is not higher by more than 1e-12 relative (its
        // rounding); such a step ends the refinement. Stops at a Hessian that is not
        // positive definite.
        //   requires: x holds free_parameters(m) values, n >= 1
        //   ensures:  returns the number of steps kept
        int newton_refine(const model_spec& m, const double* y, int64_t n, std::vector<double>& x);
    }
}

#endif
