#pragma once

#include <string>
#include <vector>

#include "CliRunner.h"
#include "engine/EngineTestRig.h"

namespace korvane::test {

// The engine rig's content as korvane-cli sees it: the rig's genre (600 BPM, DRUMS, PERC and the
// metronome) written as the descriptor the program reads, and korvane-cli run on the rig's
// folders.
struct RenderCommandContent {
    // `cymbalIds`: the genre's crash cymbals; `threeFourStyle` adds style 302 in 3/4.
    explicit RenderCommandContent(const std::vector<int>& cymbalIds = {1},
                                  bool threeFourStyle = false);

    std::vector<std::string> rootOptions() const;
    CliOutcome cli(std::vector<std::string> args) const;

    EngineContent content;
};

}  // namespace korvane::test
