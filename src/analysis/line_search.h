// Fast searches inside one log line (at most 255 bytes), for the scanner's
// inner loop: which markers a line holds, and the words a transfer line is
// read by. Each gives exactly what the plain searches give (strstr-like
// marker test, nthWordView), only without visiting a byte more than once.
#pragma once
#include <cstdint>
#include <string_view>

// Bits of findMarkers' result.
inline constexpr unsigned AddressMarker = 1;   // "addr:"
inline constexpr unsigned ReceivedMarker = 2;  // "rcvd:"
inline constexpr unsigned SentMarker = 4;      // "sent:"

// The markers that occur anywhere in the line (case as written); 0 for
// most lines. Bytes beyond the first 255 are not looked at.
unsigned findMarkers(std::string_view line);

// The words of a transfer line: name and size word by LogWordDelimiters
// (blank), rate and address by TransferDelimiters (blank and parentheses).
struct TransferWords {
  std::string_view name;         // nthWordView(7, line, LogWordDelimiters)
  std::string_view sizeWord;     // nthWordView(8, line, LogWordDelimiters)
  std::string_view rate;         // nthWordView(9, line, TransferDelimiters)
  std::string_view address;      // nthWordView(11, line, TransferDelimiters)
};
// Views into the line (at most its first 255 bytes); a missing word is empty.
TransferWords findTransferWords(std::string_view line);
// The address word of an "addr:" line: nthWordView(7, line, LogWordDelimiters).
std::string_view findAddressWord(std::string_view line);
