// The text-to-number conversions on any bytes: never a fault, a failure
// names a position from 1 to one behind the text, and the three
// conversions agree with each other and with longToText.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/text.h"

#include "fuzz_support.h"

const char* const FuzzTargetName = "number_fuzz";

namespace {}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::int64_t lastPosition = static_cast<std::int64_t>(size < MaxTextLength ? size : MaxTextLength) + 1;

  std::int32_t longValue = 0;
  const bool longOk = textToLong(text, &longValue);
  if (!longOk) check(longValue >= 1 && longValue <= lastPosition, "longValue >= 1 && longValue <= lastPosition");

  std::uint16_t wordValue = 0;
  const bool wordOk = textToWord(text, &wordValue);
  check(wordOk == longOk, "wordOk == longOk");
  check(wordValue == static_cast<std::uint16_t>(static_cast<std::uint32_t>(longValue)),
        "wordValue == static_cast<std::uint16_t>(static_cast<std::uint32_t>(longValue))");

  std::int64_t longLongValue = 0;
  const bool longLongOk = textToLongLong(text, &longLongValue);
  if (!longLongOk)
    check(longLongValue >= 1 && longLongValue <= lastPosition, "longLongValue >= 1 && longLongValue <= lastPosition");

  const bool hex = text.find('$') != std::string_view::npos;
  if (longOk) {
    // Hex patterns differ by width; decimal values are the same number.
    if (!hex) check(longLongOk && longLongValue == longValue, "longLongOk && longLongValue == longValue");
    std::int32_t again = 0;
    check(textToLong(longToText(longValue), &again) && again == longValue,
          "textToLong(longToText(longValue), &again) && again == longValue");
  }
  if (longLongOk) {
    std::int64_t again = 0;
    check(textToLongLong(longLongToText(longLongValue), &again) && again == longLongValue,
          "textToLongLong(longLongToText(longLongValue), &again) && again == longLongValue");
  }
  return 0;
}
