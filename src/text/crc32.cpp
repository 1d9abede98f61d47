/*
 * Computes a CRC-32 one byte at a time, using a table of remainders built at compile time.
 */
#include "text/crc32.h"

#include <array>

namespace {

constexpr std::uint32_t ReflectedPolynomial = 0xEDB88320u;

// The remainder of each byte value, so a byte costs one look-up.
constexpr std::array<std::uint32_t, 256> makeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t value = 0; value < 256; ++value) {
    std::uint32_t remainder = value;
    for (int bit = 0; bit < 8; ++bit) {
      // Value 0x80 shifts down to 1 in seven steps; the eighth leaves the polynomial itself.
      remainder = (remainder & 1u) != 0 ? (remainder >> 1) ^ ReflectedPolynomial : remainder >> 1;
    }
    table[value] = remainder;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> RemainderTable = makeTable();

}  // namespace

std::uint32_t crc32(std::string_view bytes) {
  // Starting from zero, leading zero bytes would leave the remainder unchanged and go unnoticed.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc = RemainderTable[(crc ^ static_cast<unsigned char>(c)) & 0xFFu] ^ (crc >> 8);
  }
  return crc ^ 0xFFFFFFFFu;
}
