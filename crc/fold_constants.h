// Constants of the carry-less-multiply kernels, computed by the compiler from the two polynomials.
//
// Polynomials over GF(2) live in std::uint64_t, bit i = coefficient of x^i ("normal" form, top bit
// included). Both CRCs are reflected, so a 128-bit vector lane holds 16 message bytes with bit m
// standing for x^(127-m); a 64-bit multiplier constant is kept the same way (bit 63-i = x^i).
//
// Every function is consteval: nothing here turns into code, so the header is safe to include in
// translation units compiled for a particular instruction set.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace crc_fold {

// Normal forms with the top bit: CRC-16/ARC and CRC-32/ISO-HDLC.
inline constexpr std::uint64_t P16 = 0x18005;
inline constexpr std::uint64_t P32 = 0x104C11DB7;

consteval int degree(std::uint64_t a) { return 63 - std::countl_zero(a); }

consteval std::uint64_t poly_mod(std::uint64_t a, std::uint64_t m) {
  while (a != 0 && degree(a) >= degree(m)) a ^= m << (degree(a) - degree(m));
  return a;
}

// Product without reduction; the caller keeps the degrees below 64.
consteval std::uint64_t poly_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r = 0;
  for (int i = 0; i < 64; ++i)
    if ((b >> i) & 1) r ^= a << i;
  return r;
}

consteval std::uint64_t poly_mul_mod(std::uint64_t a, std::uint64_t b, std::uint64_t m) {
  a = poly_mod(a, m);
  std::uint64_t r = 0;
  for (int i = 63; i >= 0; --i) {
    r = poly_mod(r << 1, m);
    if ((b >> i) & 1) r ^= a;
  }
  return r;
}

// x^k mod m.
consteval std::uint64_t x_pow_mod(std::uint64_t k, std::uint64_t m) {
  std::uint64_t r = 1;
  for (std::uint64_t i = 0; i < k; ++i) r = poly_mod(r << 1, m);
  return r;
}

// a^-1 mod m by the extended Euclidean algorithm; a and m must be coprime.
consteval std::uint64_t poly_inverse(std::uint64_t a, std::uint64_t m) {
  std::uint64_t r0 = m, r1 = poly_mod(a, m);
  std::uint64_t s0 = 0, s1 = 1;
  while (r1 != 1) {
    std::uint64_t q = 0, r = r0;
    while (r != 0 && degree(r) >= degree(r1)) {
      const int shift = degree(r) - degree(r1);
      q ^= std::uint64_t{1} << shift;
      r ^= r1 << shift;
    }
    r0 = r1;
    r1 = r;
    const std::uint64_t s = s0 ^ poly_mul_mod(q, s1, m);
    s0 = s1;
    s1 = s;
  }
  return poly_mod(s1, m);
}

consteval std::uint64_t reflect64(std::uint64_t a) {
  std::uint64_t r = 0;
  for (int i = 0; i < 64; ++i)
    if ((a >> i) & 1) r |= std::uint64_t{1} << (63 - i);
  return r;
}

// The degree-48 product: one fold modulo P48 keeps both residues.
inline constexpr std::uint64_t P48 = poly_mul(P16, P32);

// The pair of multipliers that moves a 128-bit lane `bits` positions further along the message:
// (lo, hi) with lo * x^(bits+64) and hi * x^bits folded modulo p. A reflected carry-less product
// comes out one position short (x^1), hence the exponents less one.
struct FoldPair {
  std::uint64_t lo;
  std::uint64_t hi;
};

consteval FoldPair fold_pair(std::uint64_t bits, std::uint64_t p) {
  return {reflect64(x_pow_mod(bits + 63, p)), reflect64(x_pow_mod(bits - 1, p))};
}

// Byte shuffles for a tail of 1 to 15 bytes: 16 x 0x80, 0 to 15, 16 x 0x80. The index 0x80 gives a
// zero byte in both x86's PSHUFB and ARM's TBL. Sixteen bytes read from offset 16 - s shift a lane up
// by s bytes; from 16 + s, down by s bytes.
struct ShiftTable {
  std::uint8_t bytes[48];
};

consteval ShiftTable shift_table() {
  ShiftTable t{};
  for (std::size_t i = 0; i < 48; ++i) t.bytes[i] = (i >= 16 && i < 32) ? static_cast<std::uint8_t>(i - 16) : 0x80;
  return t;
}

inline constexpr ShiftTable SHIFT_TABLE = shift_table();

// Eight 128-bit accumulators over consecutive lanes: the pairs that move accumulator i forward to
// the last one, 128 * (7 - i) bits.
struct MergeConstants {
  FoldPair k[7];
};

consteval MergeConstants merge_constants(std::uint64_t p) {
  MergeConstants m{};
  for (std::uint64_t i = 0; i < 7; ++i) m.k[i] = fold_pair(128 * (7 - i), p);
  return m;
}

// Injecting the running registers into the first lane of a P48 fold. The registers stand for
// the polynomials J16 and J32 at the top of that lane (the same place a plain CRC-16 or CRC-32 fold
// would XOR them in). The lane needs a value I with I = J16 mod P16 and I = J32 mod P32; with
// e16 = 1 mod P16, 0 mod P32 and e32 the other way round, I = J16*e16 + J32*e32 (Chinese remainder
// theorem). Each register times its multiplier below, as a reflected carry-less product, is that term.
inline constexpr std::uint64_t E16 = poly_mul_mod(P32, poly_inverse(P32, P16), P48);
inline constexpr std::uint64_t E32 = poly_mul_mod(P16, poly_inverse(P16, P32), P48);
inline constexpr std::uint64_t INJECT16 = reflect64(poly_mul_mod(x_pow_mod(63, P48), E16, P48));
inline constexpr std::uint64_t INJECT32 = reflect64(poly_mul_mod(x_pow_mod(63, P48), E32, P48));

static_assert(degree(P48) == 48);
static_assert(poly_mod(E16, P16) == 1 && poly_mod(E16, P32) == 0);
static_assert(poly_mod(E32, P32) == 1 && poly_mod(E32, P16) == 0);

}  // namespace crc_fold
