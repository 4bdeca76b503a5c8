// 512-bit carry-less multiplication (VPCLMULQDQ on ZMM): four vectors of four lanes in flight.
// The kernel folds once modulo P48 = P16*P32 for both CRCs; the dual variant runs two interleaved
// folds, modulo P32 and modulo P16, over the same loads, and is kept to compare the two methods.
#include "crc/arch/x86/fold_common.h"
#include "crc/arch/x86/fold_x86.h"

namespace {

using crc_fold::fold_pair;

struct FoldConstants {
  crc_fold::FoldPair k2048, k512, k384, k256, k128;
};

consteval FoldConstants fold_constants(std::uint64_t p) {
  return {fold_pair(2048, p), fold_pair(512, p), fold_pair(384, p), fold_pair(256, p), fold_pair(128, p)};
}

constexpr FoldConstants FOLD_P48[1] = {fold_constants(crc_fold::P48)};
constexpr FoldConstants FOLD_P32_P16[2] = {fold_constants(crc_fold::P32), fold_constants(crc_fold::P16)};

// Spelled out element by element: GCC 12 warns about the undefined operand inside the broadcast and
// extract intrinsics.
inline __m512i broadcast(crc_fold::FoldPair k) {
  const auto lo = static_cast<long long>(k.lo);
  const auto hi = static_cast<long long>(k.hi);
  return _mm512_set_epi64(hi, lo, hi, lo, hi, lo, hi, lo);
}

template <int LANE>
inline __m128i lane_of(__m512i z) {
  return _mm512_maskz_extracti32x4_epi32(0xF, z, LANE);
}

inline __m512i load_512(const std::uint8_t* p) { return _mm512_loadu_si512(p); }

inline __m512i fold_512(__m512i v, __m512i k, __m512i next) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(v, k, 0x00), _mm512_clmulepi64_epi128(v, k, 0x11),
                                   next, 0x96);
}

// Folds all whole 16-byte blocks of the data, advancing data and length to the tail (under 16 bytes).
// lane[f] holds the value to XOR into the first block of fold f on entry and the folded lane on return.
template <int FOLDS>
void fold_blocks(const FoldConstants (&c)[FOLDS], __m128i (&lane)[FOLDS], const std::uint8_t*& data,
                 std::size_t& length) {
  if (length >= 64) {
    __m512i z[FOLDS];
    if (length >= 256) {
      __m512i a[FOLDS][4];
      const __m512i d[4] = {load_512(data), load_512(data + 64), load_512(data + 128), load_512(data + 192)};
      for (int f = 0; f < FOLDS; ++f) {
        a[f][0] = _mm512_xor_si512(d[0], _mm512_zextsi128_si512(lane[f]));
        for (int i = 1; i < 4; ++i) a[f][i] = d[i];
      }
      data += 256;
      length -= 256;
      __m512i k2048[FOLDS];
      for (int f = 0; f < FOLDS; ++f) k2048[f] = broadcast(c[f].k2048);
      for (; length >= 256; data += 256, length -= 256) {
        const __m512i e[4] = {load_512(data), load_512(data + 64), load_512(data + 128), load_512(data + 192)};
        for (int f = 0; f < FOLDS; ++f)
          for (int i = 0; i < 4; ++i) a[f][i] = fold_512(a[f][i], k2048[f], e[i]);
      }
      for (int f = 0; f < FOLDS; ++f) {
        const __m512i k512 = broadcast(c[f].k512);
        z[f] = fold_512(fold_512(fold_512(a[f][0], k512, a[f][1]), k512, a[f][2]), k512, a[f][3]);
      }
    } else {
      const __m512i d = load_512(data);
      for (int f = 0; f < FOLDS; ++f) z[f] = _mm512_xor_si512(d, _mm512_zextsi128_si512(lane[f]));
      data += 64;
      length -= 64;
    }
    for (; length >= 64; data += 64, length -= 64) {
      const __m512i d = load_512(data);
      for (int f = 0; f < FOLDS; ++f) z[f] = fold_512(z[f], broadcast(c[f].k512), d);
    }
    for (int f = 0; f < FOLDS; ++f) {
      const __m128i l0 = lane_of<0>(z[f]);
      const __m128i l1 = lane_of<1>(z[f]);
      const __m128i l2 = lane_of<2>(z[f]);
      const __m128i l3 = lane_of<3>(z[f]);
      lane[f] = fold_128(l0, fold_pair_128(c[f].k384),
                         fold_128(l1, fold_pair_128(c[f].k256), fold_128(l2, fold_pair_128(c[f].k128), l3)));
    }
  } else {
    const __m128i d = load_128(data);
    for (int f = 0; f < FOLDS; ++f) lane[f] = _mm_xor_si128(d, lane[f]);
    data += 16;
    length -= 16;
  }
  for (; length >= 16; data += 16, length -= 16) {
    const __m128i d = load_128(data);
    for (int f = 0; f < FOLDS; ++f) lane[f] = fold_128(lane[f], fold_pair_128(c[f].k128), d);
  }
}

}  // namespace

CrcRegisters crc_fold_vpclmul_avx512(CrcRegisters registers, const std::uint8_t* data, std::size_t length) {
  if (length < 16) return crc_update_slicing(registers, data, length);
  __m128i lane[1] = {inject_p48(registers)};
  fold_blocks(FOLD_P48, lane, data, length);
  return finish_p48(lane[0], data, length);
}

CrcRegisters crc_fold_vpclmul_avx512_dual(CrcRegisters registers, const std::uint8_t* data, std::size_t length) {
  if (length < 16) return crc_update_slicing(registers, data, length);
  // A plain CRC fold takes its register XORed into the first bytes.
  __m128i lane[2] = {_mm_cvtsi32_si128(static_cast<int>(registers.crc32)), _mm_cvtsi32_si128(registers.crc16)};
  fold_blocks(FOLD_P32_P16, lane, data, length);
  std::uint8_t bytes[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), lane[0]);
  const std::uint32_t crc32 = crc_update_slicing({0, 0}, bytes, 16).crc32;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), lane[1]);
  const std::uint16_t crc16 = crc_update_slicing({0, 0}, bytes, 16).crc16;
  return crc_update_slicing({crc16, crc32}, data, length);
}
