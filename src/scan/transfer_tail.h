// The tail of a transfer line (findTransferTail, analysis/log_line.h) in
// its SSE2 form, for the vector engines: found in one look at the text's
// last 64 bytes where it lies there, its numbers read along with it; the
// plain search from the end where it does not.
#pragma once
#include <cstdint>
#include <string_view>

#include "analysis/log_line.h"

// A tail as findTransferTail finds it, and, where it was read in one look
// at the last 64 bytes, SIZE's value (at most 16 digits) and RATE's as
// textToReal reads it (at most 15 digits). numbersRead false: read them
// from the texts.
struct QuickTail {
  TransferTail tail;
  bool numbersRead = false;
  std::int64_t sizeValue = 0;
  double rateValue = 0;
};
// True exactly when findTransferTail is, with the same tail.
[[nodiscard]] bool findTransferTailSse2(std::string_view text, QuickTail* tail);
