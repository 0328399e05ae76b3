// korvane-content-gen: generates the default content pack.
//   korvane-content-gen --catalogue content/catalogue.json --resources DIR --library DIR
//                       [--stamp FILE] [--jobs N] [--bitrate BPS]
#include <QGuiApplication>
#include <charconv>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "GuideWriter.h"
#include "PackGenerator.h"

namespace {

// Accepts only a whole string that is a positive int: "4x", "", "0" and values that overflow int
// are refused.
bool parseCount(const std::string& text, int& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value > 0;
}

}  // namespace

int main(int argc, char** argv) {
    korvane::PackGenerator::Options options;
    std::filesystem::path stamp;
    // Every option takes a value, so arguments are consumed in pairs.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option with nothing after it is refused before any value is read. Exit code 2 marks
        // command-line errors; 1 marks a failed run.
        if (i + 1 >= argc) {
            std::cerr << "korvane-content-gen: " << arg << " needs a value\n";
            return 2;
        }
        const std::string value = argv[++i];
        if (arg == "--catalogue") {
            options.catalogue = value;
        } else if (arg == "--resources") {
            options.resources = value;
        } else if (arg == "--library") {
            options.library = value;
        } else if (arg == "--stamp") {
            stamp = value;
        } else if (arg == "--jobs" || arg == "--bitrate") {
            // The reference picks the field, so both numeric options share one parse and one error
            // message.
            int& target = arg == "--jobs" ? options.jobs : options.bitRate;
            if (!parseCount(value, target)) {
                std::cerr << "korvane-content-gen: " << arg << " needs a positive number\n";
                return 2;
            }
        } else {
            std::cerr << "korvane-content-gen: unknown option " << arg << "\n";
            return 2;
        }
    }
    // The three paths are required; --stamp, --jobs and --bitrate keep their defaults when left
    // out.
    if (options.catalogue.empty() || options.resources.empty() || options.library.empty()) {
        std::cerr << "usage: korvane-content-gen --catalogue FILE --resources DIR --library DIR "
                     "[--stamp FILE] [--jobs N] [--bitrate BPS]\n";
        return 2;
    }
    // The guides are drawn with Qt's painter; no window system is needed for that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees only the program name, so it never reads the generator's own options.
    // QGuiApplication keeps a reference to this count, which lives as long as app does.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    // A missing font only produces a warning; the run goes on.
    if (!korvane::GuideWriter::loadFonts())
        std::cerr
            << "korvane-content-gen: Roboto Condensed is missing; guides use a default font\n";
    if (!korvane::PackGenerator(options, std::cout).run()) return 1;
    // The build reruns the generator until a run has completed.
    if (!stamp.empty()) std::ofstream(stamp) << "generated\n";
    return 0;
}
