// The few pieces of a C library that the shared sources and the C++ library's headers call, and no
// more: memory and string functions, formatted output to the two standard streams and into strings,
// the heap, errno and exit, over what the system supplies (system.h). Standard output is buffered
// and written with CR LF line ends.
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/freestanding/system.h"

namespace {

// A standard stream: a DOS handle and a buffer written out when full; standard error has none.
struct Stream {
  std::uint32_t handle;
  bool failed;
  std::uint32_t used, capacity;
  char* buffer;
};
char out_buffer[512];
Stream out_stream{1, false, 0, sizeof out_buffer, out_buffer};
Stream err_stream{2, false, 0, 0, nullptr};
int error_number = 0;

Stream& stream_of(FILE* file) { return *reinterpret_cast<Stream*>(file); }

void write_out(Stream& s, const char* bytes, std::uint32_t count) {
  if (count == 0 || s.failed) return;
  if (!freestanding::write_handle(s.handle, bytes, count, error_number)) s.failed = true;
}

void flush(Stream& s) {
  write_out(s, s.buffer, s.used);
  s.used = 0;
}

void put_byte(Stream& s, char c) {
  if (s.capacity == 0) {
    write_out(s, &c, 1);
    return;
  }
  if (s.used == s.capacity) flush(s);
  s.buffer[s.used++] = c;
}

// Where formatted output goes: a stream (with CR before each LF) or a string of a given capacity.
struct Sink {
  Stream* stream;
  char* text;
  std::size_t capacity, length;
};

void emit(Sink& sink, char c) {
  if (sink.stream != nullptr) {
    if (c == '\n') put_byte(*sink.stream, '\r');
    put_byte(*sink.stream, c);
  } else if (sink.length + 1 < sink.capacity) {
    sink.text[sink.length] = c;
  }
  ++sink.length;
}

void emit_repeated(Sink& sink, char c, int count) {
  for (; count > 0; --count) emit(sink, c);
}

// The digits of value in base 10 or 16, written backwards from end; returns where they begin. The
// 64-bit value is divided 16 bits at a time, so that no 64-bit division is needed.
char* digits_of(std::uint64_t value, unsigned base, bool upper, char* end) {
  const char* const set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char* p = end;
  while (value != 0) {
    std::uint32_t remainder = 0;
    std::uint64_t quotient = 0;
    for (int shift = 48; shift >= 0; shift -= 16) {
      const std::uint32_t current = (remainder << 16) | static_cast<std::uint32_t>((value >> shift) & 0xFFFF);
      quotient |= static_cast<std::uint64_t>(current / base) << shift;
      remainder = current % base;
    }
    *--p = set[remainder];
    value = quotient;
  }
  return p;
}

int read_number(const char*& f) {
  int n = 0;
  while (*f >= '0' && *f <= '9') n = n * 10 + (*f++ - '0');
  return n;
}

// printf's conversions d i u x X c s and %, with the flags - and 0, a width and a precision (each a
// number or *), and the length modifiers h, l, ll and z.
void format(Sink& sink, const char* f, va_list args) {
  for (; *f != '\0'; ++f) {
    if (*f != '%') {
      emit(sink, *f);
      continue;
    }
    ++f;
    bool left = false, zero = false;
    for (;; ++f) {
      if (*f == '-')
        left = true;
      else if (*f == '0')
        zero = true;
      else if (*f != ' ' && *f != '+' && *f != '#')
        break;
    }
    int width = 0;
    if (*f == '*') {
      width = va_arg(args, int);
      if (width < 0) {
        left = true;
        width = -width;
      }
      ++f;
    } else {
      width = read_number(f);
    }
    int precision = -1;
    if (*f == '.') {
      ++f;
      if (*f == '*') {
        precision = va_arg(args, int);
        ++f;
      } else {
        precision = read_number(f);
      }
    }
    int longs = 0;
    for (; *f == 'l' || *f == 'h' || *f == 'z'; ++f)
      if (*f == 'l') ++longs;

    char digits[24];
    char* const digits_end = digits + sizeof digits;
    const char* text = digits_end;
    std::size_t length = 0;
    const char* sign = "";
    bool number = true;
    switch (*f) {
      case 'd':
      case 'i': {
        const long long value = longs >= 2 ? va_arg(args, long long) : va_arg(args, int);
        if (value < 0) sign = "-";
        text = digits_of(value < 0 ? 0 - static_cast<unsigned long long>(value) : value, 10, false, digits_end);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        const unsigned long long value = longs >= 2 ? va_arg(args, unsigned long long) : va_arg(args, unsigned);
        text = digits_of(value, *f == 'u' ? 10 : 16, *f == 'X', digits_end);
        break;
      }
      case 'c':
        digits[0] = static_cast<char>(va_arg(args, int));
        text = digits;
        length = 1;
        number = false;
        break;
      case 's':
        text = va_arg(args, const char*);
        if (text == nullptr) text = "(null)";
        length = precision >= 0 ? strnlen(text, static_cast<std::size_t>(precision)) : std::strlen(text);
        number = false;
        break;
      case '\0': return;
      default:  // % and anything unknown stand for themselves
        emit(sink, *f);
        continue;
    }
    int zeros = 0;
    if (number) {
      length = static_cast<std::size_t>(digits_end - text);
      if (precision > static_cast<int>(length)) zeros = precision - static_cast<int>(length);
      if (precision < 0 && zero && !left) zeros = width - static_cast<int>(length + std::strlen(sign));
      if (precision < 0 && length == 0) zeros = zeros > 1 ? zeros : 1;  // zero itself is one digit
    }
    const int pad = width - static_cast<int>(length + std::strlen(sign)) - (zeros > 0 ? zeros : 0);
    if (!left) emit_repeated(sink, ' ', pad);
    for (const char* s = sign; *s != '\0'; ++s) emit(sink, *s);
    emit_repeated(sink, '0', zeros);
    for (std::size_t i = 0; i < length; ++i) emit(sink, text[i]);
    if (left) emit_repeated(sink, ' ', pad);
  }
}

int print_to(Stream& s, const char* f, va_list args) {
  Sink sink{&s, nullptr, 0, 0};
  format(sink, f, args);
  return static_cast<int>(sink.length);
}

// The heap: blocks in the memory the system gave, each behind a 4-byte header that holds its size
// (header included) with bit 0 set while it is in use. Neighbouring free blocks are joined when a
// search passes over them.
std::uint32_t* heap_start = nullptr;
std::uint32_t* heap_end = nullptr;

void heap_open() {
  char* start = nullptr;
  char* end = nullptr;
  freestanding::heap_memory(start, end);
  const auto first = (reinterpret_cast<std::uintptr_t>(start) + 3) & ~std::uintptr_t{3};
  const auto last = reinterpret_cast<std::uintptr_t>(end) & ~std::uintptr_t{3};
  heap_start = reinterpret_cast<std::uint32_t*>(first);
  heap_end = reinterpret_cast<std::uint32_t*>(last >= first + 8 ? last : first);
  if (heap_end > heap_start) *heap_start = static_cast<std::uint32_t>(last - first);
}

std::uint32_t* next_block(std::uint32_t* block) {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(block) + (*block & ~std::uint32_t{1}));
}

}  // namespace

extern "C" {

FILE* stdout = reinterpret_cast<FILE*>(&out_stream);
FILE* stderr = reinterpret_cast<FILE*>(&err_stream);

int* __errno_location() noexcept { return &error_number; }

void* memcpy(void* destination, const void* source, std::size_t n) noexcept { return memmove(destination, source, n); }

void* memmove(void* destination, const void* source, std::size_t n) noexcept {
  auto* d = static_cast<unsigned char*>(destination);
  const auto* s = static_cast<const unsigned char*>(source);
  if (d < s)
    for (std::size_t i = 0; i < n; ++i) d[i] = s[i];
  else
    while (n-- > 0) d[n] = s[n];
  return destination;
}

void* memset(void* destination, int c, std::size_t n) noexcept {
  auto* d = static_cast<unsigned char*>(destination);
  for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<unsigned char>(c);
  return destination;
}

int memcmp(const void* a, const void* b, std::size_t n) noexcept {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (std::size_t i = 0; i < n; ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

std::size_t strlen(const char* s) noexcept {
  std::size_t n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

std::size_t strnlen(const char* s, std::size_t limit) noexcept {
  std::size_t n = 0;
  while (n < limit && s[n] != '\0') ++n;
  return n;
}

char* strerror(int error) noexcept {
  return const_cast<char*>(error == ENOSPC ? "No space left on device" : "Input/output error");
}

void* malloc(std::size_t size) noexcept {
  if (heap_start == nullptr) heap_open();
  if (size > 0xFFFFFFF0u) return nullptr;  // its block's size would not fit its header
  const std::uint32_t need = (static_cast<std::uint32_t>(size) + 4 + 3) & ~std::uint32_t{3};
  for (std::uint32_t* block = heap_start; block < heap_end; block = next_block(block)) {
    if (*block & 1) continue;
    for (std::uint32_t* after = next_block(block); after < heap_end && (*after & 1) == 0; after = next_block(block))
      *block += *after;
    if (*block < need) continue;
    if (*block - need >= 8) {
      *reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(block) + need) = *block - need;
      *block = need;
    }
    *block |= 1;
    return block + 1;
  }
  return nullptr;
}

void free(void* p) noexcept {
  if (p != nullptr) static_cast<std::uint32_t*>(p)[-1] &= ~std::uint32_t{1};
}

int putc(int c, FILE* file) {
  put_byte(stream_of(file), static_cast<char>(c));
  return static_cast<unsigned char>(c);
}
int fputc(int c, FILE* file) { return putc(c, file); }
int putchar(int c) {
  Sink sink{&out_stream, nullptr, 0, 0};
  emit(sink, static_cast<char>(c));
  return static_cast<unsigned char>(c);
}

// Text, as printf writes it: CR before each LF.
std::size_t fwrite(const void* data, std::size_t size, std::size_t count, FILE* file) {
  Sink sink{&stream_of(file), nullptr, 0, 0};
  const char* bytes = static_cast<const char*>(data);
  for (std::size_t i = 0; i < size * count; ++i) emit(sink, bytes[i]);
  return count;
}

int printf(const char* f, ...) {
  va_list args;
  va_start(args, f);
  const int n = print_to(out_stream, f, args);
  va_end(args);
  return n;
}

int fprintf(FILE* file, const char* f, ...) {
  va_list args;
  va_start(args, f);
  const int n = print_to(stream_of(file), f, args);
  va_end(args);
  return n;
}

int vsnprintf(char* text, std::size_t capacity, const char* f, va_list args) noexcept {
  Sink sink{nullptr, text, capacity, 0};
  format(sink, f, args);
  if (capacity > 0) text[sink.length < capacity ? sink.length : capacity - 1] = '\0';
  return static_cast<int>(sink.length);
}

int snprintf(char* text, std::size_t capacity, const char* f, ...) noexcept {
  va_list args;
  va_start(args, f);
  const int n = vsnprintf(text, capacity, f, args);
  va_end(args);
  return n;
}

int fflush(FILE* file) {
  Stream& s = file != nullptr ? stream_of(file) : out_stream;
  flush(s);
  return s.failed ? EOF : 0;
}

int ferror(FILE* file) noexcept { return stream_of(file).failed ? 1 : 0; }

void exit(int status) {
  flush(out_stream);
  freestanding::end_process(status);
}

void abort() noexcept {
  flush(out_stream);
  static const char text[] = "Abnormal program termination\r\n";
  write_out(err_stream, text, sizeof text - 1);
  freestanding::end_process(3);
}

}  // extern "C"

// The C++ headers declare memchr as two overloads that name the one C function.
const void* memchr(const void* s, int c, std::size_t n) noexcept {
  const auto* p = static_cast<const unsigned char*>(s);
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] == static_cast<unsigned char>(c)) return p + i;
  return nullptr;
}
