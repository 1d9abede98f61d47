/*
 * Binds the vector engines to constant tables of function pointers, so code holding a table from
 * bodiesOf need not test the engine again.
 */
#include "scan/engine_bodies.h"

#include "scan/line_search.h"

namespace {

// Captureless lambdas convert to plain pointers and fix the extra first argument; false counts
// bits without POPCNT.
constexpr EngineBodies Sse2Bodies{
    .markFill = [](std::string_view bytes, FillMarks* marks) { markFill(VectorForm::Sse2, bytes, marks); },
    .countMarks = [](const std::vector<std::uint64_t>& mask, std::size_t from,
                     std::size_t end) { return countMarks(false, mask, from, end); },
    .lineKind = lineKindOfSse2,
    .callWords = callWordsOfSse2,
    .findTransferTail = findTransferTailSse2,
    .entriesTagged = entriesTaggedSse2,
};

// Needs POPCNT besides AVX2, since true selects it for whole words.
constexpr EngineBodies Avx2Bodies{
    .markFill = [](std::string_view bytes, FillMarks* marks) { markFill(VectorForm::Avx2, bytes, marks); },
    .countMarks = [](const std::vector<std::uint64_t>& mask, std::size_t from,
                     std::size_t end) { return countMarks(true, mask, from, end); },
    .lineKind = lineKindOfSse2,
    .callWords = callWordsOfSse2,
    .findTransferTail = findTransferTailSse2,
    .entriesTagged = entriesTaggedSse2,
};

}  // namespace

// Any value but Avx2 silently gets the SSE2 table.
const EngineBodies& bodiesOf(ScanEngine engine) { return engine == ScanEngine::Avx2 ? Avx2Bodies : Sse2Bodies; }
