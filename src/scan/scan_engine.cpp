// The processor, asked once which instruction sets it has beyond the
// baseline, and the engines chosen from its answer.
#include "scan/scan_engine.h"

namespace {

// One initialisation, thread-safe as every function-local static: the
// processor model is filled in by __builtin_cpu_init, which must run
// before the first question.
bool processorRunsAvx2() {
#if defined(VOQL_VECTOR_ENGINES)
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("popcnt") != 0;
  }();
  return avx2;
#else
  return false;
#endif
}

}  // namespace

bool scanEngineAvailable(ScanEngine engine) {
#if defined(VOQL_VECTOR_ENGINES)
  constexpr bool VectorEngines = true;
#else
  constexpr bool VectorEngines = false;
#endif
  switch (engine) {
    case ScanEngine::Plain:
      return true;
    case ScanEngine::Sse2:
      return VectorEngines;
    case ScanEngine::Avx2:
      return VectorEngines && processorRunsAvx2();
  }
  return false;
}

ScanEngine fastestScanEngine() {
  static const ScanEngine fastest = scanEngineAvailable(ScanEngine::Avx2)   ? ScanEngine::Avx2
                                    : scanEngineAvailable(ScanEngine::Sse2) ? ScanEngine::Sse2
                                                                            : ScanEngine::Plain;
  return fastest;
}

const char* scanEngineName(ScanEngine engine) {
  switch (engine) {
    case ScanEngine::Plain:
      return "plain";
    case ScanEngine::Sse2:
      return "SSE2";
    case ScanEngine::Avx2:
      return "AVX2";
  }
  return "?";
}
