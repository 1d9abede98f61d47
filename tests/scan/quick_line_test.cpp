// What the vector engines read from a line (readLineQuick, from each
// engine's searches and the quick readers) held to what the meaning reads from it
// (readLogLine), fact by fact, on binkd's lines and on lines made to fool
// the quick ways.
#include "scan/quick_line.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "analysis/log_line.h"
#include "support/scan_engines.h"

namespace {

void expectFactsAlike(const LineFacts& plain, const LineFacts& quick);

void expectSameFacts(const std::string& line) {
  const LogLine logLine = logLineOf(line);
  const LineFacts plain = readLogLine(logLine);
  for (const ScanEngine engine : scanEnginesToTest()) {
    if (engine == ScanEngine::Plain) continue;
    SCOPED_TRACE(scanEngineName(engine));
    expectFactsAlike(plain, readLineQuick(bodiesOf(engine), logLine));
  }
}

void expectFactsAlike(const LineFacts& plain, const LineFacts& quick) {
  EXPECT_EQ(plain.kind, quick.kind);
  EXPECT_EQ(plain.addressParsed, quick.addressParsed);
  EXPECT_EQ(plain.address, quick.address);
  EXPECT_EQ(plain.size, quick.size);
  EXPECT_EQ(plain.seconds, quick.seconds);
  EXPECT_EQ(plain.trafficClass, quick.trafficClass);
  EXPECT_EQ(plain.isCall, quick.isCall);
  EXPECT_EQ(plain.outcome, quick.outcome);
  EXPECT_EQ(plain.day, quick.day);
  EXPECT_TRUE(plain == quick);
}

TEST(QuickLine, ReadsWhatTheMeaningReadsOnChosenLines) {
  const std::string lines[] = {
      "",
      "+ 16 Dec 14:39:11 [26588] rcvd: d6a0b9ec.pkt (1346, 1346.00 CPS, 2:5020/200@fidonet)",
      "+ 16 Dec 14:39:09 [26588] sent: /full/local/path/139c00c8.out (870, 870.00 CPS, 2:5020/200@fidonet)",
      "+ 16 Dec 14:39:09 [26588] sent: my file (final).we3 (870, 0.57 CPS, 2:5020/200.7@fidonet)   ",
      "+ 16 Dec 14:39:09 [26588] sent: " + std::string(400, 'p') + ".tic (12345678901234567, 1.5 CPS, 2:1/1)",
      "+ 16 Dec 14:39:09 [26588] rcvd: x.zip (1234567890123456789, 123456789012345.5 CPS, 2:1/1)",
      "+ 16 Dec 14:39:09 [26588] rcvd: x.zip (1234, 617.00 CPS, " + std::string(80, '9') + ")",
      "+ 16 Dec 14:39:09 [26588] rcvd: x.zip (-1234, 617 CPS, 2:1/1)",
      "+ 16 Dec 14:39:09 [26588] rcvd: x.zip 1234, 617 CPS, 2:1/1)",
      "+ 16 Dec 14:39:09 [26588] addr: 2:5020/200@fidonet",
      "+ 16 Dec 14:39:09 [26588] done (from 2:5020/100@fidonet, OK, S/R: 1/1 (5/5 bytes))",
      "+ 16 Dec 14:39:09 [26588] done (to 2:5020/100@fidonet, failed, S/R: 0/0 (0/0 bytes))",
      "? 16 Dec 14:39:09 [26588] connection to 2:5020/100@fidonet failed: refused",
      "- 16 Dec 14:39:09 [26588] SYS rcvd: forged.pkt (9, 9.00 CPS, 2:9/9@fidonet)",
      "rcvd: a b c d e f",
      "a b c d e rcvd:",
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    expectSameFacts(line);
  }
}

// Random lines of a transfer's own bytes behind a marker, at every length
// to beyond the 255 bytes a head or a tail holds.
TEST(QuickLine, ReadsWhatTheMeaningReadsOnRandomLines) {
  const std::string alphabet = "  (),.CPS0123456789:/@xpkt";
  const std::string markers[] = {"rcvd: ", "sent: ", "addr: ", "done (from ", "connection to "};
  std::mt19937 random(53);
  for (int round = 0; round < 20000; ++round) {
    std::string line = "+ 16 Dec 14:39:09 [1] " + markers[random() % std::size(markers)];
    for (std::size_t i = random() % 300; i > 0; --i) line += alphabet[random() % alphabet.size()];
    if (round % 2 == 0)
      line += " (" + std::to_string(random()) + ", " + std::to_string(random() % 1000) + ".5 CPS, 2:1/1)";
    SCOPED_TRACE(line);
    expectSameFacts(line);
    if (HasFailure()) return;
  }
}

}  // namespace
