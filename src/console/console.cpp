// The banner and the fatal exit.
#include "console/console.h"

#include <cstdint>

#include "platform/platform.h"

namespace {

constexpr std::uint8_t White = 15;
constexpr std::uint8_t Red = 4;
constexpr std::uint8_t Blue = 1;
constexpr std::uint8_t Black = 0;
constexpr int BlockWidth = 5;

void writeBlock(std::uint8_t foreground, std::uint8_t background) {
  consoleSetTextColour(foreground);
  consoleSetBackground(background);
  consoleWriteHalfBlocks(BlockWidth);
  consoleFlush();
  // Back to the terminal's own colours, which no colour number names
  // exactly (a light terminal is not grey on black).
  consoleResetColours();
}

}  // namespace

Text versionText() {
  return longToText(ProgramVersion.major) + "." + longToText(ProgramVersion.minor);
}

Text unopenedFileMessage(std::string_view path, int osError) {
  const Text shown = "File " + Text(path);
  if (osErrorMeansNoSuchFile(osError)) return shown + " not found.";
  return shown + " cannot be read: " + osErrorReason(osError) + ".";
}

void showBanner() {
  consoleEndLine();
  writeBlock(White, Red);
  consoleWrite("  Vorquel. v");
  consoleWrite(versionText());
  consoleWrite(" (");
  consoleWrite(PlatformLabel);
  consoleWrite(")");
  consoleEndLine();
  writeBlock(Blue, Black);
  consoleWrite("  ");
  consoleWrite(NoticeText);
  consoleEndLine();
}

void fatalExit(std::string_view message, int exitCode) {
  consoleEndLine();
  consoleWriteError(message);
  consoleEndErrorLine();
  consoleEndErrorLine();
  exitProgram(exitCode);
}
