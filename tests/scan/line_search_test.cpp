// The SSE2 searches in one line held to their plain twins of the meaning
// (lineKindOf, callWordsOf) on the same lines.
#include "scan/line_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/log_line.h"

namespace {

void expectSameAsPlainSearches(const std::string& line) {
  std::size_t plainEnd = 0;
  std::size_t fastEnd = 0;
  const LineKind kind = lineKindOf(line, &plainEnd);
  EXPECT_EQ(kind, lineKindOfSse2(line, &fastEnd));
  if (kind != LineKind::Other) {
    EXPECT_EQ(plainEnd, fastEnd);
  }
  const CallWords plainCall = callWordsOf(line);
  const CallWords call = callWordsOfSse2(line);
  EXPECT_EQ(plainCall.direction, call.direction);
  EXPECT_EQ(plainCall.address, call.address);
  EXPECT_EQ(plainCall.outcome, call.outcome);
}

TEST(LineSearch, AgreesWithPlainSearchesOnChosenLines) {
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
      // Words that differ from a marker only behind its first 8 bytes, or
      // only in its length.
      "+ 16 Dec 14:39:09 [26588] connectixn to 2:5020/200@fidonet failed: refused",
      "+ 16 Dec 14:39:09 [26588] connectioN to 2:5020/200@fidonet failed: refused",
      "+ 16 Dec 14:39:09 [26588] connections to 2:5020/200@fidonet failed: refused",
      "+ 16 Dec 14:39:09 [26588] addr:: 2:5020/200@fidonet",
      "+ 16 Dec 14:39:09 [26588] don 2:5020/200@fidonet",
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
      if (round % 4 == 0 && length >= 5) line.replace(pick(random) % (length - 4), 5, "rcvd:");
      SCOPED_TRACE(line);
      expectSameAsPlainSearches(line);
      if (HasFailure()) return;
    }
  }
}

}  // namespace
