/*
 * Checks the address parser in two ways: against tables of written-out results, and against a
 * second, plain reading of the same text from the support header. The tables fix the accepted
 * forms and the 16-bit wrap of the numbers. The comparison runs fixed odd texts and then generated
 * ones through one helper, which sets both parsers and both of their before-domain variants side
 * by side. A last table covers the two text forms derived from an address, for seen-by lines and
 * for origins.
 */
#include "analysis/address.h"
#include "support/plain_address.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>

namespace {

TEST(ParseAddress, NumbersAndFlag) {
  struct Case {
    const char* text;
    bool ok;
    FidoAddress address;  // checked only when ok
  };
  // Numbers too large for a part are accepted and keep their low 16 bits: net 70000 is expected as
  // 70000 - 65536 = 4464, and point -1 as 65535. A point that is no number reads as 0 and does not
  // reject the address.
  const Case cases[] = {
      {.text = "2:999/123", .ok = true, .address = {2, 999, 123, 0}},
      {.text = "2:999/123.4", .ok = true, .address = {2, 999, 123, 4}},
      {.text = "2:999/123.4@fidonet", .ok = true, .address = {2, 999, 123, 4}},
      // The parser does not cut a domain: the node text is 123@fidonet.
      {.text = "2:999/123@fidonet", .ok = false, .address = {}},
      {.text = "999/123", .ok = false, .address = {}},
      {.text = "2:999", .ok = false, .address = {}},
      {.text = "2:999/abc", .ok = false, .address = {}},
      {.text = "", .ok = false, .address = {}},
      {.text = "2:999/123.x", .ok = true, .address = {2, 999, 123, 0}},
      {.text = "2:999/123.4.5", .ok = true, .address = {2, 999, 123, 4}},
      {.text = "2:999/123/7", .ok = true, .address = {2, 999, 123, 0}},
      {.text = "2:70000/1", .ok = true, .address = {2, 4464, 1, 0}},
      {.text = "2:999/123 ", .ok = true, .address = {2, 999, 123, 0}},
      {.text = "65535:65535/65535.65535", .ok = true, .address = {65535, 65535, 65535, 65535}},
      {.text = "2:5020/200.", .ok = true, .address = {2, 5020, 200, 0}},
      {.text = "1:2/3.-1", .ok = true, .address = {1, 2, 3, 65535}},
      {.text = ":999/123", .ok = false, .address = {}},
      // Each part is found by its own delimiters: an empty net takes the node.
      {.text = "2:/123", .ok = true, .address = {2, 123, 123, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FidoAddress address;
    // No accepted case expects point 77, so a parser that left the point alone for "2:999/123"
    // fails here instead of matching 0.
    address.point = 77;  // must be overwritten
    EXPECT_EQ(c.ok, parseAddress(c.text, &address));
    if (!c.ok) continue;
    EXPECT_EQ(c.address.zone, address.zone);
    EXPECT_EQ(c.address.net, address.net);
    EXPECT_EQ(c.address.node, address.node);
    EXPECT_EQ(c.address.point, address.point);
  }
}

// Must return void, because ASSERT_EQ leaves the function with a plain return. The numbers are
// compared only when both readings accept the text; what a rejected text leaves in the address is
// not checked.
void expectPlainReading(std::string_view text) {
  SCOPED_TRACE(testing::PrintToString(std::string(text)));
  FidoAddress plain;
  FidoAddress address;
  const bool plainOk = plainParseAddress(text, &plain);
  ASSERT_EQ(plainOk, parseAddress(text, &address));
  if (plainOk) {
    EXPECT_EQ(plain, address);
  }
  FidoAddress plainBefore;
  FidoAddress before;
  const bool plainBeforeOk = plainParseAddressBeforeDomain(text, &plainBefore);
  ASSERT_EQ(plainBeforeOk, parseAddressBeforeDomain(text, &before));
  if (plainBeforeOk) {
    EXPECT_EQ(plainBefore, before);
  }
}

// Hostile texts, and random ones from the characters an address is read
// by: both readings agree on the flag and, where it is true, the numbers.
TEST(ParseAddress, GarbageAsThePlainReading) {
  // The text with a NUL inside is given its length, 5; built from the bare literal it would end at
  // the NUL, as "2:".
  const std::string texts[] = {std::string(300, ':'),
                               std::string(1000, '9'),
                               std::string("2:\0/1", 5),
                               std::string("\xff\xfe:\x80/\x01.@"),
                               "2:999/123456",
                               "123456:1/1",
                               "2:999/1.",
                               "2:999/1.@x",
                               "@@2:999/1@x@y",
                               "2:999/1.2.3@x",
                               "2::999/1",
                               "2:999//1",
                               "+2:999/1",
                               "2:999/ 1",
                               std::string(300, '@') + "2:999/1",
                               "2:999/" + std::string(300, '1')};
  for (const std::string& text : texts) expectPlainReading(text);

  constexpr std::string_view Alphabet = "0123456789:/.@ -+x\xff";
  // The fixed seed makes each run produce the same generator sequence, so a failing text comes up
  // again on the next run.
  std::mt19937 random(18);
  for (int i = 0; i < 20000; ++i) {
    // Lengths run from 0 to 15, so the empty text is among those tried.
    std::string text(random() % 16, ' ');
    for (char& c : text) c = Alphabet[random() % Alphabet.size()];
    // Mostly near the usual form, where the one-pass reading takes over.
    if (i % 2 == 0) text = std::to_string(random() % 70000) + ":" + std::to_string(random() % 70000) + "/" + text;
    expectPlainReading(text);
    // A failed ASSERT in the helper ends only the helper. Without this test the loop would go on
    // and could repeat the failure for thousands of texts.
    if (HasFatalFailure()) return;
  }
}

TEST(AddressTextForms, SeenByAndOrigin) {
  struct Case {
    const char* text;
    const char* seenBy;
    const char* origin;
  };
  // Seen-by text drops zone and point and is empty when the zone is missing; origin text keeps the
  // zone and drops the domain. A point of 0 is left out, and so is one written "05", while the 0
  // in node "10" must not cost "10.1" its point. "2:999/123@fidonet" works here although
  // parseAddress rejects it.
  const Case cases[] = {
      {.text = "2:999/123.4@fidonet", .seenBy = "999/123", .origin = "2:999/123.4"},
      {.text = "2:999/123", .seenBy = "999/123", .origin = "2:999/123"},
      {.text = "999/123", .seenBy = "", .origin = "999/123"},
      {.text = "2:999/123.0@fidonet", .seenBy = "999/123", .origin = "2:999/123"},
      {.text = "2:999/123@fidonet", .seenBy = "999/123", .origin = "2:999/123"},
      {.text = "2:999/123.05", .seenBy = "999/123", .origin = "2:999/123"},
      {.text = "2:999/10.1", .seenBy = "999/10", .origin = "2:999/10.1"},
      {.text = "", .seenBy = "", .origin = ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.seenBy, seenByText(c.text));
    EXPECT_EQ(c.origin, originAddressText(c.text));
  }
}

}  // namespace
