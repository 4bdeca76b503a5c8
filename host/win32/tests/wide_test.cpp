/*
 * Pins down the conversions between UTF-8 and UTF-16 and the choice of path form. Round trips
 * cover each encoded length and lone surrogates, malformed bytes have their replacements counted
 * one by one, and paths are tried on both sides of the length limit.
 */
#include "host/win32/wide.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::win32::narrow;
using host::win32::service_path;
using host::win32::widen;

TEST(Wide, NamesRoundTripThroughUtf16) {
  const std::string names[] = {
      "REP.TXT",
      "caf\xC3\xA9.txt",
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt",  // BMP
      "\xF0\x9F\x98\x80.txt",                      // a surrogate pair
      "\xED\xA0\x80 lone high",
      "\xED\xB0\x80 lone low",  // unpaired surrogates
  };
  for (const std::string& name : names) EXPECT_EQ(narrow(widen(name)), name) << name;
  // U+1F600 less 0x10000 is 0xF600: its upper bits 0x3D give D83D, its low ten bits 0x200 give
  // DE00.
  EXPECT_EQ(widen("\xF0\x9F\x98\x80"), std::wstring(L"\xD83D\xDE00"));
  EXPECT_EQ(narrow(std::wstring(L"a\xDC00"
                                L"b")),
            "a\xED\xB0\x80"
            "b");
}

TEST(Wide, BytesThatBeginNoSequenceBecomeReplacements) {
  struct Case {
    const char* bytes;
    std::wstring wide;
  };
  // Decoding resumes one byte after a failure, so E6 97 yields two replacements and the x behind
  // them survives.
  const Case cases[] = {
      {"\xFF", L"\xFFFD"},  // never a lead byte
      {"\x80x",
       L"\xFFFD"
       L"x"},               // a continuation on its own
      {"\xC3", L"\xFFFD"},  // cut short at the end
      {"\xE6\x97x",
       L"\xFFFD\xFFFD"
       L"x"},
      {"\xC0\xAF", L"\xFFFD\xFFFD"},                      // overlong '/'
      {"\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"},  // beyond U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(widen(c.bytes), c.wide) << c.bytes;
}

TEST(Wide, OnlyLongPathsTakeTheExtendedForm) {
  EXPECT_EQ(service_path("E:\\WORK\\SUB\\..\\REP.TXT"), L"E:\\WORK\\SUB\\..\\REP.TXT");
  EXPECT_EQ(service_path("E:\\WORK/SUB"), L"E:\\WORK/SUB");

  // The length is judged before "..", so this path takes the extended form although its resolved
  // text is short.
  const std::string deep = "E:\\" + std::string(300, 'A') + "\\..\\" + std::string(10, 'B') + "/REP.TXT";
  EXPECT_EQ(service_path(deep), L"\\\\?\\E:\\" + std::wstring(10, L'B') + L"\\REP.TXT");
  const std::string share = "\\\\SERVER\\SHARE\\" + std::string(300, 'C');
  EXPECT_EQ(service_path(share), L"\\\\?\\UNC\\SERVER\\SHARE\\" + std::wstring(300, L'C'));
  const std::string extended = "\\\\?\\E:\\" + std::string(300, 'D');
  EXPECT_EQ(service_path(extended), widen(extended));
}

}  // namespace
