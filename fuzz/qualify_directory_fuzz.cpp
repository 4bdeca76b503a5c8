// The directory prefix of both programs for any pattern and current drive and directory:
// fensum's qualify_directory_with and fensumd's qualify_directory_from, in either path syntax,
// give the directory part behind the qualification each rule names, and ask the host only when
// the directory part needs it. insert_text is checked on its own as well.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <string>

#include "driver/directory_prefix.h"
#include "driver/dos_paths.h"
#include "fuzz/check.h"

namespace {

template <PathSyntax S>
bool ends_directory_part(char c) {
  return is_separator(S, c) || (S.drives && c == ':');
}

// The directory part as its definition gives it: the longest prefix that ends in a separator (or,
// with drives, a colon).
template <PathSyntax S>
std::string directory_part(const std::string& spec) {
  for (std::size_t n = spec.size(); n > 0; --n)
    if (ends_directory_part<S>(spec[n - 1])) return spec.substr(0, n);
  return "";
}

template <PathSyntax S>
void check_fensum_rule(const std::string& spec, int disk, const std::optional<std::string>& dir) {
  int disk_asked = 0, dir_asked = 0;
  std::string text = spec;
  qualify_directory_with<S>(
      text, [&] { return ++disk_asked, disk; }, [&] { return ++dir_asked, dir; });

  const std::string part = directory_part<S>(spec);
  const bool drive_named = S.drives && part.find(':') != std::string::npos;
  const bool rooted = !part.empty() && is_separator(S, part[0]);
  const std::string drive = S.drives ? std::string{static_cast<char>(0x40 + disk), ':'} : "";
  const std::string sep(1, S.separator);

  std::string want;
  if (drive_named)
    want = part;
  else if (rooted)
    want = drive + part;
  else if (!dir)
    want = part;
  else
    want = drive + sep + *dir + (dir->empty() ? "" : sep) + part;
  FUZZ_CHECK(text == want);
  FUZZ_CHECK(disk_asked == (S.drives && !drive_named ? 1 : 0));
  FUZZ_CHECK(dir_asked == (!drive_named && !rooted ? 1 : 0));
}

template <PathSyntax S>
void check_fensumd_rule(const std::string& spec, const std::optional<std::string>& current) {
  std::string text = spec;
  qualify_directory_from<S>(text, [&] { return current; });

  const std::string part = directory_part<S>(spec);
  std::string want;
  if ((S.drives && part.find(':') != std::string::npos) || !current) {
    want = part;
  } else if (!part.empty() && is_separator(S, part[0])) {
    want = (S.drives ? current->substr(0, 2) : "") + part;
  } else {
    const bool ends_in_separator = !current->empty() && is_separator(S, current->back());
    want = *current + (ends_in_separator ? "" : std::string(1, S.separator)) + part;
  }
  FUZZ_CHECK(text == want);
}

void check_insert_text(const std::string& destination, const std::string& source, std::size_t position) {
  position %= destination.size() + 1;
  std::string text = destination;
  insert_text(text, source, position);
  FUZZ_CHECK(text == destination.substr(0, position) + source + destination.substr(position));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const int disk = input.ConsumeIntegralInRange<int>(1, 26);
  const bool dir_known = input.ConsumeBool();
  const std::string dir_text = input.ConsumeRandomLengthString(256);
  const std::optional<std::string> dir = dir_known ? std::optional(dir_text) : std::nullopt;
  const auto position = input.ConsumeIntegral<std::uint16_t>();
  const std::string spec = input.ConsumeRemainingBytesAsString();

  check_fensum_rule<DRIVE_SYNTAX>(spec, disk, dir);
  check_fensum_rule<POSIX_SYNTAX>(spec, disk, dir);
  check_fensumd_rule<DRIVE_SYNTAX>(spec, dir);
  check_fensumd_rule<POSIX_SYNTAX>(spec, dir);
  check_insert_text(spec, dir_text, position);
  return 0;
}
