#include "config/config_check.h"

#include <algorithm>
#include <array>
#include <vector>

#include "config/charset_check.h"
#include "config/config.h"
#include "config/keyword_table.h"
#include "config/message_check.h"
#include "config/message_fields.h"
#include "console/console.h"
#include "platform/file_pattern.h"
#include "platform/platform.h"
#include "text/character_set.h"
#include "text/utf8.h"

namespace {

Text quoted(std::string_view text) { return "\"" + Text(text) + "\""; }

// Slips a word may have and still be taken for a keyword: one in a short
// word, two from five letters on.
constexpr std::size_t MaxSlips = 2;
std::size_t slipsAllowed(std::size_t length) { return length >= 5 ? MaxSlips : length >= 3 ? 1 : 0; }

constexpr std::size_t longestKeyword() {
  std::size_t longest = 0;
  for (const KeywordRule& rule : KeywordRules) longest = std::max(longest, rule.name.size());
  return longest;
}
// A longer word is more than MaxSlips letters away from every keyword, so
// a word of any length costs at most this many letters to compare.
constexpr std::size_t NearWordLength = longestKeyword() + MaxSlips;

// Letters inserted, left out, changed, or two neighbours swapped (the
// optimal string alignment distance), of words of at most NearWordLength
// letters: the table stays on the stack.
std::size_t editDistance(std::string_view a, std::string_view b) {
  std::array<std::array<std::size_t, NearWordLength + 1>, NearWordLength + 1> d{};
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t changed = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, changed});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// Where the run stands after the lines so far, and which line gave each
// field its value. Findings go to the sink as they are found; only their
// number stays, so a configuration of any size is checked in the same
// memory.
struct CheckState {
  ReportSettings settings;
  GivenValues given;                                // the lines and characters as written
  std::array<Text, KeywordRules.size()> written{};  // word 2 as written, of given.lines
  const FindingSink* found = nullptr;
  std::uint64_t findings = 0;
  void add(std::uint64_t line, Text text) {
    ++findings;
    (*found)({.line = line, .text = std::move(text)});
  }
  void note(std::uint64_t line, Text text) { (*found)({.line = line, .text = std::move(text), .isNote = true}); }
};

// The lines and characters of the values, with whether SUBJECT and ORIGIN
// gave one (the defaults come from other lines).
GivenValues givenOf(const CheckState& state) {
  GivenValues given = state.given;
  given.subject = !state.settings.subject.empty();
  given.origin = !state.settings.origin.empty();
  return given;
}

Text lineText(std::uint64_t number) { return longLongToText(static_cast<std::int64_t>(number)); }

// The values whose cut matters only as the packet makes it, which names
// it by the packet's own limits (checkPacketTexts): the ASCII report
// holds none of them.
bool cutByThePacket(const KeywordRule& rule) {
  return rule.field == &ReportSettings::subject || rule.field == &ReportSettings::sysop ||
         rule.field == &ReportSettings::fromName || rule.field == &ReportSettings::areaName;
}

// What the line's value should have been and what the run takes: no
// value, words behind a one-word value, a value cut, a value taken from
// its fixed column behind an abbreviated keyword.
void checkValue(const KeywordRule& rule, std::string_view typedKeyword, std::string_view line, std::uint64_t number,
                CheckState* state) {
  const std::string_view firstWord = nthWordView(1, line, ConfigDelimiters);
  const auto afterKeyword = static_cast<std::size_t>(firstWord.data() + firstWord.size() - line.data());
  const Text rest = trimBlanks(line.substr(afterKeyword));
  if (rule.source == ValueSource::None) {
    if (!rest.empty()) state->add(number, Text(rule.name) + " takes no value: " + quoted(rest) + " is ignored");
    return;
  }
  const bool utf8 = state->settings.textIsUtf8;
  const Text taken = keywordValue(rule, line, utf8);
  const CharacterSet set = configurationTextSet(state->settings);
  const auto characters = [set](const Text& text) {
    return longToText(static_cast<std::int32_t>(characterCount(text, set)));
  };
  if (rest.empty()) {
    if (rule.lastWins) {
      state->add(number, Text(rule.name) + " has no value: it clears the name");
    } else if (!taken.empty()) {
      state->add(number, Text(rule.name) + " has no value: it counts as " + taken);
    } else {
      state->add(number, Text(rule.name) + " has no value: the line is ignored");
    }
    return;
  }
  if (rule.source == ValueSource::Word) {
    const std::string_view word = nthWordView(2, line, ConfigDelimiters);
    const auto afterWord = static_cast<std::size_t>(word.data() + word.size() - line.data());
    const Text behind = trimBlanks(line.substr(afterWord));
    if (!behind.empty()) {
      state->add(number, Text(rule.name) + " takes one word: " + quoted(behind) + " behind it is ignored");
    }
    if (rule.field == &ReportSettings::charSetName) {
      if (const Text finding = characterSetValueFinding(word); !finding.empty()) state->add(number, finding);
    }
    if (rule.field == &ReportSettings::periodName && taken.empty()) {
      state->add(number, "PERIOD " + quoted(word) +
                             " is none of ALL, TODAY, YESTERDAY, WEEK, MONTH or a count of days from 1 to " +
                             longToText(MaxPeriodDays) + ": the line is ignored");
    }
    const KeywordShape shape = keywordShape(rule, utf8);
    const std::size_t whole = shape == nullptr ? word.size() : shape(word).size();
    const bool domainOnly = (rule.field == &ReportSettings::address || rule.field == &ReportSettings::packetFrom) &&
                            taken.find('@') != Text::npos;  // the packet drops it
    if (taken.size() < whole && !domainOnly && !cutByThePacket(rule)) {
      state->add(number, Text(rule.name) + " cut to " + characters(taken) + " characters: " + quoted(taken));
    }
    return;
  }
  if (taken == rest) return;
  if (!taken.empty() && rest.starts_with(taken)) {
    if (cutByThePacket(rule)) return;
    state->add(number, Text(rule.name) + " cut to " + characters(taken) + " characters: " + quoted(taken));
    return;
  }
  state->add(number, Text(rule.name) + " written " + quoted(typedKeyword) + ": its value is taken from column " +
                         longToText(static_cast<std::int32_t>(rule.firstColumn)) + " on, " +
                         (taken.empty() ? Text("which is empty") : "which reads " + quoted(taken)) + "; write " +
                         Text(rule.name) + " in full");
}

// Each letter of the OPTIONS value that selects no table.
void checkTableLetters(std::string_view options, std::uint64_t number, CheckState* state) {
  Text tables;
  for (const char letter : TableLetters) tables += (tables.empty() ? "" : ", ") + Text(1, letter);
  const CharacterSet set = configurationTextSet(state->settings);
  for (std::size_t at = 0; at < options.size();) {
    const std::string_view letter = firstCharacters(options.substr(at), 1, set);  // a UTF-8 one whole
    at += letter.size();
    if (letter.size() == 1 && TableLetters.find(letter[0]) != std::string_view::npos) continue;
    state->add(number, "OPTIONS letter " + quoted(letter) + " selects no table (" + tables + " do)");
  }
}

// The characters of the line's value as written, before the setting's or
// the packet's cut.
std::size_t writtenCharacters(const KeywordRule& rule, std::string_view line, const ReportSettings& settings) {
  const CharacterSet set = configurationTextSet(settings);
  if (rule.source == ValueSource::Word) return characterCount(nthWordView(2, line, ConfigDelimiters), set);
  const std::string_view firstWord = nthWordView(1, line, ConfigDelimiters);
  const auto afterKeyword = static_cast<std::size_t>(firstWord.data() + firstWord.size() - line.data());
  const Text rest = trimBlanks(line.substr(afterKeyword));
  const Text taken = keywordValue(rule, line, settings.textIsUtf8);
  return characterCount(rest.starts_with(taken) ? rest : taken, set);
}

void checkLine(std::string_view rawLine, std::uint64_t length, std::uint64_t number, CheckState* state) {
  if (length > MaxTextLength) {
    state->add(number, "line longer than 255 bytes: the rest is ignored");
  }
  const Text line = trimBlanks(state->settings.textIsUtf8 ? withoutCutUtf8End(rawLine) : rawLine);
  if (line.empty() || line[0] == ';') return;
  const std::string_view typed = nthWordView(1, line, ConfigDelimiters);
  const KeywordRule* const rule = keywordRuleOf(keywordCode(upperCase(typed)));
  if (rule == nullptr) {
    Text text = quoted(typed) + " is no keyword: the line is ignored";
    if (const std::string_view meant = likelyKeyword(upperCase(typed)); !meant.empty()) {
      text += "; did you mean " + Text(meant) + "?";
    }
    state->add(number, text);
    return;
  }
  const std::size_t index = ruleIndex(rule);
  const std::uint64_t before = state->given.lines[index];
  if (rule->field != nullptr && !rule->lastWins && !(state->settings.*rule->field).empty()) {
    state->add(number, Text(rule->name) + " again: the line is ignored, line " + lineText(before) + " gave it");
    return;
  }
  if (rule->lastWins && before != 0) {
    state->add(number, Text(rule->name) + " again: it replaces the one of line " + lineText(before));
  }
  checkValue(*rule, typed, line, number, state);
  applyConfigurationLine(line, &state->settings);
  if (rule->field == nullptr || rule->lastWins || !(state->settings.*rule->field).empty()) {
    state->given.lines[index] = number;
    state->written[index] = Text(nthWordView(2, line, ConfigDelimiters));
    state->given.characters[index] = writtenCharacters(*rule, line, state->settings);
  }
  if (rule->field == &ReportSettings::options && state->given.lines[index] == number) {
    checkTableLetters(state->settings.options, number, state);
  }
}

// What the run checks once the lines are read, and what it would meet on
// disk: the log, PKTPATH, an ASCII report in the place of an input; then
// what the packet and the text set make of the texts. In line order, the
// file's own findings last.
Findings settledFindings(std::string_view path, const CheckState& state, const ConfigurationReader& file) {
  Findings out;
  const ReportSettings& read = state.settings;
  auto lineOf = [](Text ReportSettings::*field) { return ruleIndex(&keywordRuleFor(field)); };
  if (read.logFile.empty()) out.push_back({.line = 0, .text = "no LOGFILE with a value: a run ends with exit code 3"});
  if (!read.asciiOutput && read.address.empty()) {
    out.push_back({.line = 0, .text = "no ADDRESS with a value, which a packet needs: a run ends with exit code 4"});
  }
  if (!read.asciiOutput) {
    Text ignored;
    for (Text ReportSettings::*field : {&ReportSettings::address, &ReportSettings::packetFrom}) {
      const std::size_t i = lineOf(field);
      if (!(read.*field).empty() && !usableAddress(read.*field, &ignored)) {
        out.push_back({.line = state.given.lines[i],
                       .text = Text(KeywordRules[i].name) + " " + quoted(read.*field) +
                               " is not a valid address: a run ends with exit code 4"});
      }
    }
  }
  const std::uint64_t logLine = state.given.lines[lineOf(&ReportSettings::logFile)];
  int osError = 0;
  if (!read.logFile.empty() && isFilePattern(read.logFile)) {
    const std::vector<std::string> logs = logFilesOf(read.logFile);
    if (logs.empty()) {
      out.push_back({.line = logLine,
                     .text = "LOGFILE " + quoted(read.logFile) + " matches no file: a run ends with exit code 6"});
    }
    for (const std::string& log : logs) {
      if (FileKind kind = FileKind::Missing; !fileReadable(log, &kind, &osError)) {
        out.push_back({.line = logLine,
                       .text = "LOGFILE " + quoted(read.logFile) + " matches " + quoted(log) +
                               ", which cannot be read (" + osErrorReason(osError) + "): a run ends with exit code 6"});
      }
    }
  } else if (!read.logFile.empty()) {
    FileKind logKind = FileKind::Missing;
    const bool logReadable = fileReadable(read.logFile, &logKind, &osError);
    if (logKind == FileKind::Fifo || logKind == FileKind::CharacterDevice) {
      out.push_back({.line = logLine,
                     .text = "LOGFILE " + quoted(read.logFile) + " is a " +
                             (logKind == FileKind::Fifo ? "FIFO" : "character device") +
                             ": left unopened, for opening or reading it can take data meant for a run",
                     .isNote = true});
    }
    if (!logReadable) {
      const Text shown = "LOGFILE " + quoted(read.logFile);
      const Text why = osErrorMeansNoSuchFile(osError) ? Text(" not found")
                                                       : " cannot be read (" + Text(osErrorReason(osError)) + ")";
      out.push_back({.line = logLine, .text = shown + why + ": a run ends with exit code 6"});
    }
  }
  ReportSettings settings = read;
  settings.configurationPath = cutText(path);
  applyConfigurationDefaults(&settings);
  if (!directoryWritable(settings.packetPath, &osError)) {
    const std::size_t i = lineOf(&ReportSettings::packetPath);
    const Text where =
        read.packetPath.empty() ? Text("no PKTPATH, and the current directory") : "PKTPATH " + quoted(state.written[i]);
    out.push_back(
        {.line = state.given.lines[i], .text = where + " cannot take the report (" + osErrorReason(osError) + ")"});
  }
  if (const Text clash = reportReplacesInput(settings); !clash.empty()) {
    out.push_back({.line = 0, .text = clash.substr(0, clash.size() - 1) + ": a run ends with exit code 7"});
  }
  checkTextSet(settings, file, &out);
  if (!settings.asciiOutput) {
    checkShownText(settings, givenOf(state), &out);
    checkPacketTexts(settings, givenOf(state), &out);
  }
  // Line 0 last; otherwise in line order, and on one line in the order found.
  std::stable_sort(out.begin(), out.end(), [](const ConfigurationFinding& a, const ConfigurationFinding& b) {
    const auto key = [](std::uint64_t line) { return line == 0 ? UINT64_MAX : line; };
    return key(a.line) < key(b.line);
  });
  return out;
}

}  // namespace

std::string_view likelyKeyword(std::string_view upperWord) {
  if (upperWord.empty()) return {};
  std::string_view best;
  for (const KeywordRule& rule : KeywordRules) {
    if (rule.name.starts_with(upperWord)) return rule.name;
  }
  for (const KeywordRule& rule : KeywordRules) {
    if (upperWord.starts_with(rule.name) && rule.name.size() > best.size()) best = rule.name;
  }
  if (!best.empty()) return best;
  if (upperWord.size() > NearWordLength) return {};
  std::size_t bestDistance = slipsAllowed(upperWord.size()) + 1;
  for (const KeywordRule& rule : KeywordRules) {
    const std::size_t distance = editDistance(upperWord, rule.name);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = rule.name;
    }
  }
  return best;
}

std::uint64_t checkConfiguration(std::string_view path, std::span<const std::string_view> furtherArguments,
                                 const FindingSink& found) {
  // The file is held, not opened, until what it is is known: a device is
  // not read at all (/dev/zero would never end), and every read is of the
  // file held, whatever is done to its name meanwhile.
  HeldFile held;
  FileKind kind = FileKind::Missing;
  if (int osError = 0; !holdFile(path, &held, &kind, &osError)) {
    fatalExitOnStandardError(unopenedFileMessage(path, osError), ExitConfigNotFound);
  }
  if (kind == FileKind::CharacterDevice || kind == FileKind::BlockDevice || kind == FileKind::Socket) {
    fatalExitOnStandardError(
        "File " + Text(path) + " is a " + (kind == FileKind::Socket ? "socket" : "device") + ": not read.",
        ExitConfigNotFound);
  }
  // Whether the text is UTF-8 is known only at the file's end, and what
  // the packet makes of a line's text only once every line is read: a
  // regular file is read once for both, then checked, each line's findings
  // followed by those the whole file settles for it. Anything else (a
  // FIFO, read as a run reads it, waiting for its writer) can be read only
  // once: its lines are checked as bytes, and what the whole file settles
  // follows them.
  const bool readTwice = kind == FileKind::Regular;
  const FindingSink ignore = [](const ConfigurationFinding&) {};
  Findings settled;
  std::size_t next = 0;  // of settled, the first not yet given
  bool textIsUtf8 = false;
  if (readTwice) {
    ConfigurationReader first;
    if (int osError = 0; !openHeldConfiguration(held, &first, &osError)) {
      fatalExitOnStandardError(unopenedFileMessage(path, osError), ExitConfigNotFound);
    }
    CheckState asBytes;
    CheckState asUtf8;
    asBytes.found = asUtf8.found = &ignore;
    asUtf8.settings.textIsUtf8 = true;
    std::string_view line;
    while (readConfigurationLine(&first, &line)) {
      checkLine(line, first.lineLength, first.lineNumber, &asBytes);
      checkLine(line, first.lineLength, first.lineNumber, &asUtf8);
    }
    closeConfiguration(&first);
    textIsUtf8 = configurationIsUtf8(first);
    settled = settledFindings(path, textIsUtf8 ? asUtf8 : asBytes, first);
  }
  ConfigurationReader file;
  if (int osError = 0; !openHeldConfiguration(held, &file, &osError)) {
    fatalExitOnStandardError(unopenedFileMessage(path, osError), ExitConfigNotFound);
  }
  CheckState state;
  state.found = &found;
  state.settings.textIsUtf8 = textIsUtf8;
  const auto giveSettled = [&](std::uint64_t upTo) {
    for (; next < settled.size() && settled[next].line != 0 && settled[next].line <= upTo; ++next) {
      if (settled[next].isNote) {
        state.note(settled[next].line, settled[next].text);
      } else {
        state.add(settled[next].line, settled[next].text);
      }
    }
  };
  std::string_view line;
  while (readConfigurationLine(&file, &line)) {
    checkLine(line, file.lineLength, file.lineNumber, &state);
    giveSettled(file.lineNumber);
  }
  closeConfiguration(&file);
  releaseFile(&held);
  if (!readTwice) {
    if (configurationIsUtf8(file)) {
      state.note(0,
                 "read once, as it is no regular file: its lines were checked as bytes, while a run reads "
                 "its text as UTF-8");
    }
    settled = settledFindings(path, state, file);
    next = 0;
    giveSettled(UINT64_MAX);
  }
  for (; next < settled.size(); ++next) {
    if (settled[next].isNote) {
      state.note(settled[next].line, settled[next].text);
    } else {
      state.add(settled[next].line, settled[next].text);
    }
  }
  for (const std::string_view argument : furtherArguments) {
    state.add(0, "argument " + quoted(argument) + " behind the configuration file: a run ignores it");
  }
  return state.findings;
}

Text findingLine(std::string_view path, const ConfigurationFinding& finding) {
  std::string text(path);
  if (finding.line != 0) text += ":" + lineText(finding.line);
  text += (finding.isNote ? ": note: " : ": ") + finding.text;
  return visibleText(text);
}
