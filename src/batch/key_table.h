#ifndef ARMAFIT_BATCH_KEY_TABLE_H
#define ARMAFIT_BATCH_KEY_TABLE_H

#include "page_allocator.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace armafit
{
    // The keys of long-format rows, each held once as its bytes, which many threads may look
    // up and add to at once. The table is cut into shards by the key's hash, each behind a
    // lock of its own, so that threads reading parts of a file seldom wait for each other.
    struct key_table
    {
        static constexpr unsigned shard_bits = 8;
        static constexpr size_t shard_count = size_t(1) << shard_bits;

        // The rest is find_or_add's own. A key is a record in its shard's bytes: its length
        // and its place (4 bytes each), then its bytes, so that one cache line most often
        // holds all a probe compares. A slot holds a record's offset plus 1 (0: empty)
        // beside 32 bits of the key's hash, so that a probe seldom compares a key.
        // A line of cache each at least, so that threads on two shards never share one.
        struct alignas(64) shard
        {
            std::atomic<bool> busy{false}; // a spin lock: a lookup holds it for a moment
            std::vector<uint64_t, page_allocator<uint64_t>> slots;
            std::basic_string<char, std::char_traits<char>, page_allocator<char>> bytes;
            std::vector<uint32_t, page_allocator<uint32_t>> records; // each place's record's offset
        };
        std::array<shard, shard_count> shards;
    };

    // A key's number in a key_table: its place in its shard, then the shard's bits.
    using key_id = uint32_t;

    // The hash that find_or_add files key under: every byte counts.
    uint64_t key_hash(std::string_view key);

    // The number of key in table, added when new; hash must be key_hash(key). Safe to call
    // from many threads at once.
    //   ensures: key_bytes(table, result) == key; the same number for the same bytes
    //   throws:  std::length_error beyond 2^24 keys or 4 GiB of them in one shard (about
    //            4 * 10^9 keys in all), std::bad_alloc; table is then as it was
    key_id find_or_add(key_table& table, std::string_view key, uint64_t hash);

    // The bytes of the key numbered id; valid until the next find_or_add.
    //   requires: id from find_or_add on table, no find_or_add running
    std::string_view key_bytes(const key_table& table, key_id id);

    // The keys of a table numbered 0, 1, ... shard after shard, for arrays of one entry
    // per key.
    struct key_numbering
    {
        std::array<uint32_t, key_table::shard_count> first{}; // each shard's first number
        size_t count = 0;
    };

    //   requires: no find_or_add running
    key_numbering number_keys(const key_table& table);

    // The number in [0, numbering.count) of the key numbered id.
    inline uint32_t dense_id(const key_numbering& numbering, key_id id)
    {
        return numbering.first[id & (key_table::shard_count - 1)] + (id >> key_table::shard_bits);
    }
}

#endif
