#pragma once

#include <filesystem>
#include <string>

#include "platform/audio/AudioBuffer.h"

namespace korvane {

// Encodes float PCM to an AAC .m4a with FFmpeg's native "aac" encoder. The output is the same
// bytes for the same input (bit-exact flags, no creation time, one encoder thread) and decodes
// back to exactly the frames given. The file is written under a temporary name and renamed, so
// a failure never leaves a half-written file at `m4a`. thread: any
bool encodeM4a(const AudioBuffer& audio, const std::filesystem::path& m4a,
               std::string* error = nullptr, int bitRate = 160000);

// Reads a PCM WAV file and encodes it as above, streaming so long recordings need little memory.
// thread: any
bool convertWavToM4a(const std::filesystem::path& wav, const std::filesystem::path& m4a,
                     std::string* error = nullptr);

}  // namespace korvane
