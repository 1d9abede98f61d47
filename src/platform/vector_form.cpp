// The processor, asked once which instruction sets it has beyond the
// baseline, and the forms chosen from its answer.
#include "platform/vector_form.h"

namespace {

struct ProcessorSets {
  bool avx2 = false;
  bool popcnt = false;
};

// One initialisation, thread-safe as every function-local static: the
// processor model is filled in by __builtin_cpu_init, which must run
// before the first question.
const ProcessorSets& processorSets() {
  static const ProcessorSets sets = [] {
    ProcessorSets found;
#if defined(VOQL_HAS_AVX2) || defined(VOQL_HAS_POPCNT)
    __builtin_cpu_init();
#endif
#if defined(VOQL_HAS_AVX2)
    found.avx2 = __builtin_cpu_supports("avx2") != 0;
#endif
#if defined(VOQL_HAS_POPCNT)
    found.popcnt = __builtin_cpu_supports("popcnt") != 0;
#endif
    return found;
  }();
  return sets;
}

}  // namespace

bool vectorFormAvailable(VectorForm form) {
  switch (form) {
    case VectorForm::Plain:
      return true;
    case VectorForm::Sse2:
      return BaselineVectorForm == VectorForm::Sse2;
    case VectorForm::Avx2:
      return processorSets().avx2;
  }
  return false;
}

VectorForm fastestVectorForm() {
  static const VectorForm fastest = vectorFormAvailable(VectorForm::Avx2) ? VectorForm::Avx2 : BaselineVectorForm;
  return fastest;
}

bool bitCountFormAvailable(BitCountForm form) {
  switch (form) {
    case BitCountForm::Plain:
      return true;
    case BitCountForm::Popcnt:
      return processorSets().popcnt;
  }
  return false;
}

BitCountForm fastestBitCountForm() {
  static const BitCountForm fastest =
      bitCountFormAvailable(BitCountForm::Popcnt) ? BitCountForm::Popcnt : BitCountForm::Plain;
  return fastest;
}
