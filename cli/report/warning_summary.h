#ifndef ARMAFIT_CLI_WARNING_SUMMARY_H
#define ARMAFIT_CLI_WARNING_SUMMARY_H

#include "analysis/analysis_warning.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace armafit_cli
{
    // One warning about one key of a batch: one of its analysis, or that values printed in
    // its row are not finite.
    struct key_warning
    {
        bool non_finite = false;
        armafit::analysis::warning_kind kind{}; // when not non_finite
        std::string text;                       // without the key
    };

    // The warnings of a batch by kind: how many keys had one, and the first few of them.
    struct warning_summary
    {
        struct tally
        {
            int64_t keys = 0;
            std::vector<std::string> first; // at most first_keys_shown, in input order
        };
        // (non_finite, kind): the analysis kinds in their order, then non-finite values.
        std::map<std::pair<bool, int>, tally> kinds;
    };

    // The keys named on a summary line.
    const size_t first_keys_shown = 3;

    // Counts key once under each kind among its warnings.
    //   requires: called for the keys in input order, so that the first ones shown are
    //             the first in the file
    void count_warnings(warning_summary& summary, const std::string& key,
                        const std::vector<key_warning>& warnings);

    // One line per kind counted, in the order of summary.kinds: "armafit: warning: N keys:
    // what (first "K1", "K2", "K3")", keys quoted as every message quotes input; "" when
    // nothing was counted.
    std::string summary_lines(const warning_summary& summary);

    // The texts of warnings joined by "; ", as one CSV field holds them.
    std::string joined_texts(const std::vector<key_warning>& warnings);
}

#endif
