// Our code is built for every x86-64 processor, so its arithmetic on doubles is SSE. While the upper halves
// of the vector registers hold anything (AVX code that left them so: here, Qt's raster drawing just before
// a trace's columns), each SSE instruction on a recent processor carries the old upper half along, and a
// loop of them ran at less than half its speed. vzeroupper ends that state; it costs a few cycles.
#ifndef ZOR_MONITOR_VECTORSTATE_H
#define ZOR_MONITOR_VECTORSTATE_H

namespace zor {

inline void ClearUpperVectorState() {
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
    static const bool hasAvx = __builtin_cpu_supports("avx");
    // Only the upper halves go; the SSE code around keeps nothing there.
    if (hasAvx) asm volatile("vzeroupper");
#endif
}

}  // namespace zor

#endif  // ZOR_MONITOR_VECTORSTATE_H
