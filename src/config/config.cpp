#include "config/config.h"

#include <utility>

#include "config/keyword_table.h"
#include "console/console.h"
#include "platform/file_pattern.h"
#include "platform/platform.h"
#include "text/character_set.h"
#include "text/utf8.h"

namespace {

// The defaults are cut like the lines' values.
constexpr std::size_t SubjectLength = keywordRuleFor(&ReportSettings::subject).maxLength;
constexpr std::size_t OriginLength = keywordRuleFor(&ReportSettings::origin).maxLength;

// Only the dot: the base name is the file name up to its first dot.
constexpr CharSet BaseNameDelimiters = makeCharSet(".");

// Characters first..last (1-based, inclusive) of the line, fewer when it is
// shorter; counted in the set's characters.
std::string_view linePiece(std::string_view line, std::size_t first, std::size_t last, CharacterSet set) {
  return characterPiece(line, first, last == LineEnd ? line.size() : last, set);
}

// fileNamePart of the log, its 64 characters counted in the text's set: a
// UTF-8 name is not cut inside a character.
Text logNameOf(std::string_view logFile, CharacterSet set) {
  if (set != CharacterSet::Utf8) return fileNamePart(logFile);
  const std::size_t fileNameLength = 64;
  std::size_t start = logFile.size();
  while (start > 0 && !inSet(PathDelimiters, logFile[start - 1])) --start;
  return Text(firstCharacters(logFile.substr(start), fileNameLength, set));
}

// Reads the next buffer of the configuration, its bytes up to the first
// Ctrl-Z into the UTF-8 check; false at the file's end.
bool readConfigurationBytes(ConfigurationReader* file) {
  if (file->atFileEnd) return false;
  const ByteRead got = readBytes(*file->source, file->buffer.data(), file->buffer.size());
  if (got.error != 0) ioErrorReport(IoOperation::Read, file->file.path, got.error);
  file->size = got.size;
  file->at = 0;
  if (got.size == 0) {
    file->atFileEnd = true;
    return false;
  }
  if (!file->carry.ended) {
    const std::string_view bytes(file->buffer.data(), got.size);
    checkUtf8(&file->utf8, bytes.substr(0, textEndIn(bytes)));
  }
  return true;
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

// normaliseOptions counting code points: each character once, upper-cased.
Text normaliseOptionCharacters(std::string_view text) {
  Text result;
  for (std::size_t at = 0; at < text.size();) {
    const std::string_view next = utf8CharacterAt(text, at);
    at += next.size();
    const Text character = upperCase(next);
    bool seen = false;
    for (std::size_t k = 0; k < result.size() && !seen;) {
      const std::string_view had = utf8CharacterAt(result, k);
      k += had.size();
      seen = had == character;
    }
    if (!seen) result += character;
  }
  if (result.empty()) result = "S";
  return result;
}

}  // namespace

KeywordShape keywordShape(const KeywordRule& rule, bool textIsUtf8) {
  return textIsUtf8 && rule.shape == normaliseOptions ? normaliseOptionCharacters : rule.shape;
}

Text keywordValue(const KeywordRule& rule, std::string_view line, bool textIsUtf8) {
  const CharacterSet set = textIsUtf8 ? CharacterSet::Utf8 : CharacterSet::Cp437;
  Text value;
  if (rule.source == ValueSource::Word) value = nthWord(2, line, ConfigDelimiters);
  if (rule.source == ValueSource::Columns) {
    value = trimBlanks(linePiece(line, rule.firstColumn, rule.lastColumn, set));
  }
  if (const KeywordShape shape = keywordShape(rule, textIsUtf8); shape != nullptr) value = shape(value);
  return Text(firstCharacters(value, rule.maxLength, set));
}

CharacterSet configurationTextSet(const ReportSettings& settings) {
  if (settings.textIsUtf8) return CharacterSet::Utf8;
  return settings.charSet == CharacterSet::Cp866 ? CharacterSet::Cp866 : CharacterSet::Cp437;
}

void applyConfigurationLine(std::string_view rawLine, ReportSettings* settings) {
  const Text line = trimBlanks(settings->textIsUtf8 ? withoutCutUtf8End(rawLine) : rawLine);
  if (line.empty() || line[0] == ';') return;
  const KeywordRule* const rule = keywordRuleOf(keywordCode(upperCase(nthWordView(1, line, ConfigDelimiters))));
  if (rule == nullptr) return;  // not a keyword: ignored without a word
  if (rule->flag != nullptr) {
    settings->*rule->flag = true;
    return;
  }
  Text& field = settings->*rule->field;
  if (rule->lastWins || field.empty()) field = keywordValue(*rule, line, settings->textIsUtf8);
}

void applyConfigurationDefaults(ReportSettings* settings) {
  ReportSettings& s = *settings;
  // First: the default subject is cut in configurationTextSet, which reads it.
  if (!characterSetNamed(s.charSetName, &s.charSet)) s.charSet = CharacterSet::Cp437;
  if (!periodNamed(s.periodName, &s.period)) s.period = PeriodSetting{};
  if (s.packetFrom.empty()) s.packetFrom = s.address;
  if (s.options.empty()) s.options = "S";
  s.isNetmail = s.areaName.empty();
  if (s.subject.empty()) {
    const CharacterSet set = configurationTextSet(s);
    s.subject = Text(firstCharacters("File " + logNameOf(s.logFile, set) + " statistic", SubjectLength, set));
  }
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

bool openConfiguration(std::string_view path, ConfigurationReader* file, int* osError) {
  if (!openReadFile(path, &file->file, osError)) return false;
  file->source = openPlainByteSource(file->file.fd);
  return true;
}

bool openHeldConfiguration(const HeldFile& held, ConfigurationReader* file, int* osError) {
  if (!openHeldFile(held, &file->file, osError)) return false;
  file->source = openPlainByteSource(file->file.fd);
  return true;
}

bool readConfigurationLine(ConfigurationReader* file, std::string_view* line) {
  TextLine read;
  for (;;) {
    const LineStep step = nextLine(std::string_view(file->buffer.data(), file->size), &file->at, &file->carry, &read);
    if (step == LineStep::Line) break;
    if (step == LineStep::TextEnded) return false;
    if (!readConfigurationBytes(file)) {
      if (!unfinishedLine(&file->carry, &read)) return false;
      break;
    }
  }
  *line = read.head;
  file->lineLength = read.length;
  if (++file->lineNumber == 1 && line->starts_with(Utf8ByteOrderMark)) line->remove_prefix(Utf8ByteOrderMark.size());
  return true;
}

bool configurationIsUtf8(const ConfigurationReader& file) { return utf8Complete(file.utf8) && file.utf8.beyondAscii; }

void closeConfiguration(ConfigurationReader* file) {
  closeByteSource(file->source);
  file->source = nullptr;
  closeReadFile(&file->file);
}

Text asciiReportName(std::string_view packetPath, std::string_view configPath) {
  Text name(packetPath);
  name += nthWord(1, fileNamePart(configPath), BaseNameDelimiters);
  name += ".VQL";
  return name;
}

std::vector<std::string> logFilesOf(std::string_view logFile) {
  if (isFilePattern(logFile)) return matchingFiles(logFile);
  return {std::string(logFile)};
}

Text reportReplacesInput(const ReportSettings& settings) {
  if (!settings.asciiOutput) return {};
  const Text name = asciiReportName(settings.packetPath, settings.configurationPath);
  for (const std::string& log : logFilesOf(settings.logFile)) {
    if (sameFile(name, log)) return "Report \"" + name + "\" would replace the log file \"" + Text(log) + "\".";
  }
  if (sameFile(name, settings.configurationPath)) {
    return "Report \"" + name + "\" would replace the configuration file \"" + settings.configurationPath + "\".";
  }
  return {};
}

ReportSettings readConfiguration(std::string_view path) {
  ConfigurationReader file;
  if (int osError = 0; !openConfiguration(path, &file, &osError)) {
    fatalExit(unopenedFileMessage(path, osError), ExitConfigNotFound);
  }
  // Whether the text is UTF-8 is known only at the file's end, so each
  // line goes both ways, and the end picks one: the file is read once (it
  // may be a pipe) and nothing is held but the two settings.
  ReportSettings asBytes;
  ReportSettings asUtf8;
  asUtf8.textIsUtf8 = true;
  std::string_view line;
  while (readConfigurationLine(&file, &line)) {
    applyConfigurationLine(line, &asBytes);
    applyConfigurationLine(line, &asUtf8);
  }
  closeConfiguration(&file);
  ReportSettings settings = configurationIsUtf8(file) ? std::move(asUtf8) : std::move(asBytes);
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
