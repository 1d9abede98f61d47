#include "config/config.h"

#include "config/keyword_table.h"
#include "console/console.h"
#include "platform/platform.h"

namespace {

// The defaults are cut like the lines' values.
constexpr std::size_t SubjectLength = keywordRuleFor(&ReportSettings::subject).maxLength;
constexpr std::size_t OriginLength = keywordRuleFor(&ReportSettings::origin).maxLength;

// Only the dot: the base name is the file name up to its first dot.
constexpr CharSet BaseNameDelimiters = makeCharSet(".");

// The configuration file is small; the buffer only has to hold a few lines.
constexpr std::size_t ConfigBufferSize = 4096;

// Characters first..last (1-based, inclusive) of the line, fewer when it is
// shorter.
std::string_view linePiece(std::string_view line, std::size_t first, std::size_t last) {
  if (line.size() < first) return {};
  return line.substr(first - 1, last == LineEnd ? LineEnd : last - first + 1);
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

Text normaliseOptions(std::string_view text) {
  Text result;
  for (const char c : text) {
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (result.find(upper) == Text::npos) result.push_back(upper);
  }
  if (result.empty()) result = "S";
  return cutText(result);
}

Text keywordValue(const KeywordRule& rule, std::string_view line) {
  Text value;
  if (rule.source == ValueSource::Word) value = nthWord(2, line, ConfigDelimiters);
  if (rule.source == ValueSource::Columns) value = trimBlanks(linePiece(line, rule.firstColumn, rule.lastColumn));
  if (rule.shape != nullptr) value = rule.shape(value);
  return cutText(value, rule.maxLength);
}

void applyConfigurationLine(std::string_view rawLine, ReportSettings* settings) {
  const Text line = trimBlanks(rawLine);
  if (line.empty() || line[0] == ';') return;
  const KeywordRule* const rule = keywordRuleOf(keywordCode(upperCase(nthWordView(1, line, ConfigDelimiters))));
  if (rule == nullptr) return;  // not a keyword: ignored without a word
  if (rule->flag != nullptr) {
    settings->*rule->flag = true;
    return;
  }
  Text& field = settings->*rule->field;
  if (rule->lastWins || field.empty()) field = keywordValue(*rule, line);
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

bool openConfiguration(std::string_view path, TextFile* file, int* osError) {
  return openTextFile(path, ConfigBufferSize, file, osError);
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
  if (int osError = 0; !openConfiguration(path, &file, &osError)) {
    fatalExit(unopenedFileMessage(path, osError), ExitConfigNotFound);
  }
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
