/*
 * Converts names between the programs' UTF-8 and the UTF-16 of the Win32 services, and prepares
 * paths for those services. widen and narrow each work one code point at a time through decode and
 * encode; service_path builds on widen and asks full_path_name for an absolute path only when the
 * text is long.
 */
#include "host/win32/wide.h"

#include <windows.h>

#include <cstdint>

#include "text/utf8.h"

namespace host::win32 {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// The code point of the sequence at text[i], advancing i past it; a byte that begins no valid
// sequence (overlong, beyond U+10FFFF, cut short) is REPLACEMENT and advances i by one.
char32_t decode(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<std::uint8_t>(text[i]);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  char32_t code = 0;
  const std::size_t length = utf8_sequence(text, i, code);
  i += length != 0 ? length : 1;
  return length != 0 ? code : REPLACEMENT;
}

// Surrogates are not refused: they take the three-byte branch, so 0xD800 becomes ED A0 80, which
// is what lets a malformed name survive a round trip.
void encode(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool high_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool low_surrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::wstring widen(std::string_view text) {
  std::wstring out;
  // Enough for any input, since no sequence yields more UTF-16 units than it has bytes.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t code = decode(text, i);
    if (code < 0x10000) {
      out += static_cast<wchar_t>(code);
    } else {
      out += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string narrow(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t unit = static_cast<char16_t>(text[i]);
    if (high_surrogate(unit) && i + 1 < text.size() && low_surrogate(static_cast<char16_t>(text[i + 1]))) {
      const char32_t low = static_cast<char16_t>(text[++i]);
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is 0x1F600.
      encode(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
    } else {
      encode(unit, out);
    }
  }
  return out;
}

std::wstring full_path_name(const std::wstring& path) {
  // With no buffer the call returns the size needed, terminating null included; the second call
  // returns the length without it. A second result that is not smaller means the path no longer
  // fits, as when the current directory changed in between.
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return {};
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return {};
  full.resize(length);
  return full;
}

std::wstring service_path(std::string_view path) {
  // Room for the 8.3 name a service may append, as CreateDirectoryW's limit of MAX_PATH - 12 allows.
  constexpr std::size_t LIMIT = MAX_PATH - 12;
  std::wstring wide = widen(path);
  // The limit is 248 UTF-16 units, so 247 still pass unchanged. A path already in extended form
  // must not be prefixed twice.
  if (wide.size() < LIMIT || wide.starts_with(L"\\\\?\\")) return wide;
  const std::wstring full = full_path_name(wide);
  if (full.empty()) return wide;
  if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return full;
  // A share loses its two leading backslashes, because the UNC prefix ends with its own.
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace host::win32
