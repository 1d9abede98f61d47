// Picture formatting. The value is rounded on its shortest decimal form, not
// on its binary one: the report passes thousandths such as 1234567 / 1000.0,
// which binary64 holds only approximately, and a half such as 1.0005 must
// round up as the written number would, not down as its binary neighbour
// 1.000499... would.
#include "text/picture.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::string_view PictureCharacters = "#@*$-+,.";
constexpr int MaxSignificantDigits = 11;

enum class FillMode { None, Star, Zero };

constexpr char fillCharacter(FillMode mode) {
  switch (mode) {
    case FillMode::Star:
      return '*';
    case FillMode::Zero:
      return '0';
    case FillMode::None:
      break;
  }
  return ' ';
}

constexpr bool isPictureCharacter(char c) { return PictureCharacters.find(c) != std::string_view::npos; }
constexpr bool isDigitPlace(char c) { return c == '#' || c == '@' || c == '*' || c == '$'; }
constexpr bool isSeparator(char c) { return c == ',' || c == '.'; }
constexpr bool isSignPlace(char c) { return c == '+' || c == '-'; }

constexpr char signCharacter(char place, bool negative) {
  if (negative) return '-';
  return place == '+' ? '+' : ' ';
}

// A non-negative finite value as significant decimal digits: the value is
// 0.d1 d2 d3 ... times 10^(exponent + 1), so d1 has the weight 10^exponent.
// No digits at all stands for zero.
struct DecimalDigits {
  char digits[24];
  int count = 0;
  int exponent = 0;
};

DecimalDigits shortestDigits(double magnitude) {
  DecimalDigits result;
  if (magnitude == 0) return result;
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
  // The form is d[.ddd]e[+-]xx, with at most 17 significant digits.
  const char* p = text;
  for (; p < written.ptr && *p != 'e'; ++p) {
    if (*p != '.') result.digits[result.count++] = *p;
  }
  ++p;  // behind the 'e'
  const bool negativeExponent = *p == '-';
  ++p;  // behind the exponent's sign
  int exponent = 0;
  for (; p < written.ptr; ++p) exponent = exponent * 10 + (*p - '0');
  result.exponent = negativeExponent ? -exponent : exponent;
  return result;
}

// Rounds to the digit of weight 10^-decimals, keeping at most 11
// significant digits; halves go away from zero.
void roundDigits(DecimalDigits* number, int decimals) {
  if (number->count == 0) return;
  const int wanted = number->exponent + decimals + 1;  // digits down to 10^-decimals
  const int keep = wanted < MaxSignificantDigits ? wanted : MaxSignificantDigits;
  if (keep >= number->count) return;
  if (keep < 0) {
    number->count = 0;
    return;
  }
  const bool roundUp = number->digits[keep] >= '5';
  number->count = keep;
  if (!roundUp) return;
  int i = keep - 1;
  while (i >= 0 && number->digits[i] == '9') --i;
  if (i >= 0) {
    ++number->digits[i];
    number->count = i + 1;
  } else {
    // All kept digits were nines (or none was kept): one unit of the next
    // higher weight.
    number->digits[0] = '1';
    number->count = 1;
    ++number->exponent;
  }
}

// The rounded magnitude right-aligned with blanks in the places characters
// of text: integer digits (at least one), then a point and the decimals when
// there are any. Returns false when it needs more than places characters.
bool buildNumberText(double magnitude, int decimals, int places, char* text) {
  DecimalDigits number = shortestDigits(magnitude);
  roundDigits(&number, decimals);
  const int integerDigits = number.count > 0 && number.exponent >= 0 ? number.exponent + 1 : 1;
  const int length = integerDigits + (decimals > 0 ? decimals + 1 : 0);
  if (length > places) return false;

  const auto digitOfWeight = [&number](int weight) {
    const int index = number.exponent - weight;
    return index >= 0 && index < number.count ? number.digits[index] : '0';
  };
  int at = 0;
  while (at < places - length) text[at++] = ' ';
  for (int weight = integerDigits - 1; weight >= 0; --weight) text[at++] = digitOfWeight(weight);
  if (decimals > 0) {
    text[at++] = '.';
    for (int weight = -1; weight >= -decimals; --weight) text[at++] = digitOfWeight(weight);
  }
  return true;
}

}  // namespace

Text formatPicture(std::string_view picture, double value) {
  picture = picture.substr(0, MaxTextLength);
  Text result(picture);
  const std::size_t fieldStart = picture.find_first_of(PictureCharacters);
  if (fieldStart == std::string_view::npos) return result;
  std::size_t fieldEnd = fieldStart;
  while (fieldEnd < picture.size() && isPictureCharacter(picture[fieldEnd])) ++fieldEnd;

  const bool negative = value < 0;
  const double magnitude = std::fabs(value);

  FillMode fill = FillMode::None;
  bool currency = false;
  bool hasSignPlace = false;
  std::size_t decimalSeparator = std::string_view::npos;
  for (std::size_t i = fieldStart; i < fieldEnd; ++i) {
    switch (picture[i]) {
      case '*':
        fill = FillMode::Star;
        break;
      case '@':
        fill = FillMode::Zero;
        break;
      case '$':
        currency = true;
        break;
      case '+':
      case '-':
        hasSignPlace = true;
        break;
      case ',':
      case '.':
        decimalSeparator = i;
        break;
      default:
        break;
    }
  }
  if (fill == FillMode::Zero) currency = false;
  const char fillChar = fillCharacter(fill);

  int digitPlaces = 0;
  int decimals = 0;
  for (std::size_t i = fieldStart; i < fieldEnd; ++i) {
    if (!isDigitPlace(picture[i])) continue;
    ++digitPlaces;
    if (decimalSeparator != std::string_view::npos && i > decimalSeparator) ++decimals;
  }
  const int places = digitPlaces + (decimals > 0 ? 1 : 0);

  const bool floatingMinus = negative && !hasSignPlace && fill == FillMode::None;
  const int extraPlaces = (currency ? 1 : 0) + (floatingMinus ? 1 : 0);

  char number[MaxTextLength + 1];
  const bool fits = std::isfinite(magnitude) && buildNumberText(magnitude, decimals, places, number);
  int blanks = 0;
  if (fits) {
    while (blanks < places && number[blanks] == ' ') ++blanks;
  }

  if (!fits || blanks < extraPlaces) {
    for (std::size_t i = fieldStart; i < fieldEnd; ++i) {
      const char place = picture[i];
      if (isDigitPlace(place))
        result[i] = '*';
      else if (isSignPlace(place))
        result[i] = signCharacter(place, negative);
    }
    return result;
  }

  // The dollar sign and the floating minus stand directly before the digits.
  const int firstDigit = blanks;  // index of the number's first non-blank
  for (int i = 0; i < blanks; ++i) number[i] = fillChar;
  int symbolAt = blanks;
  if (currency) number[--symbolAt] = '$';
  if (floatingMinus) number[--symbolAt] = '-';

  int reader = places - 1;  // index into number; below 0 once it is used up
  const auto nextCharacter = [&]() {
    if (reader < 0) return fillChar;
    const char c = number[reader--];
    if (reader >= 0 && number[reader] == '.') --reader;
    return c;
  };
  for (std::size_t i = fieldEnd; i-- > fieldStart;) {
    const char place = picture[i];
    if (isDigitPlace(place)) {
      result[i] = nextCharacter();
    } else if (isSignPlace(place)) {
      result[i] = signCharacter(place, negative);
    } else if (isSeparator(place) && i != decimalSeparator && reader < firstDigit) {
      // A group separator left of the number's first character is filled
      // like a digit place, so no comma hangs in front of the number.
      result[i] = nextCharacter();
    }
  }
  return result;
}
