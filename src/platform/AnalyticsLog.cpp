/*
 * Writes analytics records as one JSON object per line to a local file. start gives the log a
 * fresh session id, and every record written after that carries it. event and error shape their
 * fields, and all of them go through append. A mutex guards the session id and serializes the
 * writes within the process.
 */
#include "AnalyticsLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "Uuid.h"
#include "ValueReader.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// An empty variable counts as unset, so an empty HOME falls through to the next choice.
std::optional<fs::path> env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return fs::path(value);
}

// Formats the current UTC time to the millisecond as ISO 8601 text ending in Z.
std::string utcNow() {
    using namespace std::chrono;
    const auto time = floor<milliseconds>(system_clock::now());
    const auto day = floor<days>(time);
    const year_month_day ymd{day};
    const hh_mm_ss hms{time - day};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                  static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()), static_cast<int>(hms.hours().count()),
                  static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()),
                  static_cast<int>(hms.subseconds().count()));
    return text;
}

}  // namespace

AnalyticsLog::AnalyticsLog(fs::path file) : m_file(std::move(file)) {}

fs::path AnalyticsLog::defaultFile() {
    fs::path state;
    // XDG_STATE_HOME comes first, then HOME/.local/state, then the temporary directory; the file
    // always sits at korvane/analytics.jsonl below the chosen folder.
    if (auto dir = env("XDG_STATE_HOME")) {
        state = *dir;
    } else if (auto home = env("HOME")) {
        state = *home / ".local" / "state";
    } else {
        std::error_code error;
        state = fs::temp_directory_path(error);
    }
    return state / "korvane" / "analytics.jsonl";
}

bool AnalyticsLog::start(std::string_view /*appKey*/) {
    {
        std::lock_guard lock(m_mutex);
        m_session = makeUuidString();
    }
    return append("start", std::nullopt, nullptr, std::nullopt);
}

bool AnalyticsLog::event(std::string_view phrase, const Parameters& parameters) {
    // Phrases are prefixed, so "tap" is logged with the name "EVENT: tap". Empty parameters are
    // left out of the record.
    const std::string name = "EVENT: " + std::string(phrase);
    return append("event", name, parameters.empty() ? nullptr : &parameters, std::nullopt);
}

bool AnalyticsLog::error(std::string_view text) {
    return append("error", std::nullopt, nullptr, text);
}

bool AnalyticsLog::error(std::string_view name, std::string_view text) {
    return append("error", name, nullptr, text);
}

bool AnalyticsLog::append(std::string_view kind, std::optional<std::string_view> name,
                          const Parameters* parameters, std::optional<std::string_view> message) {
    Value line = Value::object();
    line["time"] = utcNow();
    line["kind"] = kind;
    if (name) line["name"] = *name;
    if (parameters != nullptr) line["parameters"] = *parameters;
    if (message) line["message"] = *message;

    std::lock_guard lock(m_mutex);
    if (!m_session.empty()) line["session"] = m_session;
    // One write of a whole line to an O_APPEND file: lines never interleave, even between
    // processes.
    const std::string text = line.dump(-1, ' ', false, Value::error_handler_t::replace) + "\n";
    std::error_code error;
    // Errors here are ignored; if the folder is still missing, open fails below and the call
    // returns false.
    fs::create_directories(m_file.parent_path(), error);
    const int fd = ::open(m_file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ssize_t written = 0;
    // Retries only a write interrupted by a signal; a short write is not continued and makes the
    // call return false.
    do {
        written = ::write(fd, text.data(), text.size());
    } while (written < 0 && errno == EINTR);
    const bool closed = ::close(fd) == 0;
    return closed && written == static_cast<ssize_t>(text.size());
}

}  // namespace korvane
