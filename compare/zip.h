// A zip archive as a report: its central directory (zip64 included), read without decompressing
// anything. Each member gives its name (CP437 unless the archive marks it UTF-8 or gives a UTF-8
// name in an extra field), uncompressed size, CRC-32 and stamp: the extended-time field's where
// present, else its DOS local time, kept to 2 seconds. Directories and empty names are left out;
// a member whose path would leave its root (a "..", an absolute path, a drive) is kept as outside.
// Every member pairs below the archive's own root.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "compare/reader.h"
#include "compare/report.h"

// The archive's bytes: size of them, and read(offset, out) filling out from offset, false when
// they cannot be read.
struct ZipSource {
  std::uint64_t size = 0;
  std::function<bool(std::uint64_t offset, std::span<std::uint8_t> out)> read;
};

// Whether the first bytes of a file are those of a zip archive: a local header, or the end record
// of an empty archive.
bool looks_like_zip(std::string_view first_bytes);

// The members, or a failure whose message says where the archive is damaged (line 0).
std::optional<ReadFailure> read_zip(const ZipSource& source, Report& report);
