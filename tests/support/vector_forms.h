// The forms of the vector routines this machine runs, for the test tables
// that hold every form to the plain one on the same cases. A form the build
// or the processor lacks is left out, and said so on the test's output:
// a pass then speaks for fewer forms.
#pragma once
#include <cstddef>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/vector_form.h"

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

inline const char* formName(BitCountForm form) {
  switch (form) {
    case BitCountForm::Plain:
      return "plain";
    case BitCountForm::Popcnt:
      return "POPCNT";
  }
  return "?";
}

template <typename Form, std::size_t Count>
std::vector<Form> formsToTest(const Form (&all)[Count], bool (*available)(Form)) {
  std::vector<Form> forms;
  for (const Form form : all) {
    if (available(form)) {
      forms.push_back(form);
    } else {
      std::printf("[   NOTE   ] %s form not tested: not in this build or not on this processor\n", formName(form));
    }
  }
  return forms;
}

// Asked once per test program (ctest runs each test in a program of its
// own, so each test's output carries the note).
inline const std::vector<VectorForm>& vectorFormsToTest() {
  static const std::vector<VectorForm> forms = formsToTest(AllVectorForms, vectorFormAvailable);
  return forms;
}

inline const std::vector<BitCountForm>& bitCountFormsToTest() {
  static const std::vector<BitCountForm> forms = formsToTest(AllBitCountForms, bitCountFormAvailable);
  return forms;
}

// The ways a search is run on each case: the ordinary entry (no form
// given), and each form this machine runs.
inline const std::vector<std::optional<VectorForm>>& searchWays() {
  static const std::vector<std::optional<VectorForm>> ways = [] {
    std::vector<std::optional<VectorForm>> all = {std::nullopt};
    for (const VectorForm form : vectorFormsToTest()) all.emplace_back(form);
    return all;
  }();
  return ways;
}

inline const char* wayName(std::optional<VectorForm> way) { return way ? formName(*way) : "ordinary entry"; }
