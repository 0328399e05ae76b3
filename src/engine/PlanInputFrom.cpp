/*
 * Snapshots the assets, the settings and, when there is a track, its blocks, their files and its
 * mix into a plain PlaybackPlanInput; the session overload gathers the loop, speed and mute
 * settings and forwards them. Asset fields are filled before the null check, so a null track still
 * yields channels, grid and click.
 */
#include "engine/PlanInputFrom.h"

#include <algorithm>

#include "engine/EngineAssets.h"
#include "model/KVMixerState.h"
#include "model/Session.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"

namespace korvane {

PlaybackPlanInput planInputFrom(const VXTrack* track, const PlanSettings& settings,
                                const EngineAssets& assets) {
    PlaybackPlanInput input;
    // A negative count from the assets becomes 0, so the loops and the reserve below never see a
    // negative size.
    input.channels = std::max<std::int64_t>(assets.numberOfChannels(), 0);
    input.beatsPerBar = assets.beatsPerBar();
    input.framesPerBeat = assets.framesPerBeat();
    const VXStyle* style = assets.currentStyle();
    input.blockBeats = style != nullptr ? style->beatCount() : 0;
    input.loopStartBar = settings.loopStartBar;
    input.loopEndBar = settings.loopEndBar;
    input.speed = settings.speed;
    input.click = ClickChannel{static_cast<int>(assets.metronomeIndex()), settings.clickMute};
    input.cymbalMute = settings.cymbalMute;
    input.blockLevelMixing = settings.blockLevelMixing;
    // With no track, hasTrack stays false, and items and the mix fields keep their defaults.
    if (track == nullptr) return input;
    input.hasTrack = true;
    input.takeItems(*track);
    // takeItems reads channels for each block's mix levels, so channels must be set before it
    // runs.
    for (PlaybackPlanInput::Item& item : input.items) {
        item.files.reserve(static_cast<std::size_t>(input.channels));
        for (std::int64_t n = 0; n < input.channels; ++n) {
            item.files.push_back(assets.assetPathForChannel(static_cast<std::size_t>(n), item.key,
                                                            item.type, item.beats));
        }
    }
    const KVMixerState& mix = track->mixerState();
    input.firstChannelMute = mix.muteForChannel(0, input.click);
    input.firstChannelSolo = mix.soloForChannel(0);
    // anySolo covers every channel up to the count, the click's included.
    for (std::int64_t n = 0; n < input.channels; ++n) {
        if (mix.soloForChannel(static_cast<int>(n))) input.anySolo = true;
    }
    input.trackFirstChannelLevel = mix.levelForChannel(0);
    return input;
}

PlaybackPlanInput planInputFrom(const Session& session, const EngineAssets& assets) {
    const PlanSettings settings{.loopStartBar = session.loop().startBar,
                                .loopEndBar = session.loop().endBar,
                                .speed = session.speedFactor(),
                                .clickMute = session.isMetronomeMute(),
                                .cymbalMute = session.isCymbalMute(),
                                .blockLevelMixing = session.usesBlockLevelMixing()};
    return planInputFrom(session.track().get(), settings, assets);
}

}  // namespace korvane
