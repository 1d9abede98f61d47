// Splits the scanner's time into its parts, on one log and read size:
//   voql_scan_bench read  LOG [BUFFER]   read() of BUFFER bytes to the end
//   voql_scan_bench lines LOG [BUFFER]   the log's bytes in order (gunzipped
//                                        when gzip) split into lines by the
//                                        text layer's rules, one thread
//   voql_scan_bench marks LOG [BUFFER]   the lines and the marker search only
//                                        (SSE2)
//   voql_scan_bench scan  LOG [BUFFER]   the lines and the analysis of each,
//                                        as the plain engine counts it, one
//                                        thread
//   voql_scan_bench log   LOG [BUFFER [ENGINE [STRETCHES]]]
//                                        scanLog: the program's own pass on
//                                        the engine named (plain, SSE2, AVX2;
//                                        default the fastest available), in
//                                        the stretches given (default 0: as
//                                        many as help on this machine)
// and prints the elapsed seconds, to show where a run's time goes. BUFFER
// defaults to the size the program reads the log with (LogReadSize). A
// build without the vector engines has no mode marks.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/log_line.h"
#include "analysis/log_statistics.h"
#include "analysis/stamp_keeper.h"
#include "platform/byte_source.h"
#include "platform/read_file.h"
#include "scan/log_scanner.h"
#include "scan/scan_engine.h"
#include "scan/stretch_scan.h"
#include "text/line_rules.h"
#if defined(VOQL_VECTOR_ENGINES)
#include "scan/line_search.h"
#endif

namespace {

// What is done with each line in the modes that read the lines here.
enum class LineWork { None, Marks, Count };

// The lines of the log at path read by the text layer's rules from its
// bytes in order, in buffers of bufferSize, each given the work; their
// count, or -1 when the log does not open or a read fails.
long long readLines(const char* path, std::size_t bufferSize, LineWork work) {
  ReadFile file;
  int osError = 0;
  if (!openReadFile(path, &file, &osError)) return -1;
  ByteSource* source = openDetectingByteSource(file.fd);
  std::vector<char> buffer(bufferSize);
  LineCarry carry;
  StretchScan stretch;
  StampKeeper stamps;
  unsigned found = 0;
  long long lines = 0;
  const auto take = [&](const TextLine& line) {
    ++lines;
    if (work == LineWork::Count) countTextLine(line, &stamps, &stretch);
#if defined(VOQL_VECTOR_ENGINES)
    if (work == LineWork::Marks) found += static_cast<unsigned>(lineKindOfSse2(line.head));
#endif
  };
  bool failed = false;
  for (bool ended = false; !ended;) {
    const ByteRead got = readBytes(*source, buffer.data(), buffer.size());
    if (got.error != 0) failed = true;
    if (got.size == 0) break;
    const std::string_view bytes(buffer.data(), got.size);
    std::size_t at = 0;
    TextLine line;
    LineStep step;
    while ((step = nextLine(bytes, &at, &carry, &line)) == LineStep::Line) take(line);
    ended = step == LineStep::TextEnded;
  }
  TextLine last;
  if (unfinishedLine(&carry, &last)) take(last);
  closeByteSource(source);
  closeReadFile(&file);
  if (work == LineWork::Marks) std::printf("line kinds %u\n", found);
  if (work == LineWork::Count)
    std::printf("mail received %lld\n", static_cast<long long>(stretch.state.statistics.totals.mailReceivedCount));
  return failed ? -1 : lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 6) {
    std::fprintf(stderr, "usage: %s read|lines|marks|scan|log LOG [BUFFER [ENGINE [STRETCHES]]]\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  const char* path = argv[2];
  const std::size_t bufferSize = argc >= 4 ? std::strtoull(argv[3], nullptr, 10) : LogReadSize;
  if (bufferSize == 0) {
    std::fprintf(stderr, "BUFFER must be above 0\n");
    return 2;
  }
  ScanEngine engine = fastestScanEngine();
  if (argc >= 5) {
    bool named = false;
    for (const ScanEngine e : AllScanEngines) {
      if (std::string_view(argv[4]) == scanEngineName(e)) {
        engine = e;
        named = true;
      }
    }
    if (!named || !scanEngineAvailable(engine)) {
      std::fprintf(stderr, "engine %s: not in this build or not on this processor\n", argv[4]);
      return 2;
    }
  }
  const unsigned stretches = argc == 6 ? static_cast<unsigned>(std::strtoul(argv[5], nullptr, 10)) : 0;
#if !defined(VOQL_VECTOR_ENGINES)
  if (mode == "marks") {
    std::fprintf(stderr, "mode marks: not in a build without the vector engines\n");
    return 2;
  }
#endif
  const auto start = std::chrono::steady_clock::now();
  long long lines = 0;
  if (mode == "read") {
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) return 1;
    std::vector<char> buffer(bufferSize);
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) lines += got;
    ::close(fd);
  } else if (mode == "log") {
    ScanSettings settings;
    settings.engine = engine;
    settings.hashSeed = 0x243F6A8885A308D3ull;
    settings.readSize = bufferSize;
    settings.stretches = stretches;
    LogStatistics statistics;
    int osError = 0;
    if (!scanOneLog(path, settings, &statistics, &osError)) return 1;
    lines = statistics.lines;
  } else if (mode == "lines" || mode == "marks" || mode == "scan") {
    lines = readLines(path, bufferSize,
                      mode == "marks"  ? LineWork::Marks
                      : mode == "scan" ? LineWork::Count
                                       : LineWork::None);
    if (lines < 0) return 1;
  } else {
    std::fprintf(stderr, "mode %s: not one of read, lines, marks, scan, log\n", mode.c_str());
    return 2;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s %zu %s: %.3f s (%lld %s)\n", mode.c_str(), bufferSize, scanEngineName(engine), seconds, lines,
              mode == "read" ? "bytes" : "lines");
  return 0;
}
