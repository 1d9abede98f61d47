// Long paths end to end, both flavours: a PKTPATH or LOGFILE longer than 79
// characters is used whole. Cut, a PKTPATH lost its separator or its end and
// the report landed beside the directory; a LOGFILE named another log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace {

// A relative directory path of exactly the length, under spool/.
std::string directoryOfLength(std::size_t length) { return "spool/" + std::string(length - 6, 'd'); }

// A relative log path of exactly the length, ending in binkd.log.1: cut to
// 79 characters the longer ones name another file (.../binkd.log for 81).
std::string logPathOfLength(std::size_t length) { return "logs/" + std::string(length - 5 - 12, 'l') + "/binkd.log.1"; }

// A log of another link, put where a cut LOGFILE would point.
constexpr const char* OtherLog =
    "\n"
    "+ 16 Dec 10:00:00 [100] addr: 2:5020/999@fidonet\n"
    "+ 16 Dec 10:00:01 [100] rcvd: 0badf00d.pkt (77, 77.00 CPS, 2:5020/999@fidonet)\n";

struct PathCase {
  const char* name;
  std::size_t length;
  bool asciiOutput;
};

const PathCase PacketPathCases[] = {
    {"Packet79", 79, false},
    {"Packet80", 80, false},
    {"Packet200", 200, false},
    // "PKTPATH " and the value fill the 255 characters of the line.
    {"Packet247", 247, false},
    {"Ascii79", 79, true},
    {"Ascii80", 80, true},
    {"Ascii200", 200, true},
    {"Ascii247", 247, true},
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

class LongPacketPath : public testing::TestWithParam<std::tuple<Flavour, PathCase>> {};

TEST_P(LongPacketPath, TheReportLandsInsideTheDirectory) {
  const auto& [flavour, c] = GetParam();
  TempDir dir;
  const std::string packetPath = directoryOfLength(c.length);
  ASSERT_EQ(c.length, packetPath.size());
  std::filesystem::create_directories(dir / packetPath);
  writeFile(dir / "binkd.log", BinkdLog);
  std::string config = "LOGFILE binkd.log\r\nADDRESS 2:5020/100\r\nPKTPATH " + packetPath + "\r\n";
  if (c.asciiOutput) config += "ASCIIOUT\r\n";
  writeFile(dir / "week.cfg", config);

  const RunResult result = runOnWeekConfig(flavour, dir.path());
  ASSERT_EQ(0, result.exitCode) << result;

  // Nothing beside the directory, in spool/ or in the working directory.
  EXPECT_EQ(std::vector<std::string>{packetPath.substr(6)}, listDirectory(dir / "spool"));
  EXPECT_EQ((std::vector<std::string>{"binkd.log", "spool", "week.cfg"}), listDirectory(dir.path()));
  const std::vector<std::string> names = listDirectory(dir / packetPath);
  ASSERT_EQ(1u, names.size());
  if (c.asciiOutput) {
    EXPECT_EQ("week.VQL", names[0]);
    EXPECT_NE(std::string::npos, readFileBytes(dir / packetPath / names[0]).find("2:5020/200.0"));
  } else {
    EXPECT_TRUE(isPacketName(names[0], ".PKT")) << names[0];
    EXPECT_EQ("", packetProblem(readFileBytes(dir / packetPath / names[0])));
  }
}

INSTANTIATE_TEST_SUITE_P(Flavours, LongPacketPath,
                         testing::Combine(testing::Values(Flavour::Dos, Flavour::Os2),
                                          testing::ValuesIn(PacketPathCases)),
                         [](const testing::TestParamInfo<std::tuple<Flavour, PathCase>>& info) {
                           return flavourName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

class LongLogFile : public testing::TestWithParam<std::tuple<Flavour, std::size_t>> {};

// The log at the whole path is read, not the one where its first 79
// characters point.
TEST_P(LongLogFile, TheWholePathIsRead) {
  const auto& [flavour, length] = GetParam();
  TempDir dir;
  const std::string logFile = logPathOfLength(length);
  ASSERT_EQ(length, logFile.size());
  writeFile(dir / logFile, BinkdLog);
  writeFile(dir / logFile.substr(0, 79), OtherLog);
  writeFile(dir / "week.cfg", "LOGFILE " + logFile + "\r\nASCIIOUT\r\n");

  const RunResult result = runOnWeekConfig(flavour, dir.path());
  ASSERT_EQ(0, result.exitCode) << result;
  const std::string report = readFileBytes(dir / "week.VQL");
  EXPECT_NE(std::string::npos, report.find("2:5020/200.0")) << report;
  EXPECT_EQ(std::string::npos, report.find("2:5020/999")) << report;
}

INSTANTIATE_TEST_SUITE_P(Flavours, LongLogFile,
                         testing::Combine(testing::Values(Flavour::Dos, Flavour::Os2),
                                          // 247: "LOGFILE " and the value fill the line.
                                          testing::Values(std::size_t{81}, std::size_t{200}, std::size_t{247})),
                         [](const testing::TestParamInfo<std::tuple<Flavour, std::size_t>>& info) {
                           return flavourName(std::get<0>(info.param)) + "_" + std::to_string(std::get<1>(info.param));
                         });

}  // namespace
