/*
 * Finds or adds a key's series through an open-addressing table with linear probing. group_of
 * tries the place found last, then makes room if needed, hashes the key and probes for its slot; a
 * new key gets a series at the end and its slot filled. Slots hold no key bytes, so probe compares
 * keys in series, and grow rebuilds the slots from there.
 */
#include "group_by_key.h"

#include <stdexcept>

namespace armafit
{
    namespace
    {
        // FNV-1a over the bytes, then a 64-bit finaliser so that the low bits that pick a
        // slot depend on every byte.
        uint64_t key_hash(std::string_view key)
        {
            uint64_t h = 14695981039346656037ull;
            for (char ch : key)
                h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
            h ^= h >> 33;
            h *= 0xff51afd7ed558ccdull;
            h ^= h >> 33;
            h *= 0xc4ceb9fe1a85ec53ull;
            return h ^ (h >> 33);
        }

        uint64_t slot_of(uint64_t hash, size_t place)
        {
            // Hash 0xABCDEF0112345678 at place 0 gives 0xABCDEF0100000001; the added 1 keeps a
            // used slot from being 0.
            return (hash & 0xFFFFFFFF00000000ull) | static_cast<uint64_t>(place + 1);
        }

        // The slot for hash in slots: key's own, or the empty one where it goes.
        size_t probe(const key_groups& groups, const std::vector<uint64_t>& slots,
                     uint64_t hash, std::string_view key)
        {
            // The mask works because the size is a power of two, 64 doubled each time. The search
            // ends because group_of keeps at least half the slots empty.
            const size_t mask = slots.size() - 1;
            for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask)
            {
                const uint64_t s = slots[i];
                if (s == 0)
                    return i;
                if ((s >> 32) == (hash >> 32) && groups.series[(s & 0xFFFFFFFFu) - 1].key == key)
                    return i;
            }
        }

        // Twice the slots, at most half of them full.
        void grow(key_groups& groups)
        {
            std::vector<uint64_t> bigger(groups.slots.empty() ? 64 : 2 * groups.slots.size(), 0);
            for (size_t place = 0; place < groups.series.size(); ++place)
            {
                const uint64_t hash = key_hash(groups.series[place].key);
                bigger[probe(groups, bigger, hash, groups.series[place].key)] = slot_of(hash, place);
            }
            groups.slots.swap(bigger);
        }
    }

    size_t group_of(key_groups& groups, std::string_view key)
    {
        if (groups.last < groups.series.size() && groups.series[groups.last].key == key)
            return groups.last;
        // With 64 slots and 32 series, 2 * 33 = 66 exceeds 64 and the table doubles to 128.
        if (2 * (groups.series.size() + 1) > groups.slots.size())
        {
            if (groups.series.size() >= 0xFFFFFFFEu)
                throw std::length_error("more than 4294967294 keys");
            grow(groups);
        }
        const uint64_t hash = key_hash(key);
        const size_t i = probe(groups, groups.slots, hash, key);
        if (groups.slots[i] == 0)
        {
            keyed_series fresh;
            fresh.key.assign(key);
            // The series is added before its slot is filled: if this throws, the slot is still
            // empty and points at nothing.
            groups.series.push_back(std::move(fresh));
            groups.slots[i] = slot_of(hash, groups.series.size() - 1);
        }
        groups.last = (groups.slots[i] & 0xFFFFFFFFu) - 1;
        return groups.last;
    }
}
