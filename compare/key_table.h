// A table from keys to entry numbers, for pairing a million paths in linear time: open
// addressing over one array, each slot the key's hash beside the entry, so that a probe compares
// keys only when their hashes agree.
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

#include "compare/seeded_hash.h"

struct KeyTable {
  std::vector<std::uint64_t> slots;  // hash in the high half, entry + 1 in the low half; 0 is empty
};

inline void reserve_keys(KeyTable& table, std::size_t count) { table.slots.assign(std::bit_ceil(count * 2 + 2), 0); }

inline std::uint32_t key_hash(std::string_view key) { return static_cast<std::uint32_t>(seeded_hash(key) >> 32); }

// The slot that holds key, or the empty slot where it belongs; key_of gives an entry's key.
template <typename KeyOf>
std::uint64_t& key_slot(KeyTable& table, std::string_view key, std::uint32_t hash, const KeyOf& key_of) {
  const std::size_t mask = table.slots.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    std::uint64_t& slot = table.slots[at];
    if (slot == 0) return slot;
    if (static_cast<std::uint32_t>(slot >> 32) == hash && key_of(static_cast<std::uint32_t>(slot) - 1) == key)
      return slot;
  }
}

inline std::uint64_t slot_value(std::uint32_t hash, std::uint32_t entry) {
  return std::uint64_t{hash} << 32 | (std::uint64_t{entry} + 1);
}
inline std::uint32_t slot_entry(std::uint64_t slot) { return static_cast<std::uint32_t>(slot) - 1; }
