/*
 * Holds a volume and a heard flag for each input, plus an output volume, all as atomics that any
 * thread may set while the render side reads them. Every per-input call checks the index first, so
 * a write out of range does nothing and a read gives 0. inputGain folds the flag into the volume,
 * so the summing code needs one read per input.
 */
#include "platform/audio/graph/MixerNode.h"

#include <algorithm>

namespace korvane {

// A negative count becomes 0, which leaves every index out of range. The arrays are sized from
// m_inputCount, which works because it is declared before them.
MixerNode::MixerNode(int inputCount)
    : m_inputCount(std::max(inputCount, 0)),
      m_inputVolumes(
          std::make_unique<std::atomic<float>[]>(static_cast<std::size_t>(m_inputCount))),
      m_inputsHeard(std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(m_inputCount))) {
    for (int i = 0; i < m_inputCount; ++i) {
        m_inputVolumes[i].store(1.0f);
        m_inputsHeard[i].store(true);
    }
}

void MixerNode::setInputHeard(int input, bool heard) {
    if (input < 0 || input >= m_inputCount) return;
    // Relaxed, as the volumes.
    m_inputsHeard[input].store(heard, std::memory_order_relaxed);
}

float MixerNode::inputGain(int input) const {
    if (input < 0 || input >= m_inputCount) return 0.0f;
    return m_inputsHeard[input].load(std::memory_order_relaxed) ? inputVolume(input) : 0.0f;
}

void MixerNode::setInputVolume(int input, float volume) {
    if (input < 0 || input >= m_inputCount) return;
    // Relaxed: a gain is a standalone value; the next render block picks it up.
    m_inputVolumes[input].store(volume, std::memory_order_relaxed);
}

float MixerNode::inputVolume(int input) const {
    if (input < 0 || input >= m_inputCount) return 0.0f;
    return m_inputVolumes[input].load(std::memory_order_relaxed);
}

void MixerNode::setOutputVolume(float volume) {
    m_outputVolume.store(volume, std::memory_order_relaxed);
}

float MixerNode::outputVolume() const { return m_outputVolume.load(std::memory_order_relaxed); }

AudioFormat MixerNode::outputFormat() const { return AudioFormat{}; }

}  // namespace korvane
