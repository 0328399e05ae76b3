#pragma once

#include <cstdint>
#include <filesystem>
#include <new>
#include <optional>
#include <string>

#include "platform/audio/AudioBuffer.h"

namespace korvane {

// A whole audio file in one buffer through any reader with open/length/channelCount/sampleRate
// and read(AudioBuffer&, frames). A damaged header can claim any length, so lengths beyond
// 2 GiB of samples are refused rather than allocated. `options` go to the reader's open.
// thread: any
template <typename Reader, typename... Options>
std::optional<AudioBuffer> readWholeFile(const std::filesystem::path& path, std::string* error,
                                         Options... options) {
    constexpr std::int64_t kMaxWholeFileSamples = std::int64_t{1} << 29;
    auto reader = Reader::open(path, error, options...);
    if (!reader) return std::nullopt;
    if (reader->channelCount() <= 0 ||
        reader->length() > kMaxWholeFileSamples / reader->channelCount()) {
        if (error) *error = "too long to read at once: " + path.string();
        return std::nullopt;
    }
    std::optional<AudioBuffer> audio;
    try {
        audio.emplace(reader->channelCount(), reader->length(), reader->sampleRate());
    } catch (const std::bad_alloc&) {
        if (error) *error = "not enough memory to read " + path.string();
        return std::nullopt;
    }
    if (!reader->read(*audio, reader->length())) {
        if (error) *error = "cannot decode " + path.string();
        return std::nullopt;
    }
    return audio;
}

}  // namespace korvane
