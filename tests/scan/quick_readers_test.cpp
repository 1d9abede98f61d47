// The quick readings of a transfer's numbers and class held to their plain
// twins (transferSizeOf, transferRateOf, classifyTraffic) on the same texts.
#include "scan/quick_readers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "analysis/log_line.h"

namespace {

// Sizes and rates as binkd writes them (the quick way's own), and every
// other text (the twin's).
TEST(QuickReaders, NumbersAsThePlainReadingsGiveThem) {
  const char* const texts[] = {"0",
                               "5",
                               "0005",
                               "123456789012345678",
                               "1234567890123456789",
                               "9223372036854775807",
                               "9223372036854775808",
                               "99999999999999999999",
                               "1346.00",
                               "0.5",
                               "12.",
                               ".5",
                               "1.2.3",
                               "123456789012345",
                               "1234567890123456",
                               "12345678901234.5",
                               "1234567890123.45",
                               "000000000000001.5",
                               "+5",
                               "-5",
                               " 5",
                               "5 ",
                               "1e3",
                               "$10",
                               "",
                               "x",
                               "1,5",
                               "0.000000000000001",
                               "10.10",
                               "999999999999999.0",
                               "0.0",
                               "00.00"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(transferSizeOf(text), quickSizeOf(text));
    EXPECT_EQ(transferRateOf(text), quickRateOf(text));
  }
  std::mt19937 random(31);
  const std::string alphabet = "0123456789.";
  for (int round = 0; round < 100000; ++round) {
    std::string text;
    for (std::size_t i = random() % 20; i > 0; --i) text += alphabet[random() % alphabet.size()];
    ASSERT_EQ(transferSizeOf(text), quickSizeOf(text)) << text;
    ASSERT_EQ(transferRateOf(text), quickRateOf(text)) << text;
  }
}

// Names with extensions of every kind the lists tell apart, and random
// names whose last four bytes are a dot and three of a small alphabet
// (the quick way's case) or are not.
TEST(QuickReaders, ClassAsClassifyTrafficGivesIt) {
  const char* const names[] = {"0000abcd.PKT", "0000abcd.pkt", "139c00c8.out",
                               "139c00c8.CUT", "x.pk",         "x.C",
                               "x.T O",        "00001234.MO0", "00001234.su9",
                               "x.A",          "x.MOX",        "readme.TXT",
                               "README",       "name.",        "",
                               "x.OM",         "a.pkt.zip",    "/var/spool/ftn/outb/139c00c8.out",
                               "dir.pkt/name", "dir\\x.pkt",   "x.p t",
                               "x..pk"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(classifyTraffic(name), quickClassOf(name));
  }
  std::mt19937 random(37);
  const std::string alphabet = "pktoudhcmwesafrPKTOUMW0./\\ ";
  for (int round = 0; round < 100000; ++round) {
    std::string name = "n";
    for (std::size_t i = random() % 6; i > 0; --i) name += alphabet[random() % alphabet.size()];
    ASSERT_EQ(classifyTraffic(name), quickClassOf(name)) << name;
  }
}

}  // namespace
