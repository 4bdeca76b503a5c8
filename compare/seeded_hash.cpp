/*
 * Draws a random key on the first call, keeps it for the life of the process, and mixes the input
 * into four words of state: eight bytes at a time, then the tail with the length, then finishing
 * rounds. Equal bytes are sure to hash alike only within one process, so a hash must not be saved
 * or compared across runs.
 */
#include "compare/seeded_hash.h"

#include <bit>
#include <chrono>
#include <cstring>
#include <random>

namespace {

struct SipKey {
  std::uint64_t k0 = 0, k1 = 0;
};

SipKey random_key() {
  SipKey key;
  try {
    std::random_device device;
    key.k0 = std::uint64_t{device()} << 32 | device();
    key.k1 = std::uint64_t{device()} << 32 | device();
  } catch (...) {
    // No source of randomness: the clock and where the stack lies still differ from run to run.
    int here = 0;
    key.k0 = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    key.k1 = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&here)) * 0x9E3779B97F4A7C15u;
  }
  return key;
}

const SipKey& sip_key() {
  // Drawn once, even if threads race to the first call; a key that changed would leave tables
  // unable to find their entries.
  static const SipKey key = random_key();
  return key;
}

struct SipState {
  std::uint64_t v0, v1, v2, v3;
};

void sip_round(SipState& s) {
  s.v0 += s.v1;
  s.v1 = std::rotl(s.v1, 13);
  s.v1 ^= s.v0;
  s.v0 = std::rotl(s.v0, 32);
  s.v2 += s.v3;
  s.v3 = std::rotl(s.v3, 16);
  s.v3 ^= s.v2;
  s.v0 += s.v3;
  s.v3 = std::rotl(s.v3, 21);
  s.v3 ^= s.v0;
  s.v2 += s.v1;
  s.v1 = std::rotl(s.v1, 17);
  s.v1 ^= s.v2;
  s.v2 = std::rotl(s.v2, 32);
}

}  // namespace

std::uint64_t seeded_hash(std::string_view bytes) {
  const SipKey& key = sip_key();
  SipState s{key.k0 ^ 0x736f6d6570736575u, key.k1 ^ 0x646f72616e646f6du, key.k0 ^ 0x6c7967656e657261u,
             key.k1 ^ 0x7465646279746573u};
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  for (; left >= 8; p += 8, left -= 8) {
    std::uint64_t m = 0;
    std::memcpy(&m, p, 8);
    s.v3 ^= m;
    sip_round(s);
    s.v0 ^= m;
  }
  std::uint64_t last = std::uint64_t{bytes.size()} << 56;
  // For 11 bytes the last 3 fill bits 0 to 23, below the length in the top byte.
  for (std::size_t i = 0; i < left; ++i) last |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  s.v3 ^= last;
  sip_round(s);
  s.v0 ^= last;
  s.v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) sip_round(s);
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}
