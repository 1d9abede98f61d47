#include "text/crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::string byteRange() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  return bytes;
}

// Published check values of the CRC-32 that zlib computes. The bytes from
// 128 up and the zero bytes catch a sign or a length mistake.
TEST(Crc32, PublishedCheckValues) {
  struct Case {
    const char* name;
    std::string bytes;
    std::uint32_t crc;
  };
  const Case cases[] = {
      {"nothing", "", 0x00000000u},
      {"a", "a", 0xE8B7BE43u},
      {"abc", "abc", 0x352441C2u},
      {"the check string", "123456789", 0xCBF43926u},
      {"quick brown fox", "The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {"32 zero bytes", std::string(32, '\0'), 0x190A55ADu},
      {"32 bytes FF", std::string(32, '\xFF'), 0xFF6CAB0Bu},
      {"bytes 0 to 255", byteRange(), 0x29058C73u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.crc, crc32(c.bytes));
  }
}

// Any one changed byte, also a line end or the last byte, changes the sum.
TEST(Crc32, OneChangedByteChangesIt) {
  const std::string body = "Analyzed period: from 16 Dec 14:39:09 to 16 Dec 18:40:00\r\xB3";
  const std::uint32_t original = crc32(body);
  for (std::size_t at = 0; at < body.size(); ++at) {
    SCOPED_TRACE(at);
    std::string changed = body;
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    EXPECT_NE(original, crc32(changed));
  }
  EXPECT_NE(original, crc32(body + '\0')) << "a longer text";
}

}  // namespace
