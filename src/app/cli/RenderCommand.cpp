#include "cli/RenderCommand.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/CommandErrors.h"
#include "cli/Interruption.h"
#include "cli/LoadedDocument.h"
#include "cli/PartFiles.h"
#include "engine/RenderSession.h"
#include "engine/TrackContentCheck.h"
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

// Flushes a finished file to disk, so the rename never makes a name point at lost data.
std::optional<std::string> flushToDisk(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string(std::strerror(errno));
    int status = 0;
    while ((status = ::fsync(fd)) != 0 && errno == EINTR) {
    }
    const int cause = errno;
    ::close(fd);
    if (status != 0) return std::string(std::strerror(cause));
    return std::nullopt;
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
    // Never over the document itself, not even with --force: it would be lost.
    if (fs::equivalent(*document, options.output, error) ||
        fs::absolute(*document, error).lexically_normal() ==
            fs::absolute(options.output, error).lexically_normal()) {
        return badInput(context, "the output " + options.output.string() +
                                     " is the document itself; choose another file");
    }
    if (fs::exists(options.output, error) && !options.force) {
        return badInput(context, options.output.string() + " already exists (--force replaces it)");
    }
    if (fs::is_directory(options.output, error)) {
        return badInput(context, options.output.string() + " is a folder");
    }
    // Everything is written beside the output under hidden part names and renamed into place
    // once complete, so a failure or a signal never leaves a half file at the output and an
    // existing output survives until the new one is whole.
    const fs::path folder = options.output.parent_path();
    partfiles::removeStale(folder);
    const bool m4a = extension == ".m4a";
    const fs::path wav = partfiles::pathFor(options.output, ".wav");
    const fs::path encoded = partfiles::pathFor(options.output, ".m4a");
    // Longest first, so a name is never replaced inside a longer one.
    const auto partNames = [&] {
        fs::path working = wav;
        working += ".part.wav";
        fs::path trimming = wav;
        trimming += ".trimming.wav";
        return std::vector<fs::path>{working, trimming, wav, encoded};
    };
    const auto removeParts = [&] {
        std::error_code ignored;
        for (const fs::path& part : partNames()) fs::remove(part, ignored);
    };
    {
        // Find out now, not after the rendering, whether the output's folder can be written.
        const int fd = ::open(wav.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            return badInput(context, "cannot write to " + options.output.string() + ": " +
                                         std::strerror(errno));
        }
        ::close(fd);
        fs::remove(wav, error);
    }

    std::optional<LoadedDocument> loaded = LoadedDocument::load(context, "render", *document);
    if (!loaded) return CommandResult::kBadInput;
    if (!options.speed && !loaded->speedWasValid) {
        complain(context, "render", *document + " has no valid speed; rendering at 1.0",
                 CommandResult::kSuccess);
    }
    // Every file the track needs, before anything is written: a block must never render as
    // silence because its stem is missing.
    const auto faults =
        trackContentFaults(loaded->catalogue->layout(), *loaded->style, *loaded->track);
    if (!faults.empty()) {
        return complain(context, "render",
                        "cannot read " + faults.front().path.string() + ": " +
                            faults.front().cause +
                            (faults.size() > 1 ? " (and " + std::to_string(faults.size() - 1) +
                                                     " more; korvane-cli check lists them)"
                                               : ""),
                        CommandResult::kFailure);
    }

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
    job.outputPath = wav;

    ProgressBar bar(context.err);
    RenderSession::Outcome outcome;
    {
        RenderSession session(loaded->catalogue->layout(), nullptr, job);
        outcome = session.run([&bar](float share) { bar.show(share); }, &Interruption::flag());
    }
    bar.end();
    if (outcome.cancelled || Interruption::happened()) {
        removeParts();
        return CommandResult::kInterrupted;
    }
    if (!outcome.rendered) {
        removeParts();
        if (!outcome.error.empty()) {
            // The part files are ours; the person asked for the output.
            std::string message = outcome.error;
            for (const fs::path& part : partNames()) {
                const std::string name = part.string();
                for (std::size_t at; (at = message.find(name)) != std::string::npos;)
                    message.replace(at, name.size(), options.output.string());
            }
            return complain(context, "render", message, CommandResult::kFailure);
        }
        return complain(context, "render", "the rendering holds no sound; nothing written",
                        CommandResult::kFailure);
    }
    fs::path finished = wav;
    if (m4a) {
        std::string why;
        const bool converted = M4aFileWriter::convertWav(wav, encoded, &why, &Interruption::flag());
        if (Interruption::happened()) {
            removeParts();
            return CommandResult::kInterrupted;
        }
        if (!converted) {
            removeParts();
            return complain(context, "render", "writing " + options.output.string() + ": " + why,
                            CommandResult::kFailure);
        }
        finished = encoded;
    }
    if (auto why = flushToDisk(finished)) {
        removeParts();
        return complain(context, "render", "writing " + options.output.string() + ": " + *why,
                        CommandResult::kFailure);
    }
    fs::rename(finished, options.output, error);
    if (error) {
        const std::string why = error.message();
        removeParts();
        return complain(context, "render", "cannot write " + options.output.string() + ": " + why,
                        CommandResult::kFailure);
    }
    removeParts();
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
