#include "group_by_key.h"

namespace armafit
{
    size_t group_of(key_groups& groups, const std::string& key)
    {
        const auto found = groups.index.find(key);
        if (found != groups.index.end())
            return found->second;
        const size_t place = groups.series.size();
        groups.series.emplace_back();
        try
        {
            groups.series.back().key = key;
            groups.index.emplace(key, place);
        }
        catch (...)
        {
            // Every series stays findable by its key, even when memory runs out.
            groups.series.pop_back();
            throw;
        }
        return place;
    }
}
