#include "report/packet_output.h"

#include <cerrno>
#include <cstdint>

#include "platform/platform.h"
#include "report/output_sequence.h"
#include "report/packet.h"
#include "text/time_stamp.h"

namespace {

// The temporary name lies up to 599 seconds before now, a further ".PKT"
// name up to 59 seconds after: spread so that runs started together seldom
// meet on one name.
constexpr std::uint32_t TemporarySpread = 600;
constexpr std::uint32_t RenameSpread = 60;

// A name that is taken is the normal obstacle in a busy inbound, and the
// next draw is one system call away, so it gets many attempts: even when
// all but one of the 600 temporary names are taken, 10000 draws all miss
// with a chance of about 1 in 17 million (of the 60 rename names, all but
// one taken: far less), and 10000 attempts take milliseconds.
constexpr int MaxTakenNameAttempts = 10000;
// Any other failure (packetPath missing or read-only, disk full, the
// temporary file gone) does not go away with another name; a few attempts
// let a passing one clear, then the run ends at once.
constexpr int MaxOtherFailures = 3;

struct AttemptCount {
  int takenNames = 0;
  int otherFailures = 0;
};

// Counts one failed attempt; true when the bound for its kind is reached.
bool attemptsExhausted(AttemptCount* count, int osError) {
  if (osError == EEXIST) return ++count->takenNames >= MaxTakenNameAttempts;
  return ++count->otherFailures >= MaxOtherFailures;
}

// Creates the packet under a fresh temporary name. Exclusive: a file of
// that name may be another run's packet being written.
Text createTemporaryPacket(const Text& packetPath, OutputFile* file) {
  AttemptCount count;
  for (;;) {
    const std::uint32_t r = randomBelow(TemporarySpread);
    const std::uint32_t t = unixSeconds();
    const Text name = packetFileName(packetPath, t - r, ".VQL");
    int osError = 0;
    if (createOutputFile(name, CreateMode::Exclusive, file, &osError)) return name;
    if (attemptsExhausted(&count, osError)) ioErrorReport(IoOperation::Create, name, osError);
  }
}

// Gives the closed packet a ".PKT" name that no file has. Never replaces:
// an existing .PKT is mail the tosser has not read yet. When the bound is
// reached the packet stays under its temporary name; the report names it
// and the last name it could not take. Returns the name it took.
Text renameToPacket(const Text& packetPath, const Text& temporaryName) {
  AttemptCount count;
  Text name = packetFileName(packetPath, unixSeconds(), ".PKT");
  int osError = 0;
  while (!renameNoReplace(temporaryName, name, &osError)) {
    if (attemptsExhausted(&count, osError)) {
      ioErrorReport(IoOperation::Rename, temporaryName + " -> " + name, osError);
    }
    const std::uint32_t r = randomBelow(RenameSpread);
    const std::uint32_t t = unixSeconds();
    name = packetFileName(packetPath, t + r, ".PKT");
  }
  return name;
}

}  // namespace

Text writePacketReport(const ReportSettings& settings, std::string_view body) {
  OutputFile file;
  const Text temporaryName = createTemporaryPacket(settings.packetPath, &file);
  // One reading serves the header date, the message date and the serial,
  // so the three agree even when the clock passes midnight in between.
  const LocalDate date = readLocalDate();
  const LocalTime time = readLocalTime();
  PacketHeaders headers = buildHeaders(settings, date, time, 0);
  headers.serial = messageSerial(unixSecondsAt(date, time), messageSerialBytes(settings, headers, body));
  writeOutputFile(&file, packetBytes(settings, headers, body));
  // A failed write or close has ended the run above, leaving the incomplete
  // packet under its ".VQL" name where no tosser picks it up.
  closeOutputFile(&file);
  return renameToPacket(settings.packetPath, temporaryName);
}
