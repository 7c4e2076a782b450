#ifndef ARMAFIT_ANALYSIS_LIKELIHOOD_ESTIMATION_METHOD_H
#define ARMAFIT_ANALYSIS_LIKELIHOOD_ESTIMATION_METHOD_H

#include <string>

namespace armafit
{
    namespace analysis
    {
        // How a model's parameters are estimated.
        enum class estimation_method
        {
            css,   // the conditional likelihood, through min_wrapper (the host's fit)
            ml,    // the exact Gaussian likelihood, from the default start
            css_ml // the exact likelihood, from the polished conditional fit
        };

        // "css", "ml" or "css-ml".
        const char* method_name(estimation_method m);

        // The method that name gives ("css", "ml", "css-ml").
        //   ensures: false, out unchanged, for any other name
        bool parse_method(const std::string& name, estimation_method& out);

        // The method of a request that names none: css-ml for an automatic search, which
        // ranks by the exact likelihood, css (the host's fit) for one given model.
        inline estimation_method default_method(bool automatic)
        {
            return automatic ? estimation_method::css_ml : estimation_method::css;
        }

        // Whether the method maximises the exact likelihood (ml, css-ml).
        inline bool is_exact(estimation_method m)
        {
            return m != estimation_method::css;
        }
    }
}

#endif
