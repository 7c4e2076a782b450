#ifndef ARMAFIT_RUN_OPTIMISER_H
#define ARMAFIT_RUN_OPTIMISER_H

#include "parameter_layout.h"

namespace armafit
{
    // Searches for the minimum of the objective from the starting values in x: BOBYQA for
    // two or more parameters, dlib's single-variable search for one, nothing for none.
    //   requires: the calling thread's fit context is loaded for this model
    //   ensures:  x holds the values to report: where the search ended, or the starting
    //             values when one is NaN or outside [-1e102, 1e102] (no search is made)
    //   throws:   only std::bad_alloc, while building the bounds; every failure of the
    //             search itself is absorbed and x keeps what the optimiser left in it
    void run_optimiser(column_vector& x);
}

#endif
