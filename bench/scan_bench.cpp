// Splits the scanner's time into its parts, on one log and read size:
//   voql_scan_bench read  LOG [BUFFER]   read() of BUFFER bytes to the end
//   voql_scan_bench lines LOG [BUFFER]   the text file reader, line by line (each
//                                        fill marked on the reading thread as
//                                        the scan marks it)
//   voql_scan_bench marks LOG [BUFFER]   the reader and the marker search only
//   voql_scan_bench scan  LOG [BUFFER]   the reader and the analysis of every line
//   voql_scan_bench log   LOG [BUFFER [ENGINE]]
//                                        scanLog: the program's own pass on
//                                        the engine named (plain, SSE2, AVX2;
//                                        default the fastest available)
// and prints the elapsed seconds, to show where a run's time goes. BUFFER
// defaults to the size the program reads the log with (LogReadSize). A
// build without the vector engines has the modes read and log alone.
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
#include "platform/text_file.h"
#include "scan/log_scanner.h"
#include "scan/scan_engine.h"
#if defined(VOQL_VECTOR_ENGINES)
#include "scan/fill_scan.h"
#include "scan/line_search.h"
#endif

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: %s read|lines|marks|scan|log LOG [BUFFER [ENGINE]]\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  const char* path = argv[2];
  const std::size_t bufferSize = argc >= 4 ? std::strtoull(argv[3], nullptr, 10) : LogReadSize;
  ScanEngine engine = fastestScanEngine();
  if (argc == 5) {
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
  const auto start = std::chrono::steady_clock::now();
  long long lines = 0;
  if (mode == "read") {
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) return 1;
    std::vector<char> buffer(bufferSize);
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) lines += got;
    ::close(fd);
  } else if (mode == "log") {
    lines = scanLog(path, bufferSize, ScanExtent{}, engine).lines;
  } else {
#if defined(VOQL_VECTOR_ENGINES)
    Fills fills;
    fills.forms = formsOf(engine == ScanEngine::Plain ? fastestScanEngine() : engine);
    reserveMarks(bufferSize, &fills);
    TextFile file;
    int osError = 0;
    const TextFileReading reading{.blockSize = bufferSize,
                                  .detectGzip = true,
                                  .blocksHeld = FillsHeld,
                                  .work = BlockWork{.mark = markLines, .context = &fills}};
    if (!openTextFile(path, reading, &file, &osError)) {
      return 1;
    }
    const bool analyse = mode == "scan";
    const bool marks = mode == "marks";
    unsigned found = 0;
    LogStatistics statistics;
    std::string_view line;
    readTextLine(&file, &line);
    lines = 1;
    for (;;) {
      if (analyse) countLine(readLogLine(logLineOf(line)), &statistics);
      if (marks) found += static_cast<unsigned>(lineKindOfSse2(line));
      if (textFileAtEnd(&file)) break;
      readTextLine(&file, &line);
      ++lines;
    }
    closeTextFile(&file);
    if (marks) std::printf("line kinds %u\n", found);
#else
    std::fprintf(stderr, "mode %s: not in a build without the vector engines\n", mode.c_str());
    return 2;
#endif
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s %zu %s: %.3f s (%lld %s)\n", mode.c_str(), bufferSize, scanEngineName(engine), seconds, lines,
              mode == "read" ? "bytes" : "lines");
  return 0;
}
