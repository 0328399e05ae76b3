#pragma once

// Names of the notifications subsystems post to each other. Each carries its poster as the
// object and no payload unless stated. The odd spellings are the names receivers listen for.
namespace korvane {

// A document was opened, a new track made, the autosave restored or the track rebuilt.
inline constexpr char kTrackChangedNotification[] = "com.vexmoor.backingtrack.trackchanged";
// The current track was saved.
inline constexpr char kTrackSavedNotification[] = "com.vexmoor.backingtrack.tracksaved";
// A track went from saved to modified.
inline constexpr char kTrackModifiedNotification[] = "com.vexmoor.backingtrack.trackmofified";
// A block was inserted into or appended to a track.
inline constexpr char kTrackAddedLengthNotification[] = "com.vexmoor.backingtrack.trackaddedlength";
// A block was removed or changed, or blocks were pasted.
inline constexpr char kTrackLengthChangedNotification[] =
    "com.vexmoor.backingtrack.tracklengthchanged";
// The engine's current genre changed.
inline constexpr char kGenreChangedNotification[] = "com.vexmoor.backingtrack.genrechanged";
// Playback started or stopped (not while rendering or previewing).
inline constexpr char kPlaybackStartedNotification[] = "com.vexmoor.backingtrack.playbackstarted";
inline constexpr char kPlaybackStoppedNotification[] = "com.vexmoor.backingtrack.playbackstopped";
// A recording was finished or abandoned.
inline constexpr char kTrackRecordingCompleteNotification[] =
    "com.vexmoor.backingtrack.trackrecordingcomplete";
inline constexpr char kTrackRecordingCancelledNotification[] =
    "com.vexmoor.backingtrack.trackrecordingcancelled";
// Another application handed over a document.
inline constexpr char kDidBecomeActiveNotification[] = "com.vexmoor.backingtrack.didbecomeactive";
// Channel power, every 20 ms while playing normally.
inline constexpr char kChannelPowerNotification[] = "KVAudioEngine_ChannelPowerNotification";
// Block-level mixing switched, or the levels of a new block were applied.
inline constexpr char kMixerStateChangedNotification[] =
    "KVAudioEngine_MixerStateChangedNotification";
// A single-block preview ended, or another preview starts.
inline constexpr char kPreviewEndedNotification[] = "KVAudioEngine_PreviewEndedNotification";
// A rendering ended and the engine settings are restored.
inline constexpr char kRenderingFinishedNotification[] =
    "KVAudioEngine_RenderingFinishedNotification";

}  // namespace korvane
