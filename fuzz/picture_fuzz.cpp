// formatPicture on any picture and any value: never a fault, the result has
// the picture's length, and text outside the picture characters stays.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "text/picture.h"

#include "fuzz_support.h"

const char* const FuzzTargetName = "picture_fuzz";

namespace {

constexpr std::string_view PictureCharacters = "#@*$-+,.";

// The first byte picks how the next eight make the value: any bit pattern
// (NaN, infinities, subnormals), or a whole count of thousandths as the
// report passes them.
double valueFrom(const std::uint8_t* data) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, data + 1, sizeof bits);
  if (data[0] & 1) {
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  const auto count = static_cast<std::int64_t>(bits % 20000000000000000ULL) - 10000000000000000LL;
  return static_cast<double>(count) / 1000.0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  const double value = valueFrom(data);
  const std::string_view picture(reinterpret_cast<const char*>(data + 9), size - 9);
  const Text result = formatPicture(picture, value);
  const std::size_t expected = picture.size() < MaxTextLength ? picture.size() : MaxTextLength;
  check(result.size() == expected, "result.size() == expected");
  for (std::size_t i = 0; i < expected; ++i) {
    if (PictureCharacters.find(picture[i]) == std::string_view::npos && result[i] != picture[i]) {
      std::abort();
    }
  }
  return 0;
}
