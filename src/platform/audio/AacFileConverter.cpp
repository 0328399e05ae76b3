/*
 * Runs M4aFileWriter::convertWav on a worker thread and posts the outcome to the main run loop.
 * start puts the callbacks in a shared Report that the queued task keeps alive. The destructor
 * marks that report abandoned, raises the stop flag the worker passes to the conversion, then
 * joins the worker.
 */
#include "platform/audio/AacFileConverter.h"

#include <utility>

#include "platform/audio/M4aFileWriter.h"

namespace korvane {

AacFileConverter::AacFileConverter(RunLoop& mainLoop, std::filesystem::path wav,
                                   std::filesystem::path m4a)
    : m_mainLoop(mainLoop), m_wav(std::move(wav)), m_m4a(std::move(m4a)) {}

AacFileConverter::~AacFileConverter() {
    // A report already queued still runs after this, but finds abandoned set and calls nothing.
    if (m_report) m_report->abandoned = true;
    m_stop = true;
    wait();
}

bool AacFileConverter::start(Finished onFinished, Failed onFailed) {
    // m_report doubles as the started flag, so a second call does nothing.
    if (m_report) return false;
    m_report = std::make_shared<Report>();
    m_report->onFinished = std::move(onFinished);
    m_report->onFailed = std::move(onFailed);
    m_running = true;
    m_worker = std::thread([this, report = m_report] {
        std::string error;
        const bool ok = M4aFileWriter::convertWav(m_wav, m_m4a, &error, &m_stop);
        // The path and error are copied in, so the task never touches the converter.
        m_mainLoop.async([report, ok, error, m4a = m_m4a] {
            if (report->abandoned) return;
            if (ok) {
                if (report->onFinished) report->onFinished(m4a);
            } else if (report->onFailed) {
                report->onFailed(error);
            }
        });
        // Release: whoever sees false also sees the finished file.
        m_running.store(false, std::memory_order_release);
    });
    return true;
}

void AacFileConverter::wait() {
    if (m_worker.joinable()) m_worker.join();
}

bool AacFileConverter::isRunning() const { return m_running.load(std::memory_order_acquire); }

}  // namespace korvane
