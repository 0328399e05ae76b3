#pragma once

#include <filesystem>

namespace korvane {

class VXTrack;

// A capture of what an engine plays. Pausing and every stop switch it off, quiet stops and
// renderings included, which is why the engine calls it directly rather than through a notice.
// Called on the main thread.
class KVAudioEngineRecording {
  public:
    virtual ~KVAudioEngineRecording() = default;
    virtual bool isRecording() const = 0;
    virtual void setIsRecording(bool recording) = 0;
    // The current track's working or finished file, and any track's finished file.
    virtual std::filesystem::path recordedFilePath(bool working) const = 0;
    virtual std::filesystem::path recordedFilePathForTrack(const VXTrack& track) const = 0;
};

}  // namespace korvane
