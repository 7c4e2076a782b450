#include "key_table.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace armafit
{
    namespace
    {
        using shard = key_table::shard;

        const size_t record_head = 8; // the length and the place

        uint32_t read_u32(const char* p)
        {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }

        std::string_view record_key(const shard& s, uint64_t offset)
        {
            const char* p = s.bytes.data() + offset;
            return std::string_view(p + record_head, read_u32(p));
        }

        uint64_t slot_of(uint64_t hash, uint64_t offset)
        {
            return (hash & 0xFFFFFFFF00000000ull) | (offset + 1);
        }

        // The slot for hash in slots: key's own, or the empty one where it goes.
        using slot_array = std::vector<uint64_t, page_allocator<uint64_t>>;

        size_t probe(const shard& s, const slot_array& slots, uint64_t hash,
                     std::string_view key)
        {
            const size_t mask = slots.size() - 1;
            // The low bits chose the shard: the bits above them choose the slot.
            for (size_t i = static_cast<size_t>(hash >> key_table::shard_bits) & mask;;
                 i = (i + 1) & mask)
            {
                const uint64_t slot = slots[i];
                if (slot == 0)
                    return i;
                if ((slot >> 32) == (hash >> 32) && record_key(s, (slot & 0xFFFFFFFFu) - 1) == key)
                    return i;
            }
        }

        // Twice the slots, at most half of them full.
        void grow(shard& s)
        {
            slot_array bigger(s.slots.empty() ? 16 : 2 * s.slots.size(), 0);
            for (uint32_t offset : s.records)
            {
                const std::string_view key = record_key(s, offset);
                const uint64_t hash = key_hash(key);
                bigger[probe(s, bigger, hash, key)] = slot_of(hash, offset);
            }
            s.slots.swap(bigger);
        }

        // Adds key at the end of s's records.
        //   requires: room in s.records and a free slot
        uint64_t add_record(shard& s, std::string_view key)
        {
            if (s.bytes.size() + record_head + key.size() >= 0xFFFFFFFFull)
                throw std::length_error("more than 4 GiB of keys in one part of the key table");
            const uint64_t offset = s.bytes.size();
            const uint32_t head[2] = {static_cast<uint32_t>(key.size()),
                                      static_cast<uint32_t>(s.records.size())};
            s.bytes.append(reinterpret_cast<const char*>(head), record_head);
            s.bytes.append(key);
            s.records.push_back(static_cast<uint32_t>(offset));
            return offset;
        }

        struct held
        {
            std::atomic<bool>& busy;
            explicit held(std::atomic<bool>& b) : busy(b)
            {
                // A holder lets go within a few cache misses: spin a while before yielding.
                for (int spins = 0; busy.exchange(true, std::memory_order_acquire);)
                    while (busy.load(std::memory_order_relaxed))
                        if (++spins > 1000)
                            std::this_thread::yield();
            }
            ~held() { busy.store(false, std::memory_order_release); }
        };
    }

    uint64_t key_hash(std::string_view key)
    {
        // FNV-1a over the bytes, then a 64-bit finaliser so that the low bits, which pick
        // the shard and the slot, depend on every byte.
        uint64_t h = 14695981039346656037ull;
        for (char ch : key)
            h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ull;
        return h ^ (h >> 33);
    }

    key_id find_or_add(key_table& table, std::string_view key, uint64_t hash)
    {
        const size_t which = static_cast<size_t>(hash) & (key_table::shard_count - 1);
        shard& s = table.shards[which];
        const held lock(s.busy);
        if (2 * (s.records.size() + 1) > s.slots.size())
        {
            // Every key has a number below 2^32 in the table and among all keys.
            if (s.records.size() + 1 >= (size_t(1) << (32 - key_table::shard_bits)))
                throw std::length_error("more than 2^24 keys in one part of the key table");
            grow(s);
        }
        const size_t i = probe(s, s.slots, hash, key);
        if (s.slots[i] == 0)
        {
            // Room first, so that a failure below leaves s as it was.
            if (s.records.size() == s.records.capacity())
                s.records.reserve(2 * s.records.size() + 4);
            const size_t need = s.bytes.size() + record_head + key.size();
            if (need > s.bytes.capacity())
                s.bytes.reserve(std::max(need, 2 * s.bytes.capacity()));
            s.slots[i] = slot_of(hash, add_record(s, key));
        }
        const uint64_t place = read_u32(s.bytes.data() + (s.slots[i] & 0xFFFFFFFFu) - 1 + 4);
        return static_cast<key_id>((place << key_table::shard_bits) | which);
    }

    std::string_view key_bytes(const key_table& table, key_id id)
    {
        const shard& s = table.shards[id & (key_table::shard_count - 1)];
        return record_key(s, s.records[id >> key_table::shard_bits]);
    }

    key_numbering number_keys(const key_table& table)
    {
        key_numbering n;
        for (size_t i = 0; i < key_table::shard_count; ++i)
        {
            n.first[i] = static_cast<uint32_t>(n.count);
            n.count += table.shards[i].records.size();
        }
        return n;
    }
}
