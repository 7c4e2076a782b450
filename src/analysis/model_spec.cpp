/*
 * Fixes the order in which a model's parameters lie in a flat array: AR, MA, then those of mean,
 * drift and quadratic that are on. The names, the count and the reading of coefficients must agree
 * on this order, so a change to one has to be made in the others.
 */
#include "model_spec.h"

#include "fit/parameter_layout.h"

namespace armafit
{
    namespace analysis
    {
        int64_t free_parameters(const model_spec& m)
        {
            return param_count(m.p, m.q, m.mean, m.drift, m.quadratic);
        }

        std::vector<std::string> parameter_names(const model_spec& m)
        {
            std::vector<std::string> names;
            for (int32_t j = 1; j <= m.p; ++j)
                names.push_back("ar" + std::to_string(j));
            for (int32_t j = 1; j <= m.q; ++j)
                names.push_back("ma" + std::to_string(j));
            if (m.mean)
                names.push_back("mean");
            if (m.drift)
                names.push_back("drift");
            if (m.quadratic)
                names.push_back("quadratic");
            return names;
        }

        std::string model_name(const model_spec& m, int32_t d)
        {
            std::string name = d > 0 ? "ARIMA(" + std::to_string(m.p) + "," + std::to_string(d) +
                                           "," + std::to_string(m.q) + ")"
                                     : "ARMA(" + std::to_string(m.p) + "," + std::to_string(m.q) + ")";
            std::vector<std::string> terms;
            if (m.mean)
                terms.push_back("mean");
            if (m.drift)
                terms.push_back("drift");
            if (m.quadratic)
                terms.push_back("quadratic trend");
            for (size_t i = 0; i < terms.size(); ++i)
            {
                // The first test wins, so a lone term gets " with ". Three terms read " with mean,
                // drift and quadratic trend".
                if (i == 0)
                    name += " with ";
                else if (i + 1 == terms.size())
                    name += " and ";
                else
                    name += ", ";
                name += terms[i];
            }
            return name;
        }

        int64_t first_term_slot(const model_spec& m)
        {
            // Widening p first makes the addition 64-bit, so it cannot overflow int32_t.
            return int64_t{m.p} + m.q;
        }

        coefficients model_coefficients(const model_spec& m, const double* params)
        {
            // The first two members point at the AR and MA values inside params; terms that are
            // off keep the zeros given here.
            coefficients c{params, params + m.p, 0.0, 0.0, 0.0};
            // The slot moves on only for a term that is on: with p = q = 1 and drift alone, delta
            // is read from params[2].
            int64_t slot = first_term_slot(m);
            if (m.mean)
                c.mu = params[slot++];
            if (m.drift)
                c.delta = params[slot++];
            if (m.quadratic)
                c.gamma = params[slot++];
            return c;
        }
    }
}
