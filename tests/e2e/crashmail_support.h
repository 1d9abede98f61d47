// Crashmail as the tosser of the end-to-end tests: a tosser set-up in a
// temporary directory that knows the report's origin, a toss of its
// inbound, and the *.MSG messages it stored. Header-only.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

// The set-up's directories under the temporary directory: the inbound the
// report goes to, crashmail's work directories and the three areas.
inline constexpr const char* CrashmailDirectories[] = {"inbound", "outbound", "temp", "createpkt",
                                                       "packets", "netmail",  "bad",  "echo"};

// Creates the directories and writes dir/crashmail.prefs: the tosser has
// the address (ADDRESS, the packet's destination) as its own, knows the
// origin (PKTFROM, or ADDRESS) as a link with no packet password, checks
// packet destinations, lists the origin in the echo area STAT.LOCAL, and
// kills an echomail message whose MSGID it has seen before (dupe check on,
// as on a live system).
inline void writeCrashmailSetUp(const std::filesystem::path& dir, const std::string& address,
                                const std::string& origin) {
  for (const char* sub : CrashmailDirectories) std::filesystem::create_directories(dir / sub);
  const std::string d = dir.string();
  std::string prefs;
  prefs += "SYSOP \"Test\"\n";
  prefs += "LOGFILE \"" + d + "/crashmail.log\"\n";
  prefs += "LOGLEVEL 6\n";
  prefs += "DEFAULTZONE 2\n";
  prefs += "INBOUND \"" + d + "/inbound\"\n";
  prefs += "OUTBOUND \"" + d + "/outbound\"\n";
  prefs += "TEMPDIR \"" + d + "/temp\"\n";
  prefs += "CREATEPKTDIR \"" + d + "/createpkt\"\n";
  prefs += "PACKETDIR \"" + d + "/packets\"\n";
  prefs += "STATSFILE \"" + d + "/crashmail.stats\"\n";
  prefs += "DUPEFILE \"" + d + "/dupes\" 200\n";
  prefs += "DUPEMODE KILL\n";
  prefs += "CHECKPKTDEST\n";
  prefs += "AKA " + address + "\n";
  prefs += "NODE " + origin + " \"\" \"\"\n";
  prefs += "NETMAIL \"NETMAIL\" " + address + " MSG \"" + d + "/netmail\"\n";
  prefs += "AREA \"BAD\" " + address + " MSG \"" + d + "/bad\"\n";
  prefs += "AREA \"STAT.LOCAL\" " + address + " MSG \"" + d + "/echo\"\n";
  prefs += "EXPORT " + origin + "\n";
  writeFile(dir / "crashmail.prefs", prefs);
}

// crashmail TOSS with the set-up of writeCrashmailSetUp.
inline RunResult tossWithCrashmail(const std::filesystem::path& dir) {
  RunOptions toss;
  toss.args = {"SETTINGS", (dir / "crashmail.prefs").string(), "TOSS"};
  toss.workDir = dir;
  return runExecutable("crashmail", toss);
}

// What crashmail logged, to show why a packet or message was refused.
inline std::string crashmailLog(const std::filesystem::path& dir) {
  const std::filesystem::path log = dir / "crashmail.log";
  return std::filesystem::exists(log) ? readFileBytes(log) : "(no crashmail log)";
}

// A *.MSG message: the fixed 190-byte header and the text behind it.
struct StoredMessage {
  std::string fromName, toName, subject, date, text;
};

inline std::string zeroTerminated(const std::string& bytes, std::size_t offset, std::size_t size) {
  const std::string field = bytes.substr(offset, size);
  return field.substr(0, field.find('\0'));
}

inline StoredMessage readStoredMessage(const std::filesystem::path& path) {
  const std::string bytes = readFileBytes(path);
  StoredMessage message;
  if (bytes.size() < 190) return message;
  message.fromName = zeroTerminated(bytes, 0, 36);
  message.toName = zeroTerminated(bytes, 36, 36);
  message.subject = zeroTerminated(bytes, 72, 72);
  message.date = zeroTerminated(bytes, 144, 20);
  message.text = zeroTerminated(bytes, 190, bytes.size() - 190);
  return message;
}

// The *.msg files of a directory that hold a message of ours.
inline std::vector<std::filesystem::path> messagesOfOurs(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> found;
  if (!std::filesystem::exists(dir)) return found;
  for (const std::string& name : listDirectory(dir)) {
    if (name.size() < 4 || name.substr(name.size() - 4) != ".msg") continue;
    if (readFileBytes(dir / name).find("\x01PID: voQL") != std::string::npos) {
      found.push_back(dir / name);
    }
  }
  return found;
}

inline std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += name + " ";
  return out;
}

// The report body a packet of ours holds, from the product line to the
// last byte of the last table. Empty when the packet holds no such part.
inline std::string packetReportBody(const std::string& packet) {
  const std::size_t start = packet.find("\rVorquel. ");
  const std::size_t end = packet.rfind("\r---\r * Origin: ");
  if (start == std::string::npos || end == std::string::npos || end < start) return "";
  return packet.substr(start + 1, end - start);
}

// What the MSGID serial of a packet of ours is made from, read from the
// packed message's layout (FTS-0001): the to-name, from-name and subject
// fields with their zeros (behind the 58-byte packet header, the 14 bytes
// of fixed fields and the 20 of the date), then the text up to its zero,
// less the MSGID line. Empty when the packet is too short for that.
inline std::string packetSerialBytes(const std::string& packet) {
  std::size_t at = 58 + 14 + 20;
  for (int field = 0; field < 3 && at < packet.size(); ++field) at = packet.find('\0', at) + 1;
  const std::size_t end = at == 0 || at >= packet.size() ? std::string::npos : packet.find('\0', at);
  if (end == std::string::npos) return "";
  std::string covered = packet.substr(58 + 14 + 20, end - (58 + 14 + 20));
  const std::size_t line = covered.find("\x01MSGID: ");
  if (line == std::string::npos) return "";
  covered.erase(line, covered.find('\r', line) + 1 - line);
  return covered;
}

// The serial of the MSGID line of a packet or message text (the eight
// hexadecimal digits behind the address), or empty when there is none.
inline std::string msgidSerial(const std::string& bytes) {
  const std::size_t line = bytes.find("\x01MSGID: ");
  if (line == std::string::npos) return "";
  const std::size_t end = bytes.find('\r', line);
  const std::size_t blank = bytes.rfind(' ', end);
  if (end == std::string::npos || blank == std::string::npos || blank < line) return "";
  return bytes.substr(blank + 1, end - blank - 1);
}
