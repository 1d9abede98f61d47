// CRC-32 of a byte string: the one of zlib, PNG and Ethernet (reflected
// polynomial 0xEDB88320, start and final XOR 0xFFFFFFFF). Pure.
#pragma once
#include <cstdint>
#include <string_view>

// The checksum of the bytes; 0 for none. "123456789" gives 0xCBF43926.
std::uint32_t crc32(std::string_view bytes);
