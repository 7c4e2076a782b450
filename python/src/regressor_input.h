#ifndef ARMAFIT_PYTHON_REGRESSOR_INPUT_H
#define ARMAFIT_PYTHON_REGRESSOR_INPUT_H

#include "analysis/likelihood/regression_terms.h"

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

namespace armafit_python
{
    // The regressor columns that the armafit package read and checked, as the analysis
    // takes them: columns a 2-D float64 array of shape (len(names), rows), column j in its
    // row j, so that its C order is the column-major order of regressors::values. None
    // gives no regressors.
    //   requires: the interpreter lock is held
    //   throws:   pybind11::value_error naming `name` when columns is not 2-D or has not
    //             one row per name
    armafit::analysis::regressors read_regressors(pybind11::handle columns,
                                                  const std::vector<std::string>& names,
                                                  const char* name);
}

#endif
