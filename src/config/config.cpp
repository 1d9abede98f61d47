#include "config/config.h"

#include "console/console.h"
#include "platform/platform.h"

namespace {

// Keyword codes: positions of the keywords in PrimaryKeywords, and 100 +
// their positions in SecondaryKeywords.
enum KeywordCode : std::uint16_t {
  KeywordOptions = 1,
  KeywordAddress = 9,
  KeywordLogFile = 17,
  KeywordPacketPath = 25,
  KeywordPacketFrom = 33,
  KeywordSubject = 41,
  KeywordOrigin = 49,
  KeywordAreaName = 56,
  KeywordSysop = 101,
  KeywordAsciiOut = 107,
  KeywordFromName = 116,
};

// Field lengths of ReportSettings. LOGFILE and PKTPATH have none: they keep
// their whole word, since a path cut short names another file or directory.
constexpr std::size_t OptionsLength = 10;
constexpr std::size_t PacketFromLength = 23;
constexpr std::size_t FromNameLength = 36;
constexpr std::size_t SubjectLength = 72;
constexpr std::size_t OriginLength = 60;
constexpr std::size_t AreaNameLength = 60;
constexpr std::size_t AddressLength = 23;
constexpr std::size_t SysopLength = 60;

// Only the dot: the base name is the file name up to its first dot.
constexpr CharSet BaseNameDelimiters = makeCharSet(".");

// The configuration file is small; the buffer only has to hold a few lines.
constexpr std::size_t ConfigBufferSize = 4096;

// Characters first..last (1-based, inclusive) of the line, fewer when it is
// shorter. Values taken this way start where the full keyword would end,
// whatever abbreviation was typed.
std::string_view linePiece(std::string_view line, std::size_t first, std::size_t last) {
  if (line.size() < first) return {};
  return line.substr(first - 1, last - first + 1);
}
std::string_view lineRest(std::string_view line, std::size_t first) {
  return line.size() < first ? std::string_view() : line.substr(first - 1);
}

// First wins: a field that already holds a value keeps it.
void setFirst(Text* field, std::string_view value, std::size_t maxLength) {
  if (field->empty()) *field = cutText(value, maxLength);
}

// The words of an address as the packet writer's address reader takes them
// (analysis/address.h, which this layer cannot include): the zone is the
// first word by ':', the net the second by '/' and ':', the node the
// second by '.' and '/', the point the second by '.' and '@'.
constexpr CharSet AddressZoneDelimiters = makeCharSet(":");
constexpr CharSet AddressNetDelimiters = makeCharSet("/:");
constexpr CharSet AddressNodeDelimiters = makeCharSet("./");
constexpr CharSet AddressPointDelimiters = makeCharSet(".@");
constexpr std::int32_t MaxAddressNumber = 65535;

// 0..65535 as written: textToLong reads the word, and the number fits.
bool fitsSixteenBits(std::string_view word) {
  std::int32_t value = 0;
  return textToLong(word, &value) && value >= 0 && value <= MaxAddressNumber;
}

// Written as a number, whether or not textToLong can read it: digits, or
// '$' and hex digits, perhaps behind a sign. A point of 99999999999 is a
// number too large, not a point that is no number.
bool writtenAsNumber(std::string_view word) {
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) word.remove_prefix(1);
  const bool hex = !word.empty() && word[0] == '$';
  if (hex) word.remove_prefix(1);
  if (word.empty()) return false;
  for (const char c : word) {
    const bool digit = c >= '0' && c <= '9';
    const bool hexLetter = (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (!digit && !(hex && hexLetter)) return false;
  }
  return true;
}

}  // namespace

std::uint16_t keywordCode(std::string_view word) {
  if (word.empty()) return 0;
  if (const std::size_t at = PrimaryKeywords.find(word); at != std::string_view::npos) {
    return static_cast<std::uint16_t>(at + 1);
  }
  if (const std::size_t at = SecondaryKeywords.find(word); at != std::string_view::npos) {
    return static_cast<std::uint16_t>(100 + at + 1);
  }
  return 0;
}

Text normaliseOptions(std::string_view text) {
  Text result;
  for (const char c : text) {
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (result.find(upper) == Text::npos) result.push_back(upper);
  }
  if (result.empty()) result = "S";
  return cutText(result);
}

void applyConfigurationLine(std::string_view rawLine, ReportSettings* settings) {
  const Text line = trimBlanks(rawLine);
  if (line.empty() || line[0] == ';') return;
  const Text word2 = nthWord(2, line, ConfigDelimiters);
  ReportSettings& s = *settings;
  switch (keywordCode(upperCase(nthWord(1, line, ConfigDelimiters)))) {
    case KeywordOptions:
      if (s.options.empty()) s.options = cutText(normaliseOptions(word2), OptionsLength);
      break;
    case KeywordAddress:
      setFirst(&s.address, word2, AddressLength);
      break;
    case KeywordLogFile:
      if (s.logFile.empty()) s.logFile = word2;
      break;
    case KeywordPacketPath:
      // The word is at most 252 characters (the line's 255 less "PK" and a
      // blank), so addBackslash always has room for the separator.
      if (s.packetPath.empty()) s.packetPath = addBackslash(word2);
      break;
    case KeywordPacketFrom:
      setFirst(&s.packetFrom, word2, PacketFromLength);
      break;
    case KeywordSubject:
      setFirst(&s.subject, trimBlanks(linePiece(line, 8, 79)), SubjectLength);
      break;
    case KeywordOrigin:
      setFirst(&s.origin, trimBlanks(linePiece(line, 7, 66)), OriginLength);
      break;
    case KeywordAreaName:
      setFirst(&s.areaName, upperCase(word2), AreaNameLength);
      break;
    case KeywordSysop:
      s.sysop = cutText(trimBlanks(lineRest(line, 6)), SysopLength);
      break;
    case KeywordAsciiOut:
      s.asciiOutput = true;
      break;
    case KeywordFromName:
      s.fromName = cutText(trimBlanks(lineRest(line, 9)), FromNameLength);
      break;
    default:
      break;  // not a keyword: ignored without a word
  }
}

void applyConfigurationDefaults(ReportSettings* settings) {
  ReportSettings& s = *settings;
  if (s.packetFrom.empty()) s.packetFrom = s.address;
  if (s.options.empty()) s.options = "S";
  s.isNetmail = s.areaName.empty();
  if (s.subject.empty()) s.subject = cutText("File " + fileNamePart(s.logFile) + " statistic", SubjectLength);
  if (s.packetPath.empty()) s.packetPath = ".\\";
  if (s.origin.empty()) {
    s.origin = cutText("This report created by " + Text(DefaultProgramName), OriginLength);
  }
  s.endOfLine = s.asciiOutput ? "\r\n" : "\r";
}

bool usableAddress(std::string_view value, Text* address) {
  const Text cut(value.substr(0, value.find('@')));
  const bool nodeUsable = fitsSixteenBits(nthWordView(1, cut, AddressZoneDelimiters)) &&
                          fitsSixteenBits(nthWordView(2, cut, AddressNetDelimiters)) &&
                          fitsSixteenBits(nthWordView(2, cut, AddressNodeDelimiters));
  const std::string_view point = nthWordView(2, cut, AddressPointDelimiters);
  std::int32_t ignored = 0;
  const bool pointIsNumber = textToLong(point, &ignored) || writtenAsNumber(point);
  *address = cut;
  return nodeUsable && (!pointIsNumber || fitsSixteenBits(point));
}

void openConfiguration(std::string_view path, TextFile* file) {
  int osError = 0;
  // Read as it is, on this thread: a configuration is a few lines.
  const TextFileReading reading{
      .blockSize = ConfigBufferSize, .detectGzip = false, .blocksHeld = 1, .work = BlockWork{}};
  if (!openTextFile(path, reading, file, &osError)) {
    fatalExit(unopenedFileMessage(path, osError), ExitConfigNotFound);
  }
}

Text asciiReportName(std::string_view packetPath, std::string_view configPath) {
  Text name(packetPath);
  name += nthWord(1, fileNamePart(configPath), BaseNameDelimiters);
  name += ".VQL";
  return name;
}

Text reportReplacesInput(const ReportSettings& settings) {
  if (!settings.asciiOutput) return {};
  const Text name = asciiReportName(settings.packetPath, settings.configurationPath);
  if (sameFile(name, settings.logFile)) {
    return "Report \"" + name + "\" would replace the log file \"" + settings.logFile + "\".";
  }
  if (sameFile(name, settings.configurationPath)) {
    return "Report \"" + name + "\" would replace the configuration file \"" +
           settings.configurationPath + "\".";
  }
  return {};
}

ReportSettings readConfiguration(std::string_view path) {
  TextFile file;
  openConfiguration(path, &file);
  ReportSettings settings;
  while (!textFileAtEnd(&file)) {
    std::string_view line;
    readTextLine(&file, &line);
    applyConfigurationLine(line, &settings);
  }
  closeTextFile(&file);
  settings.configurationPath = cutText(path);

  if (settings.logFile.empty()) {
    fatalExit("\"LOGFILE\" not defined in " + settings.configurationPath, ExitLogFileNotDefined);
  }
  if (!settings.asciiOutput && settings.address.empty()) {
    fatalExit("\"ADDRESS\" not defined in " + settings.configurationPath, ExitAddressNotDefined);
  }
  applyConfigurationDefaults(&settings);
  // Checked after the defaults, so a PKTFROM taken from ADDRESS is the
  // ADDRESS; ASCII mode writes neither.
  if (!settings.asciiOutput) {
    Text address;
    if (!usableAddress(settings.address, &address)) {
      fatalExit("\"ADDRESS\" not valid in " + settings.configurationPath, ExitAddressNotValid);
    }
    Text packetFrom;
    if (!usableAddress(settings.packetFrom, &packetFrom)) {
      fatalExit("\"PKTFROM\" not valid in " + settings.configurationPath, ExitAddressNotValid);
    }
    settings.address = address;
    settings.packetFrom = packetFrom;
  }
  return settings;
}
