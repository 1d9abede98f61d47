// The scan engines this machine runs, and the forms of the fast routines,
// for the tests that run every engine (and every routine's every form) on
// the same cases. An engine the build or the processor lacks is left out,
// and said so on the test's output: a pass then speaks for fewer engines.
#pragma once
#include <cstdio>
#include <vector>

#include "scan/scan_engine.h"

inline const char* formName(VectorForm form) {
  switch (form) {
    case VectorForm::Plain:
      return "plain";
    case VectorForm::Sse2:
      return "SSE2";
    case VectorForm::Avx2:
      return "AVX2";
  }
  return "?";
}

// Asked once per test program (ctest runs each test in a program of its
// own, so each test's output carries the note).
inline const std::vector<ScanEngine>& scanEnginesToTest() {
  static const std::vector<ScanEngine> engines = [] {
    std::vector<ScanEngine> available;
    for (const ScanEngine engine : AllScanEngines) {
      if (scanEngineAvailable(engine)) {
        available.push_back(engine);
      } else {
        std::printf("[   NOTE   ] %s engine not tested: not in this build or not on this processor\n",
                    scanEngineName(engine));
      }
    }
    return available;
  }();
  return engines;
}

// The forms of a routine the available engines run, the plain one first.
inline const std::vector<VectorForm>& vectorFormsToTest() {
  static const std::vector<VectorForm> forms = [] {
    std::vector<VectorForm> available = {VectorForm::Plain};
    for (const ScanEngine engine : scanEnginesToTest()) {
      if (engine == ScanEngine::Sse2) available.push_back(VectorForm::Sse2);
      if (engine == ScanEngine::Avx2) available.push_back(VectorForm::Avx2);
    }
    return available;
  }();
  return forms;
}

// Whether an available engine counts with POPCNT (the AVX2 engine's
// processors all have it).
inline bool popcountToTest() {
  for (const ScanEngine engine : scanEnginesToTest()) {
    if (engine == ScanEngine::Avx2) return true;
  }
  return false;
}
