// The engines a scan runs on, chosen once per run: Plain reads each stretch
// of the log line by line by the text layer's rules; Sse2 and Avx2 mark
// each fill of a stretch in one vector pass and read the lines that count
// from the marks. Which engines a build holds and which the processor runs
// are said here; which body of each fast routine an engine runs, in its
// table (engine_bodies.h).
#pragma once
#include <cstdint>

// The vector engines are built where the build has them (CMake's
// VOQL_VECTOR on an x86-64 target defines VOQL_VECTOR_ENGINES): every
// x86-64 processor has SSE2, so its bodies need no target and no question
// at run time; an AVX2 body is built with a target attribute and runs only
// where the processor has AVX2 (and POPCNT, which every such processor
// has). A build without them holds the plain engine alone: no intrinsic,
// no target attribute.
#if defined(VOQL_VECTOR_ENGINES)
#if !defined(__SSE2__)
#error "the vector engines are built for x86-64, whose processors all have SSE2"
#endif
#define VOQL_TARGET_AVX2 __attribute__((target("avx2")))
#define VOQL_TARGET_POPCNT __attribute__((target("popcnt")))
#endif

enum class ScanEngine : std::uint8_t { Plain, Sse2, Avx2 };
inline constexpr ScanEngine AllScanEngines[] = {ScanEngine::Plain, ScanEngine::Sse2, ScanEngine::Avx2};

// Whether the build holds the engine and the processor runs it.
bool scanEngineAvailable(ScanEngine engine);
// The fastest available engine. The processor is asked at the first call
// of this or scanEngineAvailable, once for the whole run and for all
// threads.
ScanEngine fastestScanEngine();
const char* scanEngineName(ScanEngine engine);

// The instruction set a routine's body is written for.
enum class VectorForm : std::uint8_t { Plain, Sse2, Avx2 };
