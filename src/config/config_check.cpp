#include "config/config_check.h"

#include <algorithm>
#include <array>

#include "config/charset_check.h"
#include "config/config.h"
#include "config/keyword_table.h"
#include "console/console.h"
#include "platform/file_pattern.h"
#include "platform/platform.h"
#include "text/character_set.h"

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
  std::array<std::uint64_t, KeywordRules.size()> givenBy{};  // 0: not given
  std::array<Text, KeywordRules.size()> written{};           // word 2 as written, of givenBy
  const FindingSink* found = nullptr;
  std::uint64_t findings = 0;
  void add(std::uint64_t line, Text text) {
    ++findings;
    (*found)({.line = line, .text = std::move(text)});
  }
  void note(std::uint64_t line, Text text) { (*found)({.line = line, .text = std::move(text), .isNote = true}); }
};

Text lineText(std::uint64_t number) { return longLongToText(static_cast<std::int64_t>(number)); }

std::size_t ruleIndex(const KeywordRule* rule) { return static_cast<std::size_t>(rule - KeywordRules.data()); }

// What the line's value should have been and what the run takes: no
// value, words behind a one-word value, a value cut, a value taken from
// its fixed column behind an abbreviated keyword.
void checkValue(const KeywordRule& rule, std::string_view typedKeyword, std::string_view line,
                std::uint64_t number, CheckState* state) {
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
    if (taken.size() < whole && !domainOnly) {
      state->add(number, Text(rule.name) + " cut to " + characters(taken) +
                             " characters: " + quoted(taken));
    }
    return;
  }
  if (taken == rest) return;
  if (!taken.empty() && rest.starts_with(taken)) {
    state->add(number, Text(rule.name) + " cut to " + characters(taken) +
                           " characters: " + quoted(taken));
    return;
  }
  state->add(number, Text(rule.name) + " written " + quoted(typedKeyword) +
                         ": its value is taken from column " +
                         longToText(static_cast<std::int32_t>(rule.firstColumn)) + " on, " +
                         (taken.empty() ? Text("which is empty") : "which reads " + quoted(taken)) +
                         "; write " + Text(rule.name) + " in full");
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

void checkLine(std::string_view rawLine, std::uint64_t length, std::uint64_t number, CheckState* state) {
  if (length > MaxTextLength) {
    state->add(number, "line longer than 255 characters: the rest is ignored");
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
  const std::uint64_t before = state->givenBy[index];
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
    state->givenBy[index] = number;
    state->written[index] = Text(nthWordView(2, line, ConfigDelimiters));
  }
  if (rule->field == &ReportSettings::options && state->givenBy[index] == number) {
    checkTableLetters(state->settings.options, number, state);
  }
}

// The texts a packet carries, each in the report's character set: those
// it cannot show become "?". The ASCII report holds none of them.
void checkShownText(const ReportSettings& settings, CheckState* state) {
  if (settings.asciiOutput) return;
  const auto check = [&](Text ReportSettings::*field, Text ReportSettings::*givenBy, std::string_view keyword) {
    const Text finding = unshownTextFinding(keyword, settings.*field, settings);
    if (!finding.empty()) state->add(state->givenBy[ruleIndex(&keywordRuleFor(givenBy))], finding);
  };
  const bool subjectGiven = !state->settings.subject.empty();
  check(&ReportSettings::subject, subjectGiven ? &ReportSettings::subject : &ReportSettings::logFile,
        subjectGiven ? "SUBJECT" : "the SUBJECT made of LOGFILE");
  check(&ReportSettings::origin, &ReportSettings::origin, "ORIGIN");
  check(&ReportSettings::fromName, &ReportSettings::fromName, "FROMNAME");
  if (settings.isNetmail) check(&ReportSettings::sysop, &ReportSettings::sysop, "SYSOP");
  if (!settings.isNetmail) check(&ReportSettings::areaName, &ReportSettings::areaName, "AREANAME");
}

// What the run checks once the lines are read, and what it would meet on
// disk: the log, PKTPATH, an ASCII report in the place of an input.
void checkWhole(std::string_view path, CheckState* state) {
  const ReportSettings& read = state->settings;
  auto lineOf = [](Text ReportSettings::*field) { return ruleIndex(&keywordRuleFor(field)); };
  if (read.logFile.empty()) state->add(0, "no LOGFILE with a value: a run ends with exit code 3");
  if (!read.asciiOutput && read.address.empty()) {
    state->add(0, "no ADDRESS with a value, which a packet needs: a run ends with exit code 4");
  }
  if (!read.asciiOutput) {
    Text ignored;
    for (Text ReportSettings::*field : {&ReportSettings::address, &ReportSettings::packetFrom}) {
      const std::size_t i = lineOf(field);
      if (!(read.*field).empty() && !usableAddress(read.*field, &ignored)) {
        state->add(state->givenBy[i], Text(KeywordRules[i].name) + " " + quoted(read.*field) +
                                          " is not a valid address: a run ends with exit code 4");
      }
    }
  }
  const std::uint64_t logLine = state->givenBy[lineOf(&ReportSettings::logFile)];
  const FileKind logKind = read.logFile.empty() ? FileKind::Missing : fileKind(read.logFile);
  if (logKind == FileKind::Fifo || logKind == FileKind::CharacterDevice) {
    state->note(logLine, "LOGFILE " + quoted(read.logFile) + " is a " +
                             (logKind == FileKind::Fifo ? "FIFO" : "character device") +
                             ": left unopened, for opening or reading it can take data meant for a run");
  }
  int osError = 0;
  if (!read.logFile.empty() && isFilePattern(read.logFile)) {
    const std::vector<std::string> logs = logFilesOf(read.logFile);
    if (logs.empty()) {
      state->add(logLine, "LOGFILE " + quoted(read.logFile) + " matches no file: a run ends with exit code 6");
    }
    for (const std::string& log : logs) {
      if (!fileReadable(log, &osError)) {
        state->add(logLine, "LOGFILE " + quoted(read.logFile) + " matches " + quoted(log) + ", which cannot be read (" +
                                osErrorReason(osError) + "): a run ends with exit code 6");
      }
    }
  } else if (!read.logFile.empty() && !fileReadable(read.logFile, &osError)) {
    const Text shown = "LOGFILE " + quoted(read.logFile);
    const Text why = osErrorMeansNoSuchFile(osError) ? Text(" not found")
                                                     : " cannot be read (" + Text(osErrorReason(osError)) + ")";
    state->add(logLine, shown + why + ": a run ends with exit code 6");
  }
  ReportSettings settings = read;
  settings.configurationPath = cutText(path);
  applyConfigurationDefaults(&settings);
  if (!directoryWritable(settings.packetPath, &osError)) {
    const std::size_t i = lineOf(&ReportSettings::packetPath);
    const Text where = read.packetPath.empty() ? Text("no PKTPATH, and the current directory")
                                               : "PKTPATH " + quoted(state->written[i]);
    state->add(state->givenBy[i], where + " cannot take the report (" + osErrorReason(osError) + ")");
  }
  if (const Text clash = reportReplacesInput(settings); !clash.empty()) {
    state->add(0, clash.substr(0, clash.size() - 1) + ": a run ends with exit code 7");
  }
  checkShownText(settings, state);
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
  // Whether the text is UTF-8 is known only at the file's end, and each
  // line's findings count characters as the run will: a regular file is
  // read once for that, then checked. Anything else (a pipe) can be read
  // only once: its lines are checked as bytes, and a note says so when the
  // run would read them as UTF-8.
  const bool readTwice = fileKind(path) == FileKind::Regular;
  bool textIsUtf8 = false;
  if (readTwice) {
    ConfigurationReader first;
    if (int osError = 0; !openConfiguration(path, &first, &osError)) {
      fatalExitOnStandardError(unopenedFileMessage(path, osError), ExitConfigNotFound);
    }
    std::string_view line;
    while (readConfigurationLine(&first, &line)) {
    }
    closeConfiguration(&first);
    textIsUtf8 = configurationIsUtf8(first);
  }
  ConfigurationReader file;
  if (int osError = 0; !openConfiguration(path, &file, &osError)) {
    fatalExitOnStandardError(unopenedFileMessage(path, osError), ExitConfigNotFound);
  }
  CheckState state;
  state.found = &found;
  state.settings.textIsUtf8 = textIsUtf8;
  std::string_view line;
  while (readConfigurationLine(&file, &line)) {
    checkLine(line, file.lineLength, file.lineNumber, &state);
  }
  closeConfiguration(&file);
  if (!readTwice && configurationIsUtf8(file)) {
    state.note(0, "read once, as it is no regular file: its lines were checked as bytes, while a run reads "
                  "its text as UTF-8");
  }
  checkWhole(path, &state);
  for (const std::string_view argument : furtherArguments) {
    state.add(0, "argument " + quoted(argument) + " behind the configuration file: a run ignores it");
  }
  return state.findings;
}

Text findingLine(std::string_view path, const ConfigurationFinding& finding) {
  Text text(path);
  if (finding.line != 0) text += ":" + lineText(finding.line);
  return text + (finding.isNote ? ": note: " : ": ") + finding.text;
}
