/*
 * Writes a genre descriptor plist into the rig's resources folder when constructed, then builds
 * korvane-cli argument lists that point each root option at the rig's folders. descriptor() makes
 * the XML text and the constructor stores it, so the file is there before any test body runs the
 * command. cli() puts the root options before the caller's arguments and runs the command with the
 * scratch folder.
 */
#include "RenderCommandContent.h"

#include <fstream>

namespace korvane::test {
namespace {

// Each cymbal id becomes one integer element, so {1, 2} gives two entries in Cymbals; style 301 is
// always listed, and style 302 only when `threeFourStyle` is set.
std::string descriptor(const std::vector<int>& cymbalIds, bool threeFourStyle) {
    std::string cymbals;
    for (const int id : cymbalIds) cymbals += "<integer>" + std::to_string(id) + "</integer>";
    const std::string threeFour = threeFourStyle ? R"(
      <dict><key>Number</key><integer>302</integer><key>BPM</key><integer>600</integer>
            <key>TimeSignature</key><integer>2</integer></dict>)"
                                                 : "";
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><dict>
  <key>Name</key><string>Test</string>
  <key>SubGenres</key><array><dict>
    <key>Name</key><string>Test Beat</string><key>Folder</key><string>TestBeat</string>
    <key>File</key><string>TB</string><key>BPM</key><integer>600</integer>
    <key>TimeSignature</key><integer>0</integer><key>Initial</key><true/>
    <key>Descriptors</key><array><string>DRUMS</string><string>PERC</string></array>
    <key>Cymbals</key><array>)" +
           cymbals + R"(</array>
    <key>Styles</key><array>
      <dict><key>Number</key><integer>301</integer><key>BPM</key><integer>600</integer>
            <key>TimeSignature</key><integer>0</integer></dict>)" +
           threeFour + R"(
    </array>
  </dict></array>
</dict></array></plist>
)";
}

}  // namespace

RenderCommandContent::RenderCommandContent(const std::vector<int>& cymbalIds, bool threeFourStyle) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    std::ofstream(content.roots.resources / "GenreDescriptor.plist")
        << descriptor(cymbalIds, threeFourStyle);
}

// Five flag and value pairs, ten strings in all, each flag directly before its folder.
std::vector<std::string> RenderCommandContent::rootOptions() const {
    return {"--resources", content.roots.resources.string(),
            "--temp",      content.roots.temp.string(),
            "--config",    content.roots.config.string(),
            "--library",   content.roots.library.string(),
            "--documents", content.roots.documents.string()};
}

// The root options go first and `args` after them, so a subcommand such as "render" follows the
// folders.
CliOutcome RenderCommandContent::cli(std::vector<std::string> args) const {
    std::vector<std::string> all = rootOptions();
    all.insert(all.end(), args.begin(), args.end());
    return runCli(content.scratch.path(), all);
}

}  // namespace korvane::test
