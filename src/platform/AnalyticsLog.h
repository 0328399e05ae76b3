#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The usage-analytics reporter, kept local: one JSON object per line appended to a file, each
// with its UTC time ("time") and kind ("start", "event" or "error"). Nothing is sent anywhere.
// The application key given to `start` is configuration and never reaches the log; a start
// opens a session whose random id is stamped on the lines that follow. Write failures are
// ignored by callers and reported only as false.
class AnalyticsLog {
  public:
    using Parameters = std::map<std::string, std::string>;

    // Appends to `file`, creating it and its folder on first use. thread: any
    explicit AnalyticsLog(std::filesystem::path file);
    AnalyticsLog(const AnalyticsLog&) = delete;
    AnalyticsLog& operator=(const AnalyticsLog&) = delete;

    // `$XDG_STATE_HOME/korvane/analytics.jsonl`, else `~/.local/state/korvane/analytics.jsonl`.
    // thread: any
    static std::filesystem::path defaultFile();

    const std::filesystem::path& file() const { return m_file; }

    // Records that reporting started. thread: any
    bool start(std::string_view appKey);
    // Records the event "EVENT: <phrase>", with its text parameters when there are any.
    // thread: any
    bool event(std::string_view phrase, const Parameters& parameters = {});
    // Records an error report; the named form is for reports such as "Uncaught exception".
    // thread: any
    bool error(std::string_view text);
    bool error(std::string_view name, std::string_view text);

  private:
    bool append(std::string_view kind, std::optional<std::string_view> name,
                const Parameters* parameters, std::optional<std::string_view> message);

    const std::filesystem::path m_file;
    std::mutex m_mutex;
    std::string m_session;  // empty until started
};

}  // namespace korvane
