#pragma once

#include <string>

namespace korvane::cli {

// The sound libraries as a command-line program wants them: their own chatter (ALSA's
// configuration complaints, JACK's "cannot connect to server") kept off the terminal unless
// asked for, and the program shown to sound servers as "Korvane".
class SoundLibraries {
  public:
    static constexpr const char* kClientName = "Korvane";

    // Names the client and, unless `verbose`, silences the libraries' message functions for
    // the rest of the process. Call before any sound library is used. thread: main
    static void prepare(bool verbose);
};

// While it lives and the libraries are not to be heard, standard error goes nowhere: some
// libraries write there directly while opening and closing devices. Messages of our own wait
// until it is gone. thread: main
class SilencedStandardError {
  public:
    explicit SilencedStandardError(bool silence);
    ~SilencedStandardError();
    SilencedStandardError(const SilencedStandardError&) = delete;
    SilencedStandardError& operator=(const SilencedStandardError&) = delete;

  private:
    int m_saved = -1;
};

}  // namespace korvane::cli
