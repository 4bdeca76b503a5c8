// 256-bit carry-less multiplication (VPCLMULQDQ on YMM): four vectors of two lanes in flight, one
// fold modulo P48 for both CRCs.
#include "crc/arch/x86/fold_common.h"
#include "crc/arch/x86/fold_x86.h"

namespace {

// One turn of the main loop covers four vectors of 32 bytes, 128 bytes or 1024 bits, so each
// vector moves that far.
constexpr crc_fold::FoldPair K1024 = crc_fold::fold_pair(1024, crc_fold::P48);
constexpr crc_fold::FoldPair K256 = crc_fold::fold_pair(256, crc_fold::P48);
constexpr crc_fold::FoldPair K128 = crc_fold::fold_pair(128, crc_fold::P48);

inline __m256i broadcast(crc_fold::FoldPair k) { return _mm256_broadcastsi128_si256(fold_pair_128(k)); }

inline __m256i load_256(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// Both lanes move by the same distance, independently: low half times low constant, high half
// times high constant, then XOR with the next block.
inline __m256i fold_256(__m256i v, __m256i k, __m256i next) {
  return _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(v, k, 0x00), _mm256_clmulepi64_epi128(v, k, 0x11)),
                          next);
}

}  // namespace

CrcRegisters crc_fold_vpclmul_avx2(CrcRegisters registers, const std::uint8_t* data, std::size_t length) {
  if (length < SHORT_INPUT) return crc_update_slicing(registers, data, length);
  const __m128i k128 = fold_pair_128(K128);
  const __m128i inject = inject_p48(registers);
  __m128i x;
  if (length >= 32) {
    __m256i y;
    const __m256i k256 = broadcast(K256);
    // The upper lane must be zero: the registers belong to the first 16 bytes only.
    const __m256i first = _mm256_zextsi128_si256(inject);
    // For 200 bytes, 128 are loaded here and 72 remain: two 32-byte folds leave 8, which go to
    // finish_p48 as the tail.
    if (length >= 128) {
      __m256i a[4];
      for (int i = 0; i < 4; ++i) a[i] = load_256(data + 32 * i);
      a[0] = _mm256_xor_si256(a[0], first);
      data += 128;
      length -= 128;
      const __m256i k1024 = broadcast(K1024);
      for (; length >= 128; data += 128, length -= 128)
        for (int i = 0; i < 4; ++i) a[i] = fold_256(a[i], k1024, load_256(data + 32 * i));
      // Nested so that one constant serves all: a[0] is moved three times (768 bits), a[1] twice,
      // a[2] once, and a[3] stays in place.
      y = fold_256(fold_256(fold_256(a[0], k256, a[1]), k256, a[2]), k256, a[3]);
    } else {
      y = _mm256_xor_si256(load_256(data), first);
      data += 32;
      length -= 32;
    }
    for (; length >= 32; data += 32, length -= 32) y = fold_256(y, k256, load_256(data));
    // The low lane holds the earlier 16 bytes, so it is the one moved forward by 128 bits onto the
    // high lane.
    x = fold_128(_mm256_castsi256_si128(y), k128, _mm256_extracti128_si256(y, 1));
  } else {
    x = _mm_xor_si128(load_128(data), inject);
    data += 16;
    length -= 16;
  }
  // Fewer than 32 bytes are left after the 256-bit loop, so at most one block is folded here.
  for (; length >= 16; data += 16, length -= 16) x = fold_128(x, k128, load_128(data));
  return finish_p48(x, k128, data, length);
}
