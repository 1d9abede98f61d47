#include "text/address_text.h"

Text seenByText(std::string_view text) { return nthWord(2, text, SeenByDelimiters); }

Text originAddressText(std::string_view text) {
  Text result = cutText(text);
  if (result.find('@') != Text::npos) result = nthWord(1, text, DomainDelimiters);
  // A ".0" anywhere (also a point written 05) drops the point: the text
  // before the first dot of the whole address.
  if (result.find(".0") != Text::npos) result = nthWord(1, text, DotDelimiters);
  return result;
}
