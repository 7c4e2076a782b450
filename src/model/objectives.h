#ifndef ARMAFIT_OBJECTIVES_H
#define ARMAFIT_OBJECTIVES_H

#include "../fit/parameter_layout.h"

namespace armafit
{
    // The two objectives that dlib minimises. Both read the model from the calling
    // thread's fit context (loaded by load_fit_context), leave the sigma of this
    // evaluation there, and return the negative log-likelihood. They check nothing and
    // throw nothing; non-finite values flow through.

    // x in the parameter layout; only its first param_count slots are read.
    double neg_log_likelihood(const column_vector& x);

    // x is every active coefficient at once: the scalar twin of neg_log_likelihood for a
    // model with one free parameter, equal to it bit for bit on the vector (x).
    double neg_log_likelihood_1d(const double& x);
}

#endif
