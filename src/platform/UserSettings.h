#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "ValueReader.h"

namespace korvane {

// The user's settings: one JSON object in `settings.json` in the config folder. Every change is
// written out at once and atomically (temporary file, fsync, rename), so a crash leaves either
// the old file or the new one. A missing or corrupt file reads as no settings; a corrupt one is
// left alone until the next change replaces it.
class UserSettings {
  public:
    static constexpr const char* kFileName = "settings.json";

    // Reads `<configFolder>/settings.json`. thread: any
    explicit UserSettings(std::filesystem::path configFolder);
    UserSettings(const UserSettings&) = delete;
    UserSettings& operator=(const UserSettings&) = delete;

    const std::filesystem::path& file() const { return m_file; }

    // Reads of a missing key give `fallback`; a value of another type is converted leniently
    // (see values::asInteger and friends), text reads only text. thread: any
    bool boolean(std::string_view key, bool fallback = false) const;
    std::int64_t integer(std::string_view key, std::int64_t fallback = 0) const;
    double real(std::string_view key, double fallback = 0.0) const;
    std::string text(std::string_view key, std::string_view fallback = {}) const;
    std::optional<Value> value(std::string_view key) const;
    bool contains(std::string_view key) const;

    // Each change is written out before it returns; false when the file could not be written
    // (the change is still kept for this run). thread: any
    bool setBoolean(std::string_view key, bool value);
    bool setInteger(std::string_view key, std::int64_t value);
    // Infinite and NaN values have no JSON form: refused with false, nothing changes.
    bool setReal(std::string_view key, double value);
    bool setText(std::string_view key, std::string_view value);
    bool setValue(std::string_view key, Value value);
    bool remove(std::string_view key);

    // Reads the file again, dropping what is in memory. thread: any
    void reload();

  private:
    const Value* find(std::string_view key) const;  // m_mutex held
    bool store(std::string_view key, Value value);
    bool write() const;  // m_mutex held

    const std::filesystem::path m_file;
    mutable std::mutex m_mutex;
    Value m_values = Value::object();
};

}  // namespace korvane
