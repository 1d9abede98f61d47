// The figures at the end of a transfer line, read from the end: the tail
// binkd writes behind the file name, found in one look at the last 64
// bytes where it can be, with the plain search from the end beside it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/vector_form.h"

// The end of a transfer line as binkd writes it, "(SIZE, RATE CPS, ADDRESS)"
// and nothing but blanks behind: what the regular expression
// \((\d{1,19}), +(\d+(\.\d+)?) +CPS, +([^ ()]+)\) *$ matches. Read from the
// end, it is found whatever the file name before it holds (blanks,
// parentheses) and however long the line is.
struct TransferTail {
  std::size_t open = 0;        // position of the "(" in the text searched
  std::string_view size;       // the digits of SIZE
  std::string_view rate;       // RATE
  std::string_view address;    // ADDRESS, domain included
  // Where the tail was read in one look at its last 64 bytes, SIZE and
  // RATE are read too: SIZE's value (at most 16 digits), and RATE's as
  // textToReal reads it (at most 15 digits). False: read them from the text.
  bool numbersRead = false;
  std::int64_t sizeValue = 0;
  double rateValue = 0;
};
// True when the text (a line's last 255 bytes, or the whole line) ends
// with such a tail; *tail then holds views into the text.
[[nodiscard]] bool findTransferTail(std::string_view text, TransferTail* tail);

// findTransferTail in the form given (it must be available), for the tests
// that hold the vector form to the plain one. The plain form reads the tail
// from the end a byte at a time and leaves its numbers to the caller
// (numbersRead stays false). There is no AVX2 body: the AVX2 form runs the
// SSE2 one. findTransferTail runs the build's baseline form, chosen when
// the program is compiled: it runs for every transfer line.
[[nodiscard]] bool findTransferTailWith(VectorForm form, std::string_view text, TransferTail* tail);
