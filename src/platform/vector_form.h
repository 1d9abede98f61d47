// Which instruction sets the vector routines run with: the forms each
// routine comes in, the target macros their bodies are built with, and the
// one choice of form, asked of the processor once. A routine takes the
// fastest form by itself; its ...With twin runs the form it is given, so
// the tests hold every form the machine runs to the plain one.
#pragma once

// SSE2 is in every x86-64 processor: a body built for it needs no target
// and no question at run time, only the compiler's __SSE2__. Each set
// beyond that has a guard, VOQL_HAS_..., defined where the compiler can
// build a body for it whatever the build's target, and a target macro
// that does so. Such a body runs only where the processor has the set
// (vectorFormAvailable, bitCountFormAvailable), so that older processors
// still run the program.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VOQL_HAS_AVX2 1
#define VOQL_TARGET_AVX2 __attribute__((target("avx2")))
#define VOQL_HAS_POPCNT 1
#define VOQL_TARGET_POPCNT __attribute__((target("popcnt")))
#else
#define VOQL_TARGET_AVX2
#define VOQL_TARGET_POPCNT
#endif

// The forms of a byte-marking or byte-searching routine: a plain loop (the
// reference the others are held to), SSE2 vectors, AVX2 vectors. A routine
// without a body of its own for a form runs its next plainer one.
enum class VectorForm { Plain, Sse2, Avx2 };
inline constexpr VectorForm AllVectorForms[] = {VectorForm::Plain, VectorForm::Sse2, VectorForm::Avx2};

// The form every processor the build runs on has: a routine called for
// every log line runs it with no question at run time.
#if defined(__SSE2__)
inline constexpr VectorForm BaselineVectorForm = VectorForm::Sse2;
#else
inline constexpr VectorForm BaselineVectorForm = VectorForm::Plain;
#endif

// Whether the build holds the form and the processor runs it.
bool vectorFormAvailable(VectorForm form);
// The fastest available form. The processor is asked at the first call of
// this or any other question here, once for the whole run and for all
// threads (a file's reading thread and the thread that opened it may ask
// at the same moment).
VectorForm fastestVectorForm();

// The ways to count the set bits of 64-bit words: arithmetic on the word
// (without the instruction, std::popcount is a library call), or POPCNT.
enum class BitCountForm { Plain, Popcnt };
inline constexpr BitCountForm AllBitCountForms[] = {BitCountForm::Plain, BitCountForm::Popcnt};
bool bitCountFormAvailable(BitCountForm form);
BitCountForm fastestBitCountForm();
