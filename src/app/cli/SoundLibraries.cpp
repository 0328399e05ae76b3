/*
 * Configures the sound libraries for the process and, in a scoped guard, points standard error at
 * /dev/null until the guard is destroyed.
 */
#include "cli/SoundLibraries.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <jack/jack.h>
#include <pa_jack.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace korvane::cli {
namespace {

void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

void quietJack(const char*) {}

}  // namespace

void SoundLibraries::prepare(bool verbose) {
    // PortAudio's JACK client, and a PulseAudio server behind ALSA, take this name.
    PaJack_SetClientName(kClientName);
    ::setenv("PULSE_PROP_application.name", kClientName, 0);
    if (verbose) return;
    snd_lib_error_set_handler(&quietAlsa);
    jack_set_error_function(&quietJack);
    jack_set_info_function(&quietJack);
}

SilencedStandardError::SilencedStandardError(bool silence) {
    if (!silence) return;
    // Flush first so buffered text reaches the real stderr.
    std::fflush(stderr);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere < 0) return;
    // Without a saved copy stderr is left alone and the destructor, seeing -1, does nothing.
    m_saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (m_saved >= 0) ::dup2(nowhere, STDERR_FILENO);
    ::close(nowhere);
}

SilencedStandardError::~SilencedStandardError() {
    if (m_saved < 0) return;
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
}

}  // namespace korvane::cli
