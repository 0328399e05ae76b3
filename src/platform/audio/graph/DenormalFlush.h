#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace korvane {

// Flushes denormal floats to zero on the current thread while it lives (flush-to-zero and
// denormals-are-zero), and puts the previous mode back. Costs two register moves.
// thread: audio
class DenormalFlush {
  public:
#if defined(__SSE__) || defined(__x86_64__)
    DenormalFlush() : m_saved(_mm_getcsr()) { _mm_setcsr(m_saved | kFlushBits); }
    ~DenormalFlush() { _mm_setcsr(m_saved); }
#elif defined(__aarch64__)
    DenormalFlush() {
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(m_saved));
        const unsigned long flushed = m_saved | (1UL << 24);
        __asm__ __volatile__("msr fpcr, %0" : : "r"(flushed));
    }
    ~DenormalFlush() { __asm__ __volatile__("msr fpcr, %0" : : "r"(m_saved)); }
#else
    DenormalFlush() = default;
#endif
    DenormalFlush(const DenormalFlush&) = delete;
    DenormalFlush& operator=(const DenormalFlush&) = delete;

  private:
#if defined(__SSE__) || defined(__x86_64__)
    static constexpr unsigned int kFlushBits = 0x8040;  // FTZ | DAZ
    unsigned int m_saved;
#elif defined(__aarch64__)
    unsigned long m_saved = 0;
#endif
};

}  // namespace korvane
