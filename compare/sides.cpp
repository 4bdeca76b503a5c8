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

SideHead sniff_side(std::FILE* stream, bool zip_named) {
  // The first bytes decide: a zip archive's signature, or the first line of an SFV file.
  // Taken up to the end of the first line that is not blank, so that a pipe whose writer is slow
  // is not waited on for more.
  SideHead head;
  bool text = false;
  int c = 0;
  while (head.bytes.size() < SNIFF && (c = std::getc(stream)) != EOF) {
    head.bytes.push_back(static_cast<char>(c));
    if (c == '\n' && text) break;
    text = text || (c != ' ' && c != '\t' && c != '\r' && c != '\n');
    if (looks_like_zip(head.bytes)) break;
  }
  if (std::ferror(stream)) head.failure = stream_failure();
  head.form = zip_named || looks_like_zip(head.bytes) ? SideForm::zip
              : looks_like_sfv(head.bytes)            ? SideForm::sfv
                                                      : SideForm::report;
  return head;
}

std::optional<ReadFailure> read_side_stream(std::FILE* stream, SideHead& head, Report& report, ReadHooks hooks) {
  if (head.failure) return head.failure;
  if (head.form == SideForm::report) {
    hooks.first = head.bytes;
    return read_report_stream(stream, report, hooks);
  }
  if (head.form == SideForm::zip) return read_zip_stream(stream, head.bytes, report);
  if (!read_rest(stream, head.bytes)) return stream_failure();
  return read_sfv_text(head.bytes, report);
}
