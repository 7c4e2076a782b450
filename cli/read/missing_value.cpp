/*
 * Tries the exact spellings first, then folds three-letter text, so nan and NaN match but na does
 * not.
 */
#include "missing_value.h"

namespace armafit_cli
{
    bool is_missing_value(std::string_view text)
    {
        if (text.empty() || text == "NA" || text == "null" || text == "NULL")
            return true;
        // | 0x20 folds ASCII letters to lower case.
        return text.size() == 3 && (text[0] | 0x20) == 'n' && (text[1] | 0x20) == 'a' &&
               (text[2] | 0x20) == 'n';
    }
}
