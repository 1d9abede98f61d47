// FidoNet address text (zone:net/node.point@domain): parsing into numbers
// (the two short forms of the message's closing lines are in
// text/address_text.h). Pure.
#pragma once
#include <cstdint>
#include <string_view>

#include "text/address_text.h"
#include "text/text.h"

struct FidoAddress {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;  // 0 is the node itself

  bool operator==(const FidoAddress&) const = default;
};

inline constexpr CharSet ZoneDelimiters = makeCharSet(":");
inline constexpr CharSet NetDelimiters = makeCharSet("/:");
inline constexpr CharSet NodeDelimiters = makeCharSet("./");
inline constexpr CharSet PointDelimiters = makeCharSet(".@");

// Fills all four numbers (textToWord, low 16 bits). False when zone, net or
// node is missing or not a number; a missing or bad point is 0. A domain is
// not cut: 2:999/123@fidonet fails, 2:999/123.4@fidonet parses. The numbers
// mean something only when the result is true.
[[nodiscard]] bool parseAddress(std::string_view text, FidoAddress* address);
// parseAddress of the address before its domain: of the text before the
// first at sign that follows any leading ones (2:999/123@fidonet parses as
// 2:999/123), or of the whole text when it holds none.
[[nodiscard]] bool parseAddressBeforeDomain(std::string_view text, FidoAddress* address);
// zone:net/node.point in decimal, the point always written: 2:999/123.0.
Text fullAddressText(std::uint16_t zone, std::uint16_t net, std::uint16_t node, std::uint16_t point);
