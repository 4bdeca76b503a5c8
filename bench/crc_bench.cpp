// Throughput of every CRC kernel the processor supports, both CRCs per byte, beside zlib's (and
// ISA-L's) CRC-32 alone as reference points.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#if defined(FENSUM_BENCH_ISAL)
#include <isa-l/crc.h>

// ISA-L's dispatcher picks one of these; they are exported, so each tier has a reference point.
extern "C" std::uint32_t crc32_gzip_refl_by8(std::uint32_t, const unsigned char*, std::uint64_t);      // PCLMULQDQ
extern "C" std::uint32_t crc32_gzip_refl_by16_10(std::uint32_t, const unsigned char*, std::uint64_t);  // VPCLMULQDQ
#endif

#include "crc/crc_engine.h"
#include "crc/crc_kernels.h"
#include "crc/crc_portable.h"

#if defined(FENSUM_BENCH_DUAL)
#include "bench/fold_vpclmul_avx512_dual.h"
#endif

namespace {

// Each size must stay within the 1 << 20 bytes that data() builds, since run() hands out the
// pointer and the size without a check.
constexpr std::size_t SIZES[] = {16, 256, 4096, 32767, std::size_t{1} << 20};

// The buffer is built on the first call and shared by every later one. The fixed seed gives the
// same bytes on each run, so figures from separate runs measure the same input.
const std::vector<std::uint8_t>& data() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> v(std::size_t{1} << 20);
    std::mt19937_64 rng(1);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
  }();
  return bytes;
}

template <typename Update>
void run(benchmark::State& state, std::size_t size, Update update) {
  // Fetched ahead of the loop, so that building the buffer can never fall inside the timed part.
  const std::uint8_t* p = data().data();
  for (auto _ : state) update(p, size);
  // Read after the loop, when the iteration count is final: 1,000 iterations of 4,096 bytes report
  // 4,096,000 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

// Appends rather than concatenates: GCC 12 raises a false -Wrestrict on operator+ here.
std::string name(std::string_view group, std::string_view what, std::size_t size) {
  std::string s(group);
  s.append("/").append(what).append("/").append(std::to_string(size));
  return s;
}

#if defined(FENSUM_BENCH_ISAL)
// A name that is absent from the kernel table counts as unsupported, so the matching ISA-L row is
// left out rather than run.
bool supported(std::string_view kernel) {
  const CrcKernel* k = find_crc_kernel(kernel);
  return k != nullptr && crc_kernel_supported(*k);
}
#endif

// The engine's kernels and the variants kept for comparison, each checked against the reference
// on the benchmark's data before it is timed.
std::vector<CrcKernel> kernels_to_time() {
  // A copy, so that adding and erasing entries leaves the engine's own table alone.
  std::vector<CrcKernel> kernels(crc_kernels().begin(), crc_kernels().end());
#if defined(FENSUM_BENCH_DUAL)
  kernels.push_back(VPCLMUL_AVX512_DUAL);
#endif
  // Has to come before the check below, which runs every kernel left in the list and would
  // otherwise execute instructions the processor lacks.
  std::erase_if(kernels, [](const CrcKernel& k) { return !crc_kernel_supported(k); });
  const CrcRegisters want = crc_update_bytewise({0, 0xFFFFFFFF}, data().data(), data().size());
  for (const CrcKernel& k : kernels) {
    const CrcRegisters got = run_crc_kernel(k, {0, 0xFFFFFFFF}, data());
    if (got.crc16 != want.crc16 || got.crc32 != want.crc32) {
      std::fprintf(stderr, "kernel %.*s disagrees with the reference\n", static_cast<int>(k.name.size()),
                   k.name.data());
      std::exit(1);
    }
  }
  return kernels;
}

void register_all() {
  const std::vector<CrcKernel> kernels = kernels_to_time();
  for (std::size_t size : SIZES) {
    for (const CrcKernel& kernel : kernels) {
      // The lambda holds copies of kernel and size because it runs from RunSpecifiedBenchmarks,
      // after register_all has returned and its vector is gone.
      benchmark::RegisterBenchmark(name("both_crcs", kernel.name, size).c_str(),
                                   [kernel, size](benchmark::State& state) {
                                     // The registers carry over from one iteration to the next, so
                                     // each call depends on the result before it; DoNotOptimize
                                     // keeps that result from being discarded.
                                     CrcRegisters r{0, 0xFFFFFFFF};
                                     run(state, size, [&](const std::uint8_t* p, std::size_t n) {
                                       r = run_crc_kernel(kernel, r, {p, n});
                                       benchmark::DoNotOptimize(r);
                                     });
                                   });
    }
    benchmark::RegisterBenchmark(name("crc32_only", "zlib", size).c_str(), [size](benchmark::State& state) {
      // zlib takes and returns the finished CRC and does the inversions itself, hence a start of 0
      // where the kernels' raw register starts at 0xFFFFFFFF.
      uLong c = 0;
      run(state, size, [&](const std::uint8_t* p, std::size_t n) {
        c = crc32(c, p, static_cast<uInt>(n));
        benchmark::DoNotOptimize(c);
      });
    });
#if defined(FENSUM_BENCH_ISAL)
    using IsalCrc = std::uint32_t (*)(std::uint32_t, const unsigned char*, std::uint64_t);
    const std::pair<const char*, IsalCrc> isal[] = {
        {"isal_gzip_refl", crc32_gzip_refl},
        {"isal_gzip_refl_by8_pclmul", crc32_gzip_refl_by8},
        {"isal_gzip_refl_by16_vpclmul", crc32_gzip_refl_by16_10},
    };
    for (const auto& [what, fn] : isal) {
      // The tiers called directly bypass ISA-L's dispatcher, so support is inferred from the
      // engine's kernel of the same instruction family. The dispatched entry needs no such test.
      if (fn == crc32_gzip_refl_by16_10 && !supported("vpclmul_avx512")) continue;
      if (fn == crc32_gzip_refl_by8 && !supported("pclmul")) continue;
      benchmark::RegisterBenchmark(name("crc32_only", what, size).c_str(), [size, fn = fn](benchmark::State& state) {
        std::uint32_t c = 0;
        run(state, size, [&](const std::uint8_t* p, std::size_t n) {
          c = fn(c, p, n);
          benchmark::DoNotOptimize(c);
        });
      });
    }
#endif
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before register_all, which already computes CRCs while it checks the kernels, well
  // before any benchmark runs.
  build_crc_tables();
  benchmark::AddCustomContext("selected_kernel", std::string(selected_crc_kernel().name));
  register_all();
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows from argv; anything left over ends the run with
  // status 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
