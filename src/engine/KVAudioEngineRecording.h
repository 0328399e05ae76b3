#pragma once

namespace korvane {

// A capture of what an engine plays. Pausing and every stop switch it off, quiet stops and
// renderings included, which is why the engine calls it directly rather than through a notice.
// Called on the main thread.
class KVAudioEngineRecording {
  public:
    virtual ~KVAudioEngineRecording() = default;
    virtual bool isRecording() const = 0;
    virtual void setIsRecording(bool recording) = 0;
};

}  // namespace korvane
