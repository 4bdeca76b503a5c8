#include "compare/sides.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "compare/sfv.h"
#include "compare/zip.h"

namespace {

constexpr std::size_t SNIFF = 4096;
constexpr std::size_t CHUNK = 1 << 16;

bool seek(std::FILE* stream, std::uint64_t offset, int whence) {
#ifdef _WIN32
  return _fseeki64(stream, static_cast<long long>(offset), whence) == 0;
#else
  return fseeko(stream, static_cast<off_t>(offset), whence) == 0;
#endif
}

std::optional<std::uint64_t> position(std::FILE* stream) {
#ifdef _WIN32
  const long long at = _ftelli64(stream);
#else
  const off_t at = ftello(stream);
#endif
  if (at < 0) return std::nullopt;
  return static_cast<std::uint64_t>(at);
}

ReadFailure stream_failure() { return ReadFailure{0, std::strerror(errno)}; }

// The rest of the stream after the bytes already taken.
bool read_rest(std::FILE* stream, std::string& text) {
  char buffer[CHUNK];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, count);
  return !std::ferror(stream);
}

std::optional<ReadFailure> read_zip_stream(std::FILE* stream, std::string& head, Report& report) {
  // An archive on disk is read where its directory lies; from a pipe, whole.
  std::optional<std::uint64_t> size;
  if (seek(stream, 0, SEEK_END)) size = position(stream);
  if (size) {
    const ZipSource source{*size, [stream](std::uint64_t offset, std::span<std::uint8_t> out) {
                             return seek(stream, offset, SEEK_SET) &&
                                    std::fread(out.data(), 1, out.size(), stream) == out.size();
                           }};
    return read_zip(source, report);
  }
  std::clearerr(stream);
  if (!read_rest(stream, head)) return stream_failure();
  const ZipSource source{head.size(), [&head](std::uint64_t offset, std::span<std::uint8_t> out) {
                           if (offset > head.size() || head.size() - offset < out.size()) return false;
                           std::memcpy(out.data(), head.data() + offset, out.size());
                           return true;
                         }};
  return read_zip(source, report);
}

}  // namespace

std::optional<ReadFailure> read_side_stream(std::FILE* stream, Report& report, bool zip_named) {
  // The first bytes decide: a zip archive's signature, or the first line of an SFV file.
  char first[SNIFF];
  const std::string_view head(first, std::fread(first, 1, sizeof first, stream));
  if (std::ferror(stream)) return stream_failure();
  if (!zip_named && !looks_like_zip(head) && !looks_like_sfv(head)) return read_report_stream(stream, report, head);
  std::string text(head);
  if (zip_named || looks_like_zip(head)) return read_zip_stream(stream, text, report);
  if (!read_rest(stream, text)) return stream_failure();
  return read_sfv_text(text, report);
}
