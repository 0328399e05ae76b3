#pragma once

#include <cassert>

namespace korvane {

// The real-time roles a thread plays, for the debug-build checks that a method runs on the
// thread its header names. The audio callback and the render-time step mark their thread (a
// test that drives them by hand marks its own thread for that scope); every other thread is
// the main thread or a worker.
enum class ThreadRole : unsigned { Audio = 1u, Render = 2u };

namespace detail {
// A plain thread-local (no constructor): safe to touch from the audio thread.
inline thread_local unsigned t_threadRoles = 0;
}  // namespace detail

// Gives the calling thread a role while it lives; nests. thread: any
class ScopedThreadRole {
  public:
    explicit ScopedThreadRole(ThreadRole role) noexcept : m_saved(detail::t_threadRoles) {
        detail::t_threadRoles |= static_cast<unsigned>(role);
    }
    ~ScopedThreadRole() { detail::t_threadRoles = m_saved; }
    ScopedThreadRole(const ScopedThreadRole&) = delete;
    ScopedThreadRole& operator=(const ScopedThreadRole&) = delete;

  private:
    unsigned m_saved;
};

// Takes every role off the calling thread while it lives: work that belongs to an ordinary
// thread done inline by a real-time one (an offline engine reads its blocks in the step).
// thread: any
class ScopedOrdinaryThread {
  public:
    ScopedOrdinaryThread() noexcept : m_saved(detail::t_threadRoles) { detail::t_threadRoles = 0; }
    ~ScopedOrdinaryThread() { detail::t_threadRoles = m_saved; }
    ScopedOrdinaryThread(const ScopedOrdinaryThread&) = delete;
    ScopedOrdinaryThread& operator=(const ScopedOrdinaryThread&) = delete;

  private:
    unsigned m_saved;
};

// thread: any
inline bool threadHasRole(ThreadRole role) noexcept {
    return (detail::t_threadRoles & static_cast<unsigned>(role)) != 0;
}

// thread: any
inline bool threadIsRealTime() noexcept { return detail::t_threadRoles != 0; }

}  // namespace korvane

// Debug builds stop at a method reached from the wrong thread; release builds check nothing.
#define KORVANE_ASSERT_AUDIO_THREAD() assert(::korvane::threadHasRole(::korvane::ThreadRole::Audio))
#define KORVANE_ASSERT_RENDER_THREAD() \
    assert(::korvane::threadHasRole(::korvane::ThreadRole::Render))
#define KORVANE_ASSERT_MAIN_THREAD() assert(!::korvane::threadIsRealTime())
#define KORVANE_ASSERT_NOT_AUDIO_THREAD() \
    assert(!::korvane::threadHasRole(::korvane::ThreadRole::Audio))
