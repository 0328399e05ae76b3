#pragma once

#include <array>
#include <mutex>
#include <utility>
#include <vector>

#include "DrumSynth.h"
#include "DrumVoice.h"

namespace korvane {

// One tuned drum kit: every voice in every velocity layer and take, synthesised on first use and
// kept. Each hit depends only on its voice, layer and take, so the order in which worker
// threads ask for them cannot change a sample.
class DrumKit {
  public:
    static constexpr int kTakeCount = 4;

    explicit DrumKit(KitTuning tuning) : m_tuning(std::move(tuning)) {}
    DrumKit(const DrumKit&) = delete;
    DrumKit& operator=(const DrumKit&) = delete;

    // thread: any
    const KitTuning& tuning() const { return m_tuning; }

    // The samples of one hit; `layer` and `take` are wrapped into range. thread: any
    const std::vector<float>& hit(DrumVoice voice, int layer, int take) const {
        const int l =
            (layer % DrumSynth::kLayerCount + DrumSynth::kLayerCount) % DrumSynth::kLayerCount;
        const int t = (take % kTakeCount + kTakeCount) % kTakeCount;
        const auto index = static_cast<std::size_t>(
            (static_cast<int>(voice) * DrumSynth::kLayerCount + l) * kTakeCount + t);
        Slot& slot = m_slots[index];
        std::call_once(slot.once, [&] { slot.samples = DrumSynth::hit(voice, m_tuning, l, t); });
        return slot.samples;
    }

  private:
    struct Slot {
        std::once_flag once;
        std::vector<float> samples;
    };

    KitTuning m_tuning;
    mutable std::array<Slot, static_cast<std::size_t>(kDrumVoiceCount) * DrumSynth::kLayerCount *
                                 kTakeCount>
        m_slots;
};

}  // namespace korvane
