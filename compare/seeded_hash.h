// A hash for tables keyed by what a report says: SipHash-1-3 under a key drawn at random once per
// run, so that no report can be crafted whose keys all land on one slot.
#pragma once

#include <cstdint>
#include <string_view>

std::uint64_t seeded_hash(std::string_view bytes);

// For the standard containers.
struct SeededHash {
  std::size_t operator()(std::string_view bytes) const { return static_cast<std::size_t>(seeded_hash(bytes)); }
};
