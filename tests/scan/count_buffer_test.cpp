// Gathered counts reach the tables as counting each line at once would:
// the first template of an address, negative sizes, sums near the limit,
// calls, and more addresses than the buffer holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "scan/count_buffer.h"
#include "analysis/log_statistics.h"
#include "support/statistics.h"

namespace {

// Cases start a sum just below this limit, so that a small transfer behind it, such as 10 after
// Max64 - 5, would carry a plain int64 sum past the end.
constexpr std::int64_t Max64 = std::numeric_limits<std::int64_t>::max();

LineFacts addressFacts(std::uint16_t node) {
  LineFacts facts;
  facts.kind = LineKind::Address;
  facts.addressParsed = true;
  facts.address = FidoAddress{.zone = 2, .net = 5020, .node = node, .point = 0};
  return facts;
}
// Kind and direction are set from the same argument, so a line cannot say Sent in one and Received
// in the other.
LineFacts transferFacts(std::uint16_t node, Direction direction, std::int64_t size, std::int64_t seconds) {
  LineFacts facts = addressFacts(node);
  facts.kind = direction == Direction::Sent ? LineKind::Sent : LineKind::Received;
  facts.direction = direction;
  facts.size = size;
  facts.seconds = seconds;
  return facts;
}
LineFacts callFacts(std::uint16_t node, CallOutcome outcome) {
  LineFacts facts = addressFacts(node);
  facts.kind = LineKind::SessionDone;
  facts.isCall = true;
  facts.outcome = outcome;
  return facts;
}

// Counts the same lines twice, once straight into the tables and once through the buffer, and
// compares the results. The direct count is the reference, so the cases hold no expected totals,
// and a change to countLine moves both sides' yardstick.
void expectSameCounts(const std::vector<LineFacts>& lines) {
  LogStatistics direct;
  for (const LineFacts& facts : lines) countLine(facts, &direct);
  LogStatistics gathered;
  CountBuffer buffer;
  for (const LineFacts& facts : lines) countLineBuffered(facts, &buffer, &gathered);
  // Counts may still sit in the buffer after the last line; without this flush the gathered tables
  // could lack them.
  flushCounts(&buffer, &gathered);
  EXPECT_EQ(nodeListRows(direct.nodes), nodeListRows(gathered.nodes));
  EXPECT_EQ(direct.totals, gathered.totals);
  EXPECT_EQ(callTableRows(direct.calls), callTableRows(gathered.calls));
}

TEST(CountBuffer, GivesWhatCountingEachLineGives) {
  struct Case {
    const char* name;
    std::vector<LineFacts> lines;
  };
  // The order of lines within a case matters: which line first names an address, and whether a
  // negative size comes before or after the sum nears the limit. Sorting or merging lines would
  // lose what the case tests.
  const Case cases[] = {
      {"a transfer first: the record starts with one session",
       {transferFacts(1, Direction::Received, 10, 1), addressFacts(1), transferFacts(1, Direction::Sent, 5, 1)}},
      {"an address line first", {addressFacts(1), addressFacts(1), transferFacts(1, Direction::Sent, 5, 1)}},
      {"a negative size first", {transferFacts(1, Direction::Sent, -50, -1), transferFacts(1, Direction::Sent, 20, 1)}},
      {"a negative size later",
       {addressFacts(1), transferFacts(1, Direction::Sent, Max64 - 5, 1), transferFacts(1, Direction::Sent, 10, 1),
        transferFacts(1, Direction::Sent, -100, 0), transferFacts(1, Direction::Sent, 7, 0)}},
      {"sums past the limit",
       {addressFacts(1), transferFacts(1, Direction::Received, Max64 - 1000, 2),
        transferFacts(1, Direction::Received, Max64 - 1000, 2), transferFacts(1, Direction::Received, -Max64, 0),
        transferFacts(1, Direction::Received, 3, 0)}},
      {"a negative size behind a positive one, the record at the limit",
       {transferFacts(1, Direction::Sent, Max64, 1), transferFacts(1, Direction::Sent, 10, 0),
        transferFacts(1, Direction::Sent, -5, 0)}},
      {"calls of every outcome",
       {callFacts(1, CallOutcome::IncomingOk), callFacts(1, CallOutcome::IncomingOk),
        callFacts(1, CallOutcome::IncomingFailed), callFacts(1, CallOutcome::OutgoingOk),
        callFacts(2, CallOutcome::OutgoingFailed), addressFacts(2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectSameCounts(c.lines);
  }
}

// More addresses than the buffer has places, interleaved: entries are
// given up and taken in again.
TEST(CountBuffer, ManyInterleavedAddresses) {
  // A fixed seed, with plain remainders in place of a library distribution, draws the same lines
  // on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<LineFacts> lines;
  for (int i = 0; i < 5000; ++i) {
    const auto node = static_cast<std::uint16_t>(random() % 40);
    switch (random() % 4) {
      case 0:
        lines.push_back(addressFacts(node));
        break;
      case 1:
        // About one in ten of these is a third of the limit: three for one address sum to Max64 -
        // 1, and a fourth goes past it.
        lines.push_back(transferFacts(node, Direction::Sent, random() % 10 == 0 ? Max64 / 3 : random() % 1000, 1));
        break;
      case 2:
        lines.push_back(transferFacts(node, Direction::Received, random() % 7 == 0 ? -5 : random() % 1000, 2));
        break;
      default:
        lines.push_back(callFacts(node, static_cast<CallOutcome>(random() % 4)));
        break;
    }
  }
  expectSameCounts(lines);
}

// The entries whose tag matches are the entries in use (the first count)
// holding that tag, by both forms on the same buffers: tags at both ends
// of a signed byte and in between, every count from none to all.
TEST(CountBuffer, FindsTheEntriesTaggedAlikeInBothForms) {
  const std::uint8_t alphabet[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
  std::mt19937 random(29);
  for (int round = 0; round < 20; ++round) {
    CountBuffer buffer;
    // Every place gets a tag, also those beyond the count set below, so a search that ignores the
    // count would report stale matches.
    for (std::uint8_t& tag : buffer.tags) tag = alphabet[random() % std::size(alphabet)];
    // Only the count changes between passes, the tags stay; the end is inclusive so that the full
    // buffer is tried too.
    for (std::size_t count = 0; count <= CountBuffer::Size; ++count) {
      buffer.count = count;
      for (const std::uint8_t tag : alphabet) {
        unsigned expected = 0;
        // Bit i stands for entry i: with tags 01 80 01 and a count of 3, tag 01 gives binary 101,
        // and with a count of 2 only 001. The shift needs Size to be no more than the bits of an
        // unsigned.
        for (std::size_t i = 0; i < count; ++i) expected |= (buffer.tags[i] == tag ? 1u : 0u) << i;
        // ASSERT ends the test at the first mismatch, where later counts would likely repeat it.
        // The tag is widened to unsigned because a uint8_t would print as a character.
        ASSERT_EQ(expected, entriesTaggedPlain(buffer, tag))
            << "plain, count " << count << ", tag " << unsigned{tag} << ", round " << round;
        ASSERT_EQ(expected, entriesTaggedSse2(buffer, tag))
            << "SSE2, count " << count << ", tag " << unsigned{tag} << ", round " << round;
      }
    }
  }
}

}  // namespace
