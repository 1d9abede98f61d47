// The searches inside one log line (at most 255 bytes) in their SSE2 form,
// for the vector engines' inner loop: each gives exactly what its plain
// twin of the meaning (analysis/log_line.h) gives, only without visiting a
// byte more than once; the tests hold each to its twin.
#pragma once
#include <cstddef>
#include <string_view>

#include "analysis/log_line.h"

// lineKindOf: a binkd line's sixth word starts within its first 32 bytes,
// and one look at their blanks finds it; other lines are walked.
LineKind lineKindOfSse2(std::string_view line, std::size_t* markerEnd = nullptr);
// callWordsOf, from a bit mask of the line's blanks made 16 bytes at a
// time.
CallWords callWordsOfSse2(std::string_view line);
