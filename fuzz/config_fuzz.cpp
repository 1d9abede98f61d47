// The configuration reader on whole file bytes: the line rules split them
// into the same lines as a plain model of them, whatever the buffer size,
// and so does the configuration's own line reader; every stored value keeps its length limit (in characters:
// code points for a file that is valid UTF-8, a cut never splitting one)
// and form; the defaults fill what must not stay empty; and
// readConfiguration itself, given a file it accepts, stores exactly what
// the lines said.
//
// The bytes are put in a memory file (memfd) that the reader opens by its
// /proc path, as it would open any configuration file. Files that lack
// LOGFILE or ADDRESS, or whose ADDRESS or PKTFROM is not usable in packet
// mode, are never passed to readConfiguration: its fatal exit would end
// the fuzzer.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "platform/byte_source.h"
#include "platform/read_file.h"
#include "text/character_set.h"
#include "text/utf8.h"
#include "support/buffered_lines.h"
#include "support/model_lines.h"
#include "text/text.h"

#include "fuzz_support.h"

const char* const FuzzTargetName = "config_fuzz";

namespace {

// The lines as the line rules read the memory file through a byte source
// in buffers of the given size (the small sizes make lines and CR LF pairs
// span buffers).
std::vector<ReadLine> ruleLines(std::size_t bufferSize) {
  ReadFile file;
  int osError = 0;
  check(openReadFile(memoryFile().path, &file, &osError), "memory file did not open");
  ByteSource* source = openPlainByteSource(file.fd);
  const std::vector<ReadLine> lines = readLinesInBuffers(bufferSize, [&](char* buffer, std::size_t capacity) {
    const ByteRead got = readBytes(*source, buffer, capacity);
    check(got.error == 0, "memory file read failed");
    return got.size;
  });
  closeByteSource(source);
  closeReadFile(&file);
  return lines;
}

// The lines as the configuration reader gives them, and their whole
// lengths.
std::vector<std::string> configurationLines(std::vector<std::uint64_t>* lengths) {
  ConfigurationReader reader;
  int osError = 0;
  check(openConfiguration(memoryFile().path, &reader, &osError), "memory file did not open as configuration");
  std::vector<std::string> lines;
  std::string_view line;
  while (readConfigurationLine(&reader, &line)) {
    lines.emplace_back(line);
    lengths->push_back(reader.lineLength);
  }
  closeConfiguration(&reader);
  return lines;
}

bool isWordCharacter(char c) { return c != ' ' && c != '\t'; }
bool isBlankCode(char c) { return static_cast<unsigned char>(c) <= 32; }
bool hasLowerCase(std::string_view text) {
  for (char c : text) {
    if (c >= 'a' && c <= 'z') return true;
  }
  return false;
}

// The set the stored values are counted in.
CharacterSet countedIn = CharacterSet::Cp437;

// At most maxLength characters, and in UTF-8 text only whole characters.
void checkLength(std::string_view value, std::size_t maxLength, const char* what) {
  check(characterCount(value, countedIn) <= maxLength, what);
  if (countedIn == CharacterSet::Utf8) {
    Utf8Check whole;
    checkUtf8(&whole, value);
    check(utf8Complete(whole), what);
  }
}

// A value taken as the line's second word: no blank or tab in it.
void checkWord(std::string_view value, std::size_t maxLength, const char* what) {
  checkLength(value, maxLength, what);
  for (char c : value) check(isWordCharacter(c), what);
}

// A value cut out of the line and trimmed (then perhaps cut again, which
// can leave blanks at its end, never at its start).
void checkTrimmed(std::string_view value, std::size_t maxLength, bool trimmedAtEnd, const char* what) {
  checkLength(value, maxLength, what);
  if (value.empty()) return;
  check(!isBlankCode(value.front()), what);
  if (trimmedAtEnd) check(!isBlankCode(value.back()), what);
}

// The longest word a line holds: its 255 characters less a one-letter
// keyword and a blank. The two paths keep their whole word.
constexpr std::size_t MaxWordLength = MaxTextLength - 2;

void checkStoredValues(const ReportSettings& s) {
  checkWord(s.logFile, MaxWordLength, "LOGFILE value");
  checkWord(s.address, 23, "ADDRESS value");
  checkWord(s.packetFrom, 23, "PKTFROM value");
  checkWord(s.areaName, 60, "AREANAME value");
  check(!hasLowerCase(s.areaName), "AREANAME not upper-cased");
  // The word and its delimiter ("PK" is the shortest keyword that gives it).
  checkWord(s.packetPath, MaxWordLength, "PKTPATH value");
  if (!s.packetPath.empty()) {
    check(inSet(PathDelimiters, s.packetPath.back()), "PKTPATH without its delimiter");
  }
  checkLength(s.options, 10, "OPTIONS too long");
  check(!hasLowerCase(s.options), "OPTIONS not upper-cased");
  for (std::size_t i = 0; i < s.options.size();) {
    const std::string_view letter = firstCharacters(std::string_view(s.options).substr(i), 1, countedIn);
    check(std::string_view(s.options).find(letter) == i, "OPTIONS letter twice");
    i += letter.size();
  }
  checkTrimmed(s.subject, 72, true, "SUBJECT value");
  checkTrimmed(s.origin, 60, true, "ORIGIN value");
  checkTrimmed(s.sysop, 60, false, "SYSOP value");
  checkTrimmed(s.fromName, 36, false, "FROMNAME value");
}

void checkDefaults(const ReportSettings& before, const ReportSettings& s) {
  check(!s.options.empty() && !s.packetPath.empty() && !s.origin.empty() && !s.subject.empty(), "a default left empty");
  check(s.packetFrom == (before.packetFrom.empty() ? before.address : before.packetFrom), "PKTFROM default");
  check(s.isNetmail == s.areaName.empty(), "netmail flag");
  checkLength(s.subject, 72, "SUBJECT default too long");
  checkLength(s.origin, 60, "ORIGIN default too long");
  check(s.packetPath.size() <= MaxWordLength, "PKTPATH default too long");
  check(s.endOfLine == (s.asciiOutput ? "\r\n" : "\r"), "line end");
}

bool sameSettings(const ReportSettings& a, const ReportSettings& b) {
  return a.logFile == b.logFile && a.options == b.options && a.packetPath == b.packetPath &&
         a.packetFrom == b.packetFrom && a.fromName == b.fromName && a.subject == b.subject && a.origin == b.origin &&
         a.areaName == b.areaName && a.address == b.address && a.isNetmail == b.isNetmail && a.sysop == b.sysop &&
         a.asciiOutput == b.asciiOutput && a.charSetName == b.charSetName && a.charSet == b.charSet &&
         a.textIsUtf8 == b.textIsUtf8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fillMemoryFile(bytes);

  // Buffers of one and two bytes cost a read per byte or two: they are
  // tried on small files only.
  const std::vector<std::string> lines = modelLines(bytes);
  const std::vector<ReadLine> modelRead = modelReadLines(bytes);
  for (const std::size_t bufferSize :
       {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{256}, std::size_t{4096}}) {
    if (bufferSize < 7 && size > 300) continue;
    check(ruleLines(bufferSize) == modelRead, "the line rules differ from their model");
  }
  // The configuration's reader: the same lines, the first one's byte order
  // mark skipped, and each line's whole length.
  std::vector<std::string> withoutMark = lines;
  if (!withoutMark.empty() && std::string_view(withoutMark[0]).starts_with(Utf8ByteOrderMark)) {
    withoutMark[0].erase(0, Utf8ByteOrderMark.size());
  }
  std::vector<std::uint64_t> lengths;
  check(configurationLines(&lengths) == withoutMark, "configuration lines differ from the line rules");
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    check(lengths[i] == modelRead[i].length, "configuration line length differs from the line's");
  }

  // The text is UTF-8 when the bytes up to the first Ctrl-Z are valid
  // UTF-8 with one above 0x7F; the first line's byte order mark is skipped.
  Utf8Check utf8;
  checkUtf8(&utf8, bytes.substr(0, bytes.find('\x1a')));
  ReportSettings stored;
  stored.textIsUtf8 = utf8Complete(utf8) && utf8.beyondAscii;
  countedIn = stored.textIsUtf8 ? CharacterSet::Utf8 : CharacterSet::Cp437;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (i == 0 && line.starts_with(Utf8ByteOrderMark)) line.remove_prefix(Utf8ByteOrderMark.size());
    applyConfigurationLine(line, &stored);
  }
  checkStoredValues(stored);

  ReportSettings withDefaults = stored;
  applyConfigurationDefaults(&withDefaults);
  checkDefaults(stored, withDefaults);

  // Packet mode carries both addresses cut at their domain; the cut value
  // is a prefix of the value without '@'.
  ReportSettings expected = withDefaults;
  bool addressesUsable = true;
  if (!expected.asciiOutput) {
    for (Text* address : {&expected.address, &expected.packetFrom}) {
      Text cut;
      if (!usableAddress(*address, &cut)) addressesUsable = false;
      check(address->compare(0, cut.size(), cut) == 0 && cut.find('@') == Text::npos,
            "address cut elsewhere than at its first @");
      *address = cut;
    }
  }

  // A file the reader accepts: the whole reader must come to the same.
  if (!stored.logFile.empty() && (stored.asciiOutput || (!stored.address.empty() && addressesUsable))) {
    const ReportSettings read = readConfiguration(memoryFile().path);
    check(sameSettings(expected, read), "readConfiguration differs from its lines");
    check(read.endOfLine == (withDefaults.asciiOutput ? "\r\n" : "\r"), "line end after reading");
    check(read.configurationPath == memoryFile().path, "configuration path");
  }
  return 0;
}
