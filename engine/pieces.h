// A large file on every worker: read as pieces at their offsets by all of them at once while the
// pieces are in the host's cache, and from the first that is not, front to back by a few threads
// whose reads wait, each on the next piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "engine/pass.h"
#include "host/file.h"

// The bytes of a piece: a multiple of READ_CHUNK, so that pieces end where reads of READ_CHUNK do.
inline constexpr std::size_t PIECE = 32 * READ_CHUNK;
// Most threads that read one file at once, the calling one among them: past this the copy out of
// the cache gains nothing, and each takes a buffer of 256 KiB.
inline constexpr std::size_t MOST_PIECE_READERS = 16;
// Pieces read and not yet joined: what the results of pieces take stays bounded however far a
// thread runs ahead of one that is slow.
inline constexpr std::size_t PIECE_WINDOW = 64;

// The threads that read a file's pieces: the calling one, and up to helpers more. share(task, most)
// runs task on the calling thread and at once on up to most of the others, and returns once each
// has left it.
struct PieceReaders {
  std::size_t helpers = 0;
  std::function<void(const std::function<void()>& task, std::size_t most)> share;
};

// Reads file, whose search found size bytes (0: not known), as read_pass does, on readers: the
// byte count and CRCs are those of the bytes up to the first read that falls short, as reading
// READ_CHUNK at a time front to back gives them, and a read that fails before that fails the
// whole. own_buffer is read with, front to back, where no buffer of the pieces can be had.
ReadResult read_pieces(const PieceReaders& readers, const host::File& file, std::uint64_t size,
                       std::span<std::uint8_t, READ_CHUNK> own_buffer);
