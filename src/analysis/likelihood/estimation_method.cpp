/*
 * Maps estimation methods to their names and back, the parser comparing against the printed names
 * so that each spelling is written once.
 */
#include "estimation_method.h"

namespace armafit
{
    namespace analysis
    {
        const char* method_name(estimation_method m)
        {
            switch (m)
            {
            case estimation_method::ml:
                return "ml";
            case estimation_method::css_ml:
                return "css-ml";
            // Covers css and also any value outside the enumeration.
            default:
                return "css";
            }
        }

        bool parse_method(const std::string& name, estimation_method& out)
        {
            // A new method must be added here and to the switch above; otherwise it is never
            // parsed and prints as css.
            const estimation_method all[] = {estimation_method::css, estimation_method::ml,
                                             estimation_method::css_ml};
            for (estimation_method m : all)
                if (name == method_name(m))
                {
                    out = m;
                    return true;
                }
            return false;
        }
    }
}
