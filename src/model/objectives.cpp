/*
 * Maps a dlib search point onto a coefficients record, evaluates it over the calling thread's
 * context, and keeps sigma there as a side effect. The record only borrows its phi and theta
 * arrays.
 */
#include "objectives.h"

#include "../fit/fit_context.h"
#include "evaluation.h"

#include <algorithm>

namespace armafit
{
    namespace
    {
        double evaluate_in_context(fit_context& ctx, const coefficients& k)
        {
            const evaluation result = evaluate(ctx.ar_order, ctx.ma_order, ctx.series.data(),
                                               ctx.series_length, k, ctx.residuals.data());
            ctx.sigma = result.sigma;
            return result.value;
        }
    }

    double neg_log_likelihood(const column_vector& x)
    {
        fit_context& ctx = current_fit_context();
        const long p = ctx.ar_order;
        const long q = ctx.ma_order;
        // An empty x has no element 0 to point at; with p = q = 0 the null is never read.
        const double* slots = x.size() > 0 ? &x(0) : nullptr;
        long next = p + q;
        coefficients k{slots, slots + p, 0.0, 0.0, 0.0};
        // Absent terms take no slot: for p = q = 1, drift is x(3) with a mean, x(2) without.
        if (ctx.has_mean)
            k.mu = x(next++);
        if (ctx.has_drift)
            k.delta = x(next++);
        if (ctx.has_quadratic)
            k.gamma = x(next++);
        return evaluate_in_context(ctx, k);
    }

    double neg_log_likelihood_1d(const double& x)
    {
        fit_context& ctx = current_fit_context();
        // All entries are equal, so phi and theta can share this array, which needs max(p, q)
        // entries.
        std::fill(ctx.coefficients.begin(), ctx.coefficients.end(), x);
        const double* every = ctx.coefficients.data();
        const coefficients k{every, every, ctx.has_mean ? x : 0.0, ctx.has_drift ? x : 0.0,
                             ctx.has_quadratic ? x : 0.0};
        return evaluate_in_context(ctx, k);
    }
}
