// The address parser on any bytes: never a fault, and the one-pass reading
// of plain addresses gives exactly what the word-by-word reading gives.
// What the configuration accepts as a packet address, the parser reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "analysis/address.h"
#include "config/config.h"
#include "text/text.h"

#include "fuzz_support.h"
#include "support/plain_address.h"

const char* const FuzzTargetName = "address_fuzz";

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  FidoAddress fast;
  FidoAddress plain;
  const bool fastOk = parseAddress(text, &fast);
  const bool plainOk = plainParseAddress(text, &plain);
  check(fastOk == plainOk, "fastOk == plainOk");
  if (fastOk) {
    check(fast.zone == plain.zone && fast.net == plain.net && fast.node == plain.node && fast.point == plain.point,
          "fast.zone == plain.zone && fast.net == plain.net && fast.node == plain.node && fast.point == plain.point");
  }
  Text usable;
  if (usableAddress(text, &usable)) {
    FidoAddress read;
    check(parseAddress(usable, &read), "a usable address that does not parse");
    // Zone, net and node as written: nothing wrapped.
    std::int32_t zone = -1, net = -1, node = -1;
    check(textToLong(nthWordView(1, usable, ZoneDelimiters), &zone) && zone == read.zone &&
              textToLong(nthWordView(2, usable, NetDelimiters), &net) && net == read.net &&
              textToLong(nthWordView(2, usable, NodeDelimiters), &node) && node == read.node,
          "a usable address whose numbers wrapped");
    std::int32_t point = -1;
    if (textToLong(nthWordView(2, usable, PointDelimiters), &point)) {
      check(point == read.point, "a usable address whose point wrapped");
    }
  }
  check(seenByText(text).size() <= MaxTextLength, "seenByText(text).size() <= MaxTextLength");
  check(originAddressText(text).size() <= MaxTextLength, "originAddressText(text).size() <= MaxTextLength");
  return 0;
}
