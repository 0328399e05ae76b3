#include "cli/RenderCommand.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "cli/CommandErrors.h"
#include "cli/LoadedDocument.h"
#include "engine/RenderSession.h"
#include "platform/UserSettings.h"
#include "platform/audio/M4aFileWriter.h"

namespace korvane::cli {
namespace {

namespace fs = std::filesystem;

struct Options {
    std::string document;
    fs::path output;
    std::optional<double> speed;
    bool automation = true;
    std::optional<int> countIn;
    bool force = false;
};

CommandResult usage(const CommandContext& context, const std::string& message) {
    return complain(context, "render", message, CommandResult::kBadUsage);
}

CommandResult badInput(const CommandContext& context, const std::string& message) {
    return complain(context, "render", message, CommandResult::kBadInput);
}

std::optional<double> number(const std::string& text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string lowerExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// A bar on a terminal, redrawn in place; nothing elsewhere.
class ProgressBar {
  public:
    explicit ProgressBar(std::ostream& out) : m_out(out), m_shown(::isatty(STDERR_FILENO) == 1) {}
    void show(float share) {
        if (!m_shown) return;
        const int percent = static_cast<int>(std::lround(std::clamp(share, 0.0f, 1.0f) * 100.0f));
        if (percent == m_percent) return;
        m_percent = percent;
        constexpr int kWidth = 40;
        const int filled = percent * kWidth / 100;
        m_out << "\rRendering [" << std::string(static_cast<std::size_t>(filled), '#')
              << std::string(static_cast<std::size_t>(kWidth - filled), ' ') << "] " << percent
              << "%" << std::flush;
    }
    void end() {
        if (m_shown && m_percent >= 0) m_out << "\n";
    }

  private:
    std::ostream& m_out;
    bool m_shown;
    int m_percent = -1;
};

CommandResult run(const CommandContext& context, const std::vector<std::string>& args) {
    Options options;
    std::optional<std::string> document;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "-o" || arg == "--output") {
            if (!hasValue) return usage(context, arg + " needs a file");
            options.output = args[++i];
        } else if (arg == "--speed") {
            const auto speed = hasValue ? number(args[++i]) : std::nullopt;
            if (!speed || !(*speed >= 0.5 && *speed <= 2.0))
                return usage(context, "--speed needs a number from 0.5 to 2");
            options.speed = speed;
        } else if (arg == "--automation") {
            const std::string value = hasValue ? args[++i] : "";
            if (value != "on" && value != "off") return usage(context, "--automation is on or off");
            options.automation = value == "on";
        } else if (arg == "--count-in") {
            const std::string value = hasValue ? args[++i] : "";
            if (value != "0" && value != "1" && value != "2")
                return usage(context, "--count-in is 0, 1 or 2");
            options.countIn = value[0] - '0';
        } else if (arg == "--force") {
            options.force = true;
        } else if (auto complaint = takeDocumentArgument(arg, document)) {
            return usage(context, *complaint);
        }
    }
    if (!document) return usage(context, "no document given");
    if (options.output.empty()) return usage(context, "no output given (-o OUT.wav or OUT.m4a)");
    const std::string extension = lowerExtension(options.output);
    if (extension != ".wav" && extension != ".m4a")
        return usage(context, "the output must end in .wav or .m4a");

    std::error_code error;
    if (fs::exists(options.output, error) && !options.force) {
        return badInput(context, options.output.string() + " already exists (--force replaces it)");
    }
    {
        // Find out now, not after the rendering, whether the output can be written.
        fs::path probe = options.output;
        probe += ".rendering.wav";
        const bool writable = std::ofstream(probe, std::ios::binary).good();
        fs::remove(probe, error);
        if (!writable) return badInput(context, "cannot write to " + options.output.string());
    }

    std::optional<LoadedDocument> loaded = LoadedDocument::load(context, "render", *document);
    if (!loaded) return CommandResult::kBadInput;
    if (!options.speed && !loaded->speedWasValid) {
        complain(context, "render", *document + " has no valid speed; rendering at 1.0",
                 CommandResult::kSuccess);
    }

    context.roots.createWritableFolders();
    RenderSession::Job job;
    job.track = loaded->track;
    job.style = loaded->style;
    job.blockLevelMixing = options.automation;
    job.speedFactor = options.speed.value_or(loaded->speedFactor);
    job.countIn = options.countIn.value_or(0);
    if (!options.countIn) {
        const UserSettings settings(context.roots.config);
        const std::int64_t stored = settings.integer("Korvane_PerformCountInKey", 0);
        job.countIn = stored >= 0 && stored <= 2 ? static_cast<int>(stored) : 0;
    }
    job.tempFolder = context.roots.temp;
    // A WAV streams straight beside its destination; an m4a is encoded from a WAV in the
    // temporary folder.
    const bool m4a = extension == ".m4a";
    fs::path wav = options.output;
    if (m4a) wav = context.roots.temp / ("render-" + std::to_string(::getpid()) + ".wav");
    if (!m4a) wav += ".rendering.wav";
    job.outputPath = wav;

    ProgressBar bar(context.err);
    RenderSession::Outcome outcome;
    {
        RenderSession session(loaded->catalogue->layout(), nullptr, job);
        outcome = session.run([&bar](float share) { bar.show(share); });
    }
    bar.end();
    if (!outcome.rendered) {
        fs::remove(wav, error);
        return complain(context, "render", "the rendering holds no sound; nothing written",
                        CommandResult::kFailure);
    }
    if (m4a) {
        std::string why;
        const bool converted = M4aFileWriter::convertWav(wav, options.output, &why);
        fs::remove(wav, error);
        if (!converted) {
            return complain(context, "render",
                            "cannot write " + options.output.string() + ": " + why,
                            CommandResult::kFailure);
        }
    } else {
        fs::rename(wav, options.output, error);
        if (error) {
            fs::remove(wav, error);
            return complain(context, "render", "cannot write " + options.output.string(),
                            CommandResult::kFailure);
        }
    }
    context.out << options.output.string() << "\n";
    return CommandResult::kSuccess;
}

}  // namespace

Command renderCommand() {
    return Command{"render",
                   "render DOC.kvd -o OUT.wav|OUT.m4a [--speed X] [--automation on|off] "
                   "[--count-in 0|1|2] [--force]",
                   "play a document's track once, offline, and write it as WAV or m4a (AAC)", &run};
}

}  // namespace korvane::cli
