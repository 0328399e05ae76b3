#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/RunLoop.h"

namespace korvane {

// Converts a WAV file to an AAC .m4a on a worker thread and reports the outcome on the main
// queue. Dropping the converter stops an unfinished conversion (no partial file is left) and
// waits for the worker; nothing is reported after that.
class AacFileConverter {
  public:
    using Finished = std::function<void(const std::filesystem::path& m4a)>;
    using Failed = std::function<void(const std::string& error)>;

    AacFileConverter(RunLoop& mainLoop, std::filesystem::path wav, std::filesystem::path m4a);
    ~AacFileConverter();
    AacFileConverter(const AacFileConverter&) = delete;
    AacFileConverter& operator=(const AacFileConverter&) = delete;

    // Starts the conversion; exactly one of the callbacks later runs on the main queue.
    // False, and nothing happens, when already started. thread: main
    bool start(Finished onFinished, Failed onFailed);
    // Blocks until the worker is done; its report still arrives through the main queue.
    // thread: main
    void wait();
    // True from start until the worker is done. thread: any
    bool isRunning() const;

    const std::filesystem::path& sourcePath() const { return m_wav; }       // thread: any
    const std::filesystem::path& destinationPath() const { return m_m4a; }  // thread: any

  private:
    // What a queued report needs, kept alive by the report itself.
    struct Report {
        std::atomic<bool> abandoned{false};
        Finished onFinished;
        Failed onFailed;
    };

    RunLoop& m_mainLoop;
    std::filesystem::path m_wav;
    std::filesystem::path m_m4a;
    std::shared_ptr<Report> m_report;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::thread m_worker;
};

}  // namespace korvane
