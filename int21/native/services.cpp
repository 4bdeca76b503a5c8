// The DOS services of fensumd called for real, through interrupt 21h: find first and find next
// into the find record, the current drive and directory, and a handle opened in compatibility mode.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/dos/interrupt.h"
#include "int21/dos.h"
#include "int21/find_record.h"
#include "text/names.h"

namespace dos {

namespace {

// The attribute DOS gives a device (CON, NUL, AUX...) that a search names: not a file, and one
// whose reads would wait for a keyboard or a line, or never end.
constexpr std::uint8_t ATTRIBUTE_DEVICE = 0x40;

// One search call with the transfer area pointed at record, and the previous area set back; a
// device found is passed over with find next.
Error search_call(int21::Registers r, FindRecord& record) {
  const int21::FarAddress previous = int21::get_transfer_area();
  int21::set_transfer_area({int21::own_segment(), int21::offset_of(record.bytes.data())});
  int21::call(r);
  while (!r.carry && (record.bytes[FIND_ATTRIBUTE] & ATTRIBUTE_DEVICE) != 0) {
    r = int21::Registers{};
    r.ax = 0x4F00;
    int21::call(r);
  }
  int21::set_transfer_area(previous);
  if (r.carry) return r.ax != 0 ? r.ax : ERROR_NO_MORE_FILES;
  const auto* name = reinterpret_cast<const char*>(record.bytes.data() + FIND_NAME);
  record.name.assign(name, strnlen(name, FIND_RECORD_SIZE - FIND_NAME));
  record.size = get32(record, FIND_SIZE);
  return 0;
}

}  // namespace

Error find_first(std::string_view pattern, std::uint8_t attribute, FindRecord& record) {
  // DOS's names have one case; the pattern as typed is given to it upper-cased.
  std::string text(pattern);
  ascii_upper_in_place(text);
  int21::Registers r;
  r.ax = 0x4E00;
  r.cx = attribute;
  r.dx = int21::offset_of(text.c_str());
  return search_call(r, record);
}

Error find_next(FindRecord& record) {
  int21::Registers r;
  r.ax = 0x4F00;
  return search_call(r, record);
}

Error current_directory(std::string& text) {
  int21::Registers drive;
  drive.ax = 0x1900;
  int21::call(drive);
  char directory[255] = {};
  int21::Registers r;
  r.ax = 0x4700;
  r.dx = static_cast<std::uint16_t>((drive.ax & 0xFF) + 1);
  r.si = int21::offset_of(directory);
  int21::call(r);
  if (r.carry) return r.ax;
  text.assign(1, static_cast<char>('A' + (drive.ax & 0xFF)));
  text += ":\\";
  text += directory;
  return 0;
}

// DOS opens by path only: the match a find record holds is opened by the path that names it.
Error stream_open(std::string_view path, std::string_view mode, Stream& stream) {
  if (mode != "rb") return ERROR_INVALID_ACCESS;
  const std::string text(path);
  int21::Registers r;
  r.ax = 0x3D00;  // read access, compatibility mode
  r.dx = int21::offset_of(text.c_str());
  int21::call(r);
  if (r.carry) return r.ax;
  stream = Stream{host::File(r.ax), false};
  return 0;
}

std::size_t stream_read(std::span<std::uint8_t> buffer, std::size_t item_size, std::size_t count, Stream& stream) {
  if (item_size == 0 || count == 0) return 0;
  const std::size_t items = std::min(count, buffer.size() / item_size);
  int21::Registers r;
  r.ax = 0x3F00;
  r.bx = static_cast<std::uint16_t>(stream.file.get());
  r.cx = static_cast<std::uint16_t>(std::min<std::size_t>(items * item_size, 0xFFFF));
  r.dx = int21::offset_of(buffer.data());
  int21::call(r);
  if (r.carry) {
    stream.error = true;
    return 0;
  }
  return r.ax / item_size;
}

void stream_close(Stream& stream) { stream.file.reset(); }

}  // namespace dos
