// Fixed-width rendering of numbers into pictures such as "######" and
// "###,###,###,###": every report number column goes through here.
#pragma once
#include <string_view>

#include "text/text.h"

// The value rendered into the picture; the result always has the picture's
// length. Digit places "#@*$", separators ",." (the last one is the decimal
// separator), sign places "+-"; '*' sets star fill, '@' zero fill, '$' a
// floating dollar. Halves round away from zero at the last decimal, at most
// 11 significant digits count, and a value that does not fit turns every
// digit place into '*'. Never fails.
Text formatPicture(std::string_view picture, double value);
