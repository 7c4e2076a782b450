#ifndef ARMAFIT_FIT_CONTEXT_H
#define ARMAFIT_FIT_CONTEXT_H

#include <cstdint>
#include <vector>

namespace armafit
{
    // Everything an objective needs besides its argument. dlib takes objectives of the
    // parameters alone, so the rest travels here. One record per thread, so fits on
    // different threads never see each other.
    struct fit_context
    {
        double sigma = 0.0; // of the latest evaluation
        unsigned char has_quadratic = 0;
        unsigned char has_drift = 0;
        unsigned char has_mean = 0;
        int32_t series_length = 0;
        int32_t ma_order = 0;
        int32_t ar_order = 0;
        std::vector<double> series; // our own copy, first in time first
        // Working storage of the evaluations, sized once per fit so that no evaluation
        // allocates: the residual array (n + M) and the coefficients of the scalar
        // objective (p + q).
        std::vector<double> residuals;
        std::vector<double> coefficients;
    };

    // The calling thread's record, all zero before its first fit.
    //   throws: std::bad_alloc when a thread's first record cannot be had
    fit_context& current_fit_context();

    // Fills the record for one fit: switches as passed, a copy of the series, the orders,
    // and working storage for its evaluations.
    //   requires: p, q >= 0, n >= 1, series holds n doubles
    //   throws:   std::bad_alloc when the storage cannot be had; the record keeps its
    //             previous series and storage then
    void load_fit_context(fit_context& ctx, int32_t ar_order, int32_t ma_order,
                          const double* series, int32_t series_length, unsigned char has_mean,
                          unsigned char has_drift, unsigned char has_quadratic);
}

#endif
