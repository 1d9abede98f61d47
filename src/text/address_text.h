// The two short forms of a FidoNet address that the message's closing
// lines show (FTS-0004): the origin line's and the SEEN-BY line's. Pure;
// the configuration's check measures the origin line with them, the
// packet writer writes it.
#pragma once
#include <string_view>

#include "text/text.h"

inline constexpr CharSet SeenByDelimiters = makeCharSet(".:@");
inline constexpr CharSet DomainDelimiters = makeCharSet("@");
inline constexpr CharSet DotDelimiters = makeCharSet(".");

// net/node: 2:999/123.4@fidonet gives 999/123.
Text seenByText(std::string_view text);
// Without domain and without a ".0" point: 2:999/123.0@fidonet gives 2:999/123.
Text originAddressText(std::string_view text);
