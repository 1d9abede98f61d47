// The run from start to end.
#include "run/driver.h"

#include <string_view>

#include "analysis/log_scanner.h"
#include "analysis/node_list.h"
#include "platform/platform.h"
#include "report/output_sequence.h"
#include "run/config.h"
#include "run/console.h"

int runProgram(int argc, char** argv) {
  // The handlers go in first, so they are in place for every later step.
  installMemoryHandler();
  installSignalHandlers();
  showBanner();
  const std::string_view argument = argc >= 2 ? std::string_view(argv[1]) : std::string_view();
  // A question mark anywhere in the argument also asks for the usage text; the code below relies
  // on fatalExit not returning.
  if (argc < 2 || argument.find('?') != std::string_view::npos) {
    fatalExit("USAGE: " + fileNamePart(programPath()) + " ConfigFile", ExitUsage);
  }

  clearNodeList();
  clearTrafficTotals();

  consoleEndLine();
  consoleWrite("  Config file: ");
  consoleWrite(upperCase(argument));
  consoleEndLine();

  // The order matters: the report needs both the settings and the scanned log.
  readConfiguration(argument);
  scanLog();
  writeReport();
  return ExitSuccess;
}
