// Feeds arbitrary bytes through the property-list reader into the catalogue, then walks every
// record the way the catalogue command does.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "model/GenreCatalogue.h"
#include "platform/PropertyList.h"

namespace {

// Touches each accessor a catalogue command would use, builds a stem path for every channel
// descriptor of every style, and recurses into sub-genres, so the walk is as deep as the parsed
// tree.
void walk(const korvane::VXGenre& genre, const korvane::ContentLayout& layout) {
    (void)genre.beatCount();
    (void)genre.baseFolder();
    for (const auto& style : genre.styles()) {
        (void)style->indexInGenre();
        (void)style->beatCount();
        for (std::size_t channel = 0; channel < genre.channelDescriptors().size(); ++channel) {
            (void)layout.stemPath(genre, channel, layout.stemIndex(*style, 1));
        }
    }
    for (const auto& sub : genre.subGenres()) walk(*sub, layout);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto tree =
        korvane::parsePropertyList(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!tree) return 0;
    // Both roots name folders that do not exist.
    korvane::StorageRoots roots;
    roots.resources = "/nonexistent/resources";
    roots.library = "/nonexistent/library";
    // Warnings go into a string stream that is never read, so they do not flood the fuzzer's
    // output.
    std::ostringstream warnings;
    const korvane::GenreCatalogue catalogue(roots, *tree, warnings);
    for (const auto& genre : catalogue.genres()) walk(*genre, catalogue.layout());
    (void)catalogue.genreByName("Rock");
    (void)catalogue.styleByNumber(1);
    return 0;
}
