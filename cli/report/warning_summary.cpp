/*
 * Condenses the warnings of a batch into one line per kind, so that many keys with the same
 * trouble do not flood the output. count_warnings adds one key's warnings to a summary the caller
 * holds across keys, and summary_lines turns the finished tallies into text, worded by what().
 * joined_texts stands apart: it keeps the full texts of one key and touches no tally.
 */
#include "warning_summary.h"

#include "read/quoted.h"

namespace armafit_cli
{
    namespace analysis = armafit::analysis;

    namespace
    {
        // What every key under a kind has in common; the row of each key says the rest.
        std::string what(bool non_finite, analysis::warning_kind kind)
        {
            // Tested before the switch because kind carries no meaning for a non-finite warning
            // and would pick the text of some analysis kind.
            if (non_finite)
                return "values printed that are not finite";
            switch (kind)
            {
            case analysis::warning_kind::start_not_searched:
                return "no search ran, the start is not a number or outside [-1e102, 1e102]";
            case analysis::warning_kind::too_short:
                return "too short for the model, fitted anyway";
            case analysis::warning_kind::not_stationary:
                return "not stationary, an AR root of modulus below 1.01";
            case analysis::warning_kind::not_invertible:
                return "not invertible, an MA root of modulus below 1.01";
            case analysis::warning_kind::no_standard_errors:
                return "no standard errors";
            case analysis::warning_kind::none_admissible:
                return "no candidate of the selection is admissible";
            case analysis::warning_kind::candidate_not_estimable:
                return "a candidate of the selection could not be estimated";
            case analysis::warning_kind::kpss_near_level:
                return "a KPSS p-value within 0.01 of 0.05, the chosen d a near thing";
            case analysis::warning_kind::near_unit_root:
                return "the chosen model has a root of modulus below 1.05";
            case analysis::warning_kind::weak_drift:
                return "a drift kept with |t| below 2";
            case analysis::warning_kind::mase_undefined:
                return "MASE undefined, a training part's naive errors all 0";
            case analysis::warning_kind::period_dropped:
                return "a period of the MSTL adjustment left out, fewer than three cycles";
            }
            // Reached by a kind that has no case above, so its line still reads as a warning.
            return "warning";
        }
    }

    void count_warnings(warning_summary& summary, const std::string& key,
                        const std::vector<key_warning>& warnings)
    {
        for (size_t i = 0; i < warnings.size(); ++i)
        {
            // Both parts make up the map key, so non-finite warnings share one tally only while
            // their kind keeps its default value.
            const std::pair<bool, int> kind(warnings[i].non_finite, static_cast<int>(warnings[i].kind));
            // A key with two warnings of one kind (two candidates not estimable) counts once.
            bool seen = false;
            // Looks back over the same key's earlier warnings: for kinds A, B, A the third finds
            // the first and is skipped, so A and B each gain one key.
            for (size_t j = 0; j < i; ++j)
                seen = seen || (warnings[j].non_finite == kind.first &&
                                static_cast<int>(warnings[j].kind) == kind.second);
            if (seen)
                continue;
            // The lookup creates a zero tally at a kind's first key, so a kind that never occurs
            // gets no line.
            warning_summary::tally& t = summary.kinds[kind];
            ++t.keys;
            if (t.first.size() < first_keys_shown)
                t.first.push_back(key);
        }
    }

    std::string summary_lines(const warning_summary& summary)
    {
        std::string out;
        for (const auto& entry : summary.kinds)
        {
            const warning_summary::tally& t = entry.second;
            std::string keys;
            for (size_t i = 0; i < t.first.size(); ++i)
                keys += (i ? ", " : "") + quoted(t.first[i]);
            // The count goes on after the names stop: 3 keys list all three names, while 5 keys
            // list three after the word "first".
            const bool all_shown = t.keys <= static_cast<int64_t>(t.first.size());
            out += "armafit: warning: " + std::to_string(t.keys) + (t.keys == 1 ? " key: " : " keys: ") +
                   what(entry.first.first, static_cast<analysis::warning_kind>(entry.first.second)) +
                   " (" + (all_shown ? "" : "first ") + keys + ")\n";
        }
        return out;
    }

    std::string joined_texts(const std::vector<key_warning>& warnings)
    {
        std::string out;
        for (size_t i = 0; i < warnings.size(); ++i)
            out += (i ? "; " : "") + warnings[i].text;
        return out;
    }
}
