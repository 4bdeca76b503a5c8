// fensum's passes over the native Control Program services, with the system's DOSCALLS imports replaced by a
// recording fake of a small drive: the arguments OS/2 is given (the open's share mode, the
// search's attribute mask and information level, the read's length), the order of the report when
// the system lists names out of order, and the results OS/2 gives that 2ine cannot (a sharing
// violation).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "control_program/doscalls.h"
#include "crc/crc_engine.h"
#include "driver/run_sequence.h"
#include "host/os2/imports.h"

namespace {

struct FakeFile {
  std::string name;
  std::string bytes;
  APIRET open_result = NO_ERROR;
};

// The drive: E:\WORK\SUB current, its files in the order the system lists them.
struct Fake {
  std::vector<FakeFile> files;
  std::vector<std::string> calls;  // each call with its arguments
  std::map<doscalls::HFILE, const FakeFile*> open;
  std::map<doscalls::HFILE, std::size_t> position;
  std::size_t next_match = 0;
  doscalls::HFILE next_handle = 100;
};
Fake* fake = nullptr;

std::string hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

APIRET fill(void* buffer, doscalls::ULONG* count) {
  if (fake->next_match == fake->files.size()) {
    *count = 0;
    return ERROR_NO_MORE_FILES;
  }
  const FakeFile& file = fake->files[fake->next_match++];
  auto* found = static_cast<doscalls::FILEFINDBUF3*>(buffer);
  *found = doscalls::FILEFINDBUF3{};
  found->fdateLastWrite = (12 << 9) | (7 << 5) | 25;   // 7-25-92
  found->ftimeLastWrite = (14 << 11) | (5 << 5) | 18;  // 2:05:36p
  found->cbFile = static_cast<doscalls::ULONG>(file.bytes.size());
  found->cchName = static_cast<std::uint8_t>(file.name.size());
  std::memcpy(found->achName, file.name.c_str(), file.name.size() + 1);
  *count = 1;
  return NO_ERROR;
}

}  // namespace

namespace doscalls {

APIRET DosFindFirst(const char* pattern, HDIR* search, ULONG attribute, void* buffer, ULONG size, ULONG* count,
                    ULONG level) {
  fake->calls.push_back("DosFindFirst " + std::string(pattern) + " hdir " + hex(*search) + " attribute " +
                        hex(attribute) + " size " + std::to_string(size) + " count " + std::to_string(*count) +
                        " level " + std::to_string(level));
  *search = 7;
  fake->next_match = 0;
  return fill(buffer, count);
}
APIRET DosFindNext(HDIR, void* buffer, ULONG, ULONG* count) { return fill(buffer, count); }
APIRET DosFindClose(HDIR search) {
  fake->calls.push_back("DosFindClose " + hex(search));
  return NO_ERROR;
}
APIRET DosOpen(const char* name, HFILE* file, ULONG* action, ULONG size, ULONG attribute, ULONG open_flags,
               ULONG open_mode, void* eas) {
  fake->calls.push_back("DosOpen " + std::string(name) + " size " + std::to_string(size) + " attribute " +
                        hex(attribute) + " flags " + hex(open_flags) + " mode " + hex(open_mode) +
                        (eas == nullptr ? " no EAs" : " EAs"));
  for (const FakeFile& f : fake->files) {
    if ("E:\\WORK\\SUB\\" + f.name != name) continue;
    if (f.open_result != NO_ERROR) return f.open_result;
    *file = fake->next_handle++;
    *action = 1;
    fake->open[*file] = &f;
    fake->position[*file] = 0;
    return NO_ERROR;
  }
  return ERROR_FILE_NOT_FOUND;
}
APIRET DosQueryFileInfo(HFILE file, ULONG level, void* buffer, ULONG size) {
  fake->calls.push_back("DosQueryFileInfo level " + std::to_string(level) + " size " + std::to_string(size));
  auto* status = static_cast<FILESTATUS3*>(buffer);
  *status = FILESTATUS3{};
  status->fdateLastWrite = (12 << 9) | (7 << 5) | 25;
  status->ftimeLastWrite = (14 << 11) | (5 << 5) | 18;
  status->cbFile = static_cast<ULONG>(fake->open.at(file)->bytes.size());
  return NO_ERROR;
}
APIRET DosRead(HFILE file, void* buffer, ULONG length, ULONG* actual) {
  fake->calls.push_back("DosRead " + std::to_string(length));
  const std::string& bytes = fake->open.at(file)->bytes;
  std::size_t& at = fake->position.at(file);
  *actual = static_cast<ULONG>(std::min<std::size_t>(length, bytes.size() - at));
  std::memcpy(buffer, bytes.data() + at, *actual);
  at += *actual;
  return NO_ERROR;
}
APIRET DosClose(HFILE file) {
  fake->calls.push_back("DosClose");
  return fake->open.erase(file) == 1 ? NO_ERROR : ERROR_INVALID_HANDLE;
}
APIRET DosQueryCurrentDisk(ULONG* disk, ULONG* logical_map) {
  *disk = 5;
  *logical_map = 0x18;
  return NO_ERROR;
}
APIRET DosQueryCurrentDir(ULONG disk, char* buffer, ULONG* length) {
  fake->calls.push_back("DosQueryCurrentDir " + std::to_string(disk));
  static constexpr char directory[] = "WORK\\SUB";
  if (*length < sizeof directory) {
    *length = sizeof directory;
    return ERROR_BUFFER_OVERFLOW;
  }
  std::memcpy(buffer, directory, sizeof directory);
  return NO_ERROR;
}

}  // namespace doscalls

namespace {

class Services : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = &state;
    build_crc_tables();
  }
  void TearDown() override { fake = nullptr; }

  // One pattern's pass, as the program runs it; gives what it printed.
  std::string pass(const std::string& typed, std::string upper) {
    auto buffer = std::make_unique<std::uint8_t[]>(READ_CHUNK);
    ::Run run{std::span<std::uint8_t, READ_CHUNK>(buffer.get(), READ_CHUNK)};
    ::testing::internal::CaptureStdout();
    pattern_pass(run, upper, typed, 1);
    std::fflush(stdout);
    status = run.status;
    return ::testing::internal::GetCapturedStdout();
  }

  Fake state;
  int status = 0;
};

TEST_F(Services, ArgumentsOfEveryCall) {
  state.files = {{"b.txt", "beta"}, {"A.TXT", std::string(32767, 'a')}};
  const std::string out = pass("*.txt", "*.TXT");
  const std::vector<std::string> expected = {
      "DosFindFirst *.txt hdir FFFFFFFF attribute 6 size 288 count 1 level 1",  // a new handle, hidden and system
      "DosFindClose 7",
      "DosQueryCurrentDir 5",
      "DosOpen E:\\WORK\\SUB\\A.TXT size 0 attribute 0 flags 1 mode 10 no EAs",  // read-only, deny both
      "DosQueryFileInfo level 1 size 24",
      "DosRead 32767",
      "DosRead 32767",  // a whole piece is followed by one more read, which gives nothing
      "DosClose",
      "DosOpen E:\\WORK\\SUB\\b.txt size 0 attribute 0 flags 1 mode 10 no EAs",
      "DosQueryFileInfo level 1 size 24",
      "DosRead 32767",
      "DosClose"};
  EXPECT_EQ(state.calls, expected);
  // In name order, whatever order the system listed them in.
  EXPECT_LT(out.find("E:\\WORK\\SUB\\A.TXT\n32767 Bytes Processed"), out.find("E:\\WORK\\SUB\\b.txt\n4 Bytes"));
  EXPECT_EQ(status, 0);
}

// What another process holding the file open in a deny mode makes OS/2 answer.
TEST_F(Services, SharingViolationGivesTheCantOpenLine) {
  state.files = {{"HELD.TXT", "held", ERROR_SHARING_VIOLATION}};
  EXPECT_EQ(pass("held.txt", "HELD.TXT"), "\nCan't open the file... E:\\WORK\\SUB\\HELD.TXT\n\n");
  EXPECT_EQ(status, 2);
}

TEST_F(Services, NoMatchIsNotFound) {
  EXPECT_EQ(pass("none.*", "NONE.*"), "NONE.* Not found\n\n");
  EXPECT_EQ(status, 2);
  EXPECT_EQ(state.calls.size(), 1u);  // no handle is left to close
}

}  // namespace
