// Feeds arbitrary bytes to the audio-file reader (through a file, as the engine reads stems):
// open, read a little, seek about and read again. Nothing may crash or read out of bounds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/audio/AudioBuffer.h"
#include "platform/audio/AudioFileReader.h"

namespace {

const std::filesystem::path& scratchFile() {
    static const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                              ("korvane-audio-fuzz-" + std::to_string(::getpid()));
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(scratchFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto reader = korvane::AudioFileReader::open(scratchFile());
    if (!reader) return 0;
    const int channels = reader->channelCount();
    if (channels <= 0 || channels > 64) return 0;
    korvane::AudioBuffer buffer(channels, 4096);
    (void)reader->read(buffer, 4096);
    const std::int64_t length = reader->length();
    for (std::int64_t frame : {length / 2, std::int64_t{0}, length, length + 1, std::int64_t{-1}}) {
        if (reader->seek(frame)) (void)reader->read(buffer, 1024);
    }
    return 0;
}
