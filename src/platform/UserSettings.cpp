/*
 * Holds the settings object in memory under m_mutex and persists it after every change. Each
 * setter takes the lock, edits m_values and calls write while still holding it, so concurrent
 * changes are written one at a time. Each written file includes every change made before it. Reads
 * go through find, which treats a null entry like a missing key. readObject turns an unreadable
 * file, unparsable text or a non-object document into an empty object.
 */
#include "UserSettings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace korvane {
namespace {

namespace fs = std::filesystem;

Value readObject(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Value::object();
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With exceptions off, bad text yields a discarded value, which is not an object and so reads
    // as empty.
    Value parsed = Value::parse(text, nullptr, /*allow_exceptions=*/false);
    return parsed.is_object() ? parsed : Value::object();
}

bool writeAll(int fd, const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            // An interrupted write is retried; a short write advances past the bytes taken and
            // loops for the rest.
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// The rename itself is only durable once the folder entry is on disk too.
void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

UserSettings::UserSettings(fs::path configFolder)
    : m_file(std::move(configFolder) / kFileName), m_values(readObject(m_file)) {}

void UserSettings::reload() {
    // The file is read before locking, so readers are not held up by disk I/O.
    Value fresh = readObject(m_file);
    std::lock_guard lock(m_mutex);
    m_values = std::move(fresh);
}

const Value* UserSettings::find(std::string_view key) const {
    const auto it = m_values.find(key);
    // A stored null counts as absent: reads give the fallback and contains is false.
    if (it == m_values.end() || it->is_null()) return nullptr;
    return &*it;
}

bool UserSettings::boolean(std::string_view key, bool fallback) const {
    std::lock_guard lock(m_mutex);
    const Value* v = find(key);
    return v != nullptr ? values::asBoolean(*v) : fallback;
}

std::int64_t UserSettings::integer(std::string_view key, std::int64_t fallback) const {
    std::lock_guard lock(m_mutex);
    const Value* v = find(key);
    return v != nullptr ? values::asInteger(*v) : fallback;
}

double UserSettings::real(std::string_view key, double fallback) const {
    std::lock_guard lock(m_mutex);
    const Value* v = find(key);
    return v != nullptr ? values::asReal(*v) : fallback;
}

std::string UserSettings::text(std::string_view key, std::string_view fallback) const {
    std::lock_guard lock(m_mutex);
    const Value* v = find(key);
    if (v == nullptr || !v->is_string()) return std::string(fallback);
    return v->get<std::string>();
}

std::optional<Value> UserSettings::value(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    const Value* v = find(key);
    if (v == nullptr) return std::nullopt;
    return *v;
}

bool UserSettings::contains(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    return find(key) != nullptr;
}

bool UserSettings::setBoolean(std::string_view key, bool value) { return store(key, value); }
bool UserSettings::setInteger(std::string_view key, std::int64_t value) {
    return store(key, value);
}
bool UserSettings::setReal(std::string_view key, double value) {
    if (!std::isfinite(value)) return false;
    return store(key, value);
}
bool UserSettings::setText(std::string_view key, std::string_view value) {
    return store(key, std::string(value));
}
bool UserSettings::setValue(std::string_view key, Value value) {
    return store(key, std::move(value));
}

bool UserSettings::remove(std::string_view key) {
    std::lock_guard lock(m_mutex);
    const auto it = m_values.find(key);
    // Removing an absent key still rewrites the file, and the result reports only whether that
    // write worked.
    if (it != m_values.end()) m_values.erase(it);
    return write();
}

bool UserSettings::store(std::string_view key, Value value) {
    std::lock_guard lock(m_mutex);
    m_values[std::string(key)] = std::move(value);
    return write();
}

bool UserSettings::write() const {
    std::error_code error;
    const fs::path folder = m_file.parent_path();
    fs::create_directories(folder, error);

    // Text that is not valid UTF-8 is written with replacement characters rather than failing.
    const std::string text = m_values.dump(4, ' ', false, Value::error_handler_t::replace) + "\n";

    // The temporary file sits in the same folder so rename replaces settings.json in one step on
    // one file system; mkostemp fills in the XXXXXX.
    std::string temporary = (folder / (std::string(".") + kFileName + ".XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = writeAll(fd, text);
    // Each call comes before `&& ok` so fsync and close still run after an earlier failure and the
    // descriptor is always closed.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temporary.c_str(), m_file.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

}  // namespace korvane
