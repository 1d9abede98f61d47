// The fault matrix's rows that write a gigabyte log (label "slow": a local
// run may leave them out, CI runs them): noise of 1 GB, and one line of
// 100 MB. fault_matrix.h has the check every row goes through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/fault_matrix.h"

namespace {

// 1 GB of noise: every byte value but Ctrl-Z (which would end the file at
// once, within the first few hundred bytes), then one last line whose stamp
// holds a zero byte, which becomes the end of the analysed period. Returns
// the number of lines the reader makes of it: CR, LF and CR LF end a line.
constexpr std::uint64_t NoiseSize = 1000u * 1000u * 1000u;
constexpr char NoiseTailBytes[] = "\r\n+ 16\0Dec 14:39:09 [1] end of the noise\r\n";
constexpr std::string_view NoiseTail(NoiseTailBytes, sizeof NoiseTailBytes - 1);

struct LineCounter {
  std::uint64_t lineEnds = 0;
  bool afterCarriageReturn = false;
  unsigned char last = 0;

  void add(unsigned char byte) {
    if (byte == '\r' || (byte == '\n' && !afterCarriageReturn)) ++lineEnds;
    afterCarriageReturn = byte == '\r';
    last = byte;
  }
  // A last line without its end counts too.
  std::uint64_t lines() const { return lineEnds + (last == '\r' || last == '\n' ? 0 : 1); }
};

std::uint64_t writeNoiseLog(const fs::path& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) throw std::runtime_error("cannot create " + path.string());
  std::vector<unsigned char> chunk(1 << 20);
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  LineCounter counter;
  for (std::uint64_t written = 0; written < NoiseSize; written += chunk.size()) {
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), NoiseSize - written));
    for (std::size_t i = 0; i < size; ++i) {
      // xorshift64*: fast, and the same noise every time.
      state ^= state >> 12;
      state ^= state << 25;
      state ^= state >> 27;
      chunk[i] = static_cast<unsigned char>((state * 0x2545F4914F6CDD1Du) >> 56);
      if (chunk[i] == 26) chunk[i] = 27;
      counter.add(chunk[i]);
    }
    if (std::fwrite(chunk.data(), 1, size, out) != size) {
      std::fclose(out);
      throw std::runtime_error("cannot write " + path.string());
    }
  }
  for (const char c : NoiseTail) counter.add(static_cast<unsigned char>(c));
  if (std::fwrite(NoiseTail.data(), 1, NoiseTail.size(), out) != NoiseTail.size() || std::fclose(out) != 0) {
    throw std::runtime_error("cannot write " + path.string());
  }
  return counter.lines();
}

// One line of 100 MB: the reader keeps its first 255 characters and must
// not take anything behind them for a line of its own (the filler is full
// of transfer lines for 9:9/9 that must not count), then a normal line.
void writeHugeLineLog(const Scene& scene) {
  std::string log = "+ 16 Dec 14:39:09 [1] addr: 2:5020/200 " + std::string(300, 'y');
  const std::string filler = " addr: 9:9/9 rcvd: x.pkt (5, 5.00 CPS, 9:9/9)";
  while (log.size() < 100u * 1000u * 1000u) log += filler;
  log += "\n+ 16 Dec 14:39:10 [1] rcvd: a.pkt (1346, 1346.00 CPS, 2:5020/200@fidonet)\n";
  writeFile(scene.dir / scene.logFile, log);
}

const FaultRow Rows[] = {
    {.name = "OneGigabyteOfNoise",
     .prepare =
         [](Scene& s) {
           s.logLines = writeNoiseLog(s.dir / s.logFile);
           // Generous: the sanitizer build reads it too.
           s.timeLimit = std::chrono::seconds(480);
         },
     .dosExitCode = 0,
     .os2ExitCode = 0,
     .wholePackets = 1,
     .check =
         [](const Scene& s, const RunResult& result) {
           EXPECT_TRUE(endsWithPattern(result.output, " Process line: " + std::to_string(s.logLines) +
                                                          " total lines\n  Output type: .PKT\n"
                                                          "  Written: inbound/########.PKT\n"))
               << result;
           // The zero of the last stamp is a blank in the message text, which
           // goes on to its own end (the packet's check above).
           const std::vector<std::string> names = listDirectory(s.inbound);
           ASSERT_EQ(1u, names.size());
           EXPECT_NE(std::string::npos, readFileBytes(s.inbound / names[0]).find(" to 16 Dec 14:39:09\r"));
         }},
    {.name = "OneLineOf100Megabytes",
     .prepare =
         [](Scene& s) {
           s.asciiOutput = true;
           writeHugeLineLog(s);
         },
     .dosExitCode = 0,
     .os2ExitCode = 0,
     .consoleEnd = " Process line: 2 total lines\n  Output type: ASCII\n  Written: inbound/week.VQL\n",
     .asciiReport = "week.VQL",
     .check =
         [](const Scene& s, const RunResult&) {
           const std::string report = readFileBytes(s.inbound / "week.VQL");
           EXPECT_NE(std::string::npos, report.find("\xB3"
                                                    "2:5020/200.0           \xB3     1  \xB3"
                                                    "          1,346\xB3"))
               << report;
           EXPECT_EQ(std::string::npos, report.find("9:9/9")) << report;
         }},
};

TEST_P(FaultMatrix, ExitMessageAndWhatIsLeft) {
  const auto& [flavour, row] = GetParam();
  checkFaultRow(flavour, row);
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrix,
                         testing::Combine(testing::Values(Flavour::Dos, Flavour::Os2), testing::ValuesIn(Rows)),
                         rowName<FaultRow>);

}  // namespace
