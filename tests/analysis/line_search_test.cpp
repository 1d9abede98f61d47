/*
 * Compares the searches for a line's kind and words with plain searches that serve as the
 * reference. Both tests hand their lines to one helper, which repeats its checks for each entry of
 * searchWays(): an empty entry calls the functions that take no vector form, any other names the
 * form to use. The end of the marker is checked within the first 255 bytes, the transfer and call
 * words over the whole line.
 */
#include "analysis/line_search.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/log_statistics.h"
#include "support/plain_line_kind.h"
#include "support/vector_forms.h"
#include "text/text.h"

namespace {

void expectSameAsPlainSearches(const std::string& line) {
  for (const std::optional<VectorForm> way : searchWays()) {
    SCOPED_TRACE(wayName(way));
    std::size_t markerEnd = 0;
    const LineKind kind = way ? lineKindOfWith(*way, line, &markerEnd) : lineKindOf(line, &markerEnd);
    EXPECT_EQ(plainLineKind(line), kind);
    const std::string_view head = std::string_view(line).substr(0, 255);
    const std::string_view word6 = nthWordView(6, head, LogWordDelimiters);
    if (kind != LineKind::Other) {
      // The views point into the line itself, so the pointer difference is the offset just behind
      // word 6.
      EXPECT_EQ(static_cast<std::size_t>(word6.data() + word6.size() - head.data()), markerEnd);
    }
    const TransferWords words = way ? findTransferWordsWith(*way, line) : findTransferWords(line);
    EXPECT_EQ(nthWordView(7, line, LogWordDelimiters), words.name);
    EXPECT_EQ(nthWordView(8, line, LogWordDelimiters), words.sizeWord);
    // Rate and address are split at other delimiters than name and size, so that the address comes
    // without its closing parenthesis.
    EXPECT_EQ(nthWordView(9, line, TransferDelimiters), words.rate);
    EXPECT_EQ(nthWordView(11, line, TransferDelimiters), words.address);
    const CallWords call = way ? findCallWordsWith(*way, line) : findCallWords(line);
    EXPECT_EQ(nthWordView(7, line, LogWordDelimiters), call.direction);
    EXPECT_EQ(nthWordView(8, line, LogWordDelimiters), call.address);
    EXPECT_EQ(nthWordView(9, line, LogWordDelimiters), call.outcome);
  }
}

TEST(LineSearch, AgreesWithPlainSearchesOnChosenLines) {
  // Several lines put word borders next to multiples of 64: with 63 x the blank is byte 63 and the
  // y run fills bytes 64 to 127.
  const std::string lines[] = {
      "",
      "addr:",
      "rcvd:",
      "xsent:",
      "sent",
      ":addr",
      "+ 16 Dec 14:39:11 [26588] rcvd: d6a0b9ec.pkt (1346, 1346.00 CPS, 2:5020/200@fidonet)",
      "+ 16 Dec 14:39:09 [26588] sent: /full/local/path/139c00c8.out (870, 870.00 CPS, 2:5020/200@fidonet)",
      "+ 16 Dec 14:39:09 [26588] addr: 2:5020/200@fidonet",
      "  16 Dec 15:55:10 [10089] session closed, quitting...",
      "      leading   blanks   and    runs (( of )) parens   rcvd:  x  (1,  2  CPS,  3:4/5)   ",
      "a b c d e f g h i j k l m n o p q r s t u v w x y z",
      "(((((((((((((((((((((((((((((((((((((((((((((((((((",
      std::string(63, 'x') + " " + std::string(64, 'y') + " rcvd: a (1, 2 CPS, 3:4/5)",
      std::string(200, ' ') + "a b c d e f g h i j k",
      std::string(300, 'q') + " addr: 2:1/1",
      std::string(250, 'x') + "sent:",
      std::string(251, 'x') + "sent:",
      std::string(64, ' ') + std::string(64, 'z') + std::string(64, ' ') + "1 2 3 4 5 6 7 8 9 10 11",
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    expectSameAsPlainSearches(line);
  }
}

// Random lines from a small alphabet that makes words, markers and parentheses
// likely, at every length up to beyond 255 (so every 16-byte group boundary
// and mask word boundary is met).
TEST(LineSearch, AgreesWithPlainSearchesOnRandomLines) {
  const std::string alphabet = "  ()adrcvsent:x.1@/";
  std::mt19937 random(3);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (std::size_t length = 0; length <= 300; ++length) {
    for (int round = 0; round < 40; ++round) {
      std::string line;
      for (std::size_t i = 0; i < length; ++i) line += alphabet[pick(random)];
      // The remainder is at most length - 5, so the five characters fit and the length stays as it
      // was.
      if (round % 4 == 0 && length >= 5) line.replace(pick(random) % (length - 4), 5, "rcvd:");
      SCOPED_TRACE(line);
      expectSameAsPlainSearches(line);
      // The helper's checks do not stop the test, so it ends here at the first line that differs.
      if (HasFailure()) return;
    }
  }
}

}  // namespace
