#pragma once

#include <filesystem>
#include <ostream>

namespace korvane {

// Generates the whole content pack: the genre descriptor, every stem of every channel and
// style, metronome, count-in, cymbal and silence audio, style pictures, demo documents, the
// biography list and the About page. Work is spread over worker threads; every file depends
// only on its sources, so the output is the same however the work is scheduled.
class PackGenerator {
  public:
    struct Options {
        std::filesystem::path catalogue;  // content/catalogue.json
        std::filesystem::path resources;  // the application resources folder
        std::filesystem::path library;    // the library folder (installed genres)
        int jobs = 0;                     // worker threads; 0: one per core
        int bitRate = 112000;
    };

    PackGenerator(Options options, std::ostream& log);

    // False when a source is faulty or a file cannot be written; the reasons go to the log.
    // thread: main
    bool run();

  private:
    Options m_options;
    std::ostream& m_log;
};

}  // namespace korvane
