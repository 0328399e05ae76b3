/*
 * Finds the click channel: the genre's last channel descriptor, or -1 without metronome or
 * channels.
 */
#include "model/ClickChannel.h"

#include "model/VXGenre.h"

namespace korvane {

int clickChannelOf(const VXGenre& genre) {
    if (!genre.hasMetronome() || genre.channelDescriptors().empty()) return -1;
    return static_cast<int>(genre.channelDescriptors().size()) - 1;
}

}  // namespace korvane
