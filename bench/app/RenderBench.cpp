// Whole commands on real content: `render` of a 5-minute style-7 track made with `new` (64
// blocks, 128 bars; best of five, wall, user and system time and peak memory), and the share of
// a core `play` takes on the null back end at speed 1.0 and 1.25 (the process's processor time
// over 20 s of playing, after a 3 s start). On a machine shared with other work, processor time
// says more than wall time. Then whole-command rendering of a generated 5-minute track (5
// instrument channels and a metronome, 4/4, 120 BPM), run side by side in one process with:
//  - the ffmpeg command line doing the same stitching (each stem decoded once, atrim + afade per
//    block, concat per channel, amix of the channels);
//  - Rubber Band alone stretching the finished mix to 1.25 (the floor for a faster render).
// Peak memory of each child is its maximum resident set. Run:
//   korvane_render_bench --benchmark_filter='Style7|Play'       (the content pack's figures)
//   korvane_render_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// The baselines report the ratios against the render command's median in the same run.
#include <benchmark/benchmark.h>
#include <rubberband/RubberBandStretcher.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "model/ContentLayout.h"
#include "model/GenreCatalogue.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "platform/StorageRoots.h"
#include "platform/audio/AacEncoder.h"
#include "platform/audio/AudioBuffer.h"
#include "platform/audio/WavFileReader.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr int kChannels = 5;
constexpr int kBpm = 120;
constexpr std::int64_t kFramesPerBeat = 44100 * 60 / kBpm;
constexpr std::int64_t kBlockBeats = 8;
constexpr std::int64_t kBlockFrames = kBlockBeats * kFramesPerBeat;
constexpr int kBlocks = 75;  // 600 beats: 5 minutes
constexpr int kFades = 256;
const char* const kDescriptors[kChannels] = {"DRUMS", "PERC", "TAMB", "SHAKER", "CLAPS"};

// Decaying noise hits, a different pattern per channel and stem, so nothing compresses away.
AudioBuffer hits(std::uint32_t seed, int perBeat, float level, std::int64_t frames) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    AudioBuffer audio(2, frames);
    audio.setFrameLength(frames);
    const std::int64_t step = kFramesPerBeat / perBeat;
    for (std::int64_t i = 0; i < frames; ++i) {
        const float envelope = std::exp(-static_cast<float>(i % step) / 2000.0f);
        const float value = level * envelope * noise(random);
        audio.channel(0)[i] = value;
        audio.channel(1)[i] = 0.8f * value;
    }
    return audio;
}

struct Fixture {
    fs::path root =
        fs::temp_directory_path() / ("korvane-render-bench-" + std::to_string(getpid()));
    StorageRoots roots{root / "resources", root / "library", root / "documents", root / "temp",
                       root / "config"};
    fs::path document = root / "FiveMinutes.kvd";
    std::vector<std::vector<fs::path>> stems;  // per channel, per file index 1..13
    fs::path metronome;

    Fixture() {
        fs::create_directories(roots.resources);
        std::ostringstream plist;
        plist << R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><array><dict>)"
              << "<key>Name</key><string>Bench</string><key>SubGenres</key><array><dict>"
              << "<key>Name</key><string>Bench Beat</string><key>Folder</key><string>Bench"
              << "</string><key>File</key><string>BB</string><key>BPM</key><integer>" << kBpm
              << "</integer><key>TimeSignature</key><integer>0</integer><key>Initial</key><true/>"
              << "<key>Descriptors</key><array>";
        for (const char* d : kDescriptors) plist << "<string>" << d << "</string>";
        plist << "</array><key>Cymbals</key><array><integer>1</integer></array><key>Styles</key>"
              << "<array><dict><key>Number</key><integer>401</integer><key>BPM</key><integer>"
              << kBpm << "</integer><key>TimeSignature</key><integer>0</integer></dict></array>"
              << "</dict></array></dict></array></plist>";
        std::ofstream(roots.resources / "GenreDescriptor.plist") << plist.str();

        std::ostringstream warnings;
        auto catalogue = GenreCatalogue::load(roots, warnings);
        if (!catalogue) throw std::runtime_error("bench descriptor not read: " + warnings.str());
        const VXGenre& genre = *catalogue->genreByName("Bench Beat");
        const VXStyle& style = *genre.styles().at(0);
        const ContentLayout& layout = catalogue->layout();
        const auto write = [](const fs::path& path, const AudioBuffer& audio) {
            fs::create_directories(path.parent_path());
            if (!encodeM4a(audio, path)) throw std::runtime_error("cannot encode " + path.string());
        };
        AudioBuffer silence(2, kBlockFrames);
        silence.setFrameLength(kBlockFrames);
        write(layout.silencePath(style), silence);
        write(layout.countInPath(style.number()), hits(7, 1, 0.5f, kBlockFrames / 2));
        write(layout.cymbalPath(1, style), hits(8, 1, 0.4f, kBlockFrames));
        metronome = layout.metronomeTwoBarPath(style.number());
        write(metronome, hits(9, 1, 0.3f, kBlockFrames));
        write(layout.metronomeOneBeatPath(style.number()), hits(10, 1, 0.3f, kFramesPerBeat));
        stems.resize(kChannels);
        for (int c = 0; c < kChannels; ++c) {
            for (std::uint32_t index = 1; index <= 13; ++index) {
                const auto path = *ContentLayout::stemPath(genre, static_cast<std::size_t>(c),
                                                           ContentLayout::stemIndex(style, index));
                write(path, hits(100 * c + index, 1 + c, 0.15f, kBlockFrames));
                stems[static_cast<std::size_t>(c)].push_back(path);
            }
        }
        // Grooves A, B and C in turn: three stems per channel.
        std::ostringstream doc;
        doc << R"({"Style": 401, "Genre": "Bench Beat", "TrackName": "Five", "TrackAuthor": "Min",)"
            << R"( "PlaybackSpeed": 1.0, "TrackItems": [)";
        for (int b = 0; b < kBlocks; ++b) {
            doc << (b ? "," : "") << R"({"Key": )" << b % 3
                << R"(, "KeyVariation": 0, "BlockType": 0, "BeatCount": 8})";
        }
        doc << "]}";
        std::ofstream(document) << doc.str();
    }
    ~Fixture() {
        // KORVANE_BENCH_KEEP=1 keeps the content and document for profiling one command.
        if (std::getenv("KORVANE_BENCH_KEEP") != nullptr) {
            std::cerr << "kept " << root << "\n";
            return;
        }
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

// What a finished child used: peak resident set and processor time (user and system).
struct ChildUsage {
    bool ok = false;
    double wallSeconds = 0.0;
    double peakMegabytes = 0.0;
    double cpuSeconds = 0.0;
};

// Runs a command line through /bin/sh. The processor time tells the cost apart from waiting
// for a machine shared with other work.
ChildUsage runChild(const std::string& command, double* userSeconds = nullptr,
                    double* systemSeconds = nullptr) {
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    ChildUsage result;
    if (wait4(pid, &status, 0, &usage) != pid) return result;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    result.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    result.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    if (userSeconds != nullptr) *userSeconds = seconds(usage.ru_utime);
    if (systemSeconds != nullptr) *systemSeconds = seconds(usage.ru_stime);
    return result;
}

// The content pack's 5-minute track in style 7 (Funk, 100 BPM): 64 blocks, 128 bars, grooves,
// fills and an ending, made with `new` the way a user would.
struct PackTrack {
    fs::path root = fs::temp_directory_path() / ("korvane-pack-bench-" + std::to_string(getpid()));
    fs::path document = root / "Style7.kvd";
    std::string roots = " --resources '" + std::string(KORVANE_PACK_RESOURCES_DIR) + "' --temp '" +
                        (root / "temp").string() + "' --config '" + (root / "config").string() +
                        "' --library '" + (root / "library").string() + "'";
    bool made = false;

    PackTrack() {
        fs::create_directories(root);
        const std::string arrangement =
            "[Intro] A*4 Afill1 [Verse] A*8 Afill2 B*7 Bfill1 [Chorus] C*7 Cfill1 [Verse] A*8 "
            "Afill3 B*7 Bfill2 [Chorus] C*7 Cfill2 [Outro] B*7 Bfill3 Cend";
        made = runChild(std::string(KORVANE_CLI_PATH) + roots + " -q new --style 7 \"" +
                        arrangement + "\" -o '" + document.string() + "' --force")
                   .ok;
    }
    ~PackTrack() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

PackTrack& packTrack() {
    static PackTrack instance;
    return instance;
}

void BM_RenderStyle7FiveMinutes(benchmark::State& state) {
    PackTrack& t = packTrack();
    if (!t.made) {
        state.SkipWithError("korvane-cli new --style 7 failed (is the content pack built?)");
        return;
    }
    const fs::path out = t.root / "Style7.wav";
    const std::string command = std::string(KORVANE_CLI_PATH) + t.roots + " -q render '" +
                                t.document.string() + "' -o '" + out.string() +
                                "' --force --seed 1";
    double bestWall = 1e9, bestCpu = 1e9, user = 0.0, system = 0.0, peak = 0.0;
    for (auto _ : state) {
        for (int run = 0; run < 5; ++run) {
            double u = 0.0, s = 0.0;
            const ChildUsage usage = runChild(command, &u, &s);
            if (!usage.ok) {
                state.SkipWithError("korvane-cli render failed");
                return;
            }
            bestWall = std::min(bestWall, usage.wallSeconds);
            if (usage.cpuSeconds < bestCpu) {
                bestCpu = usage.cpuSeconds;
                user = u;
                system = s;
            }
            peak = std::max(peak, usage.peakMegabytes);
        }
    }
    state.counters["wall_s"] = bestWall;
    state.counters["user_s"] = user;
    state.counters["sys_s"] = system;
    state.counters["peak_MB"] = peak;
    if (auto reader = WavFileReader::open(out))
        state.counters["seconds_of_audio"] = static_cast<double>(reader->length()) / 44100.0;
}

// Processor time (user and system, in clock ticks) of a running process.
double processSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the command name, which is in parentheses and may hold spaces.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0.0;
    for (int index = 3; fields >> field && index <= 15; ++index) {
        if (index == 14 || index == 15) ticks += std::stod(field);
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void playOnNullBackend(benchmark::State& state, const std::string& speed) {
    PackTrack& t = packTrack();
    if (!t.made) {
        state.SkipWithError("korvane-cli new --style 7 failed (is the content pack built?)");
        return;
    }
    const std::string command = "exec " + std::string(KORVANE_CLI_PATH) + t.roots + " -q play '" +
                                t.document.string() + "' --backend null --speed " + speed +
                                " </dev/null >/dev/null 2>&1";
    double share = 0.0;
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const double before = processSeconds(pid);
        const auto started = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(20));
        const double after = processSeconds(pid);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        kill(pid, SIGINT);
        int status = 0;
        waitpid(pid, &status, 0);
        share = (after - before) / wall;
    }
    state.counters["cpu_percent"] = share * 100.0;
}

void BM_PlayNullBackendSpeed100(benchmark::State& state) { playOnNullBackend(state, "1.0"); }
void BM_PlayNullBackendSpeed125(benchmark::State& state) { playOnNullBackend(state, "1.25"); }

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Wall times of the render command in this run, by speed, for the side-by-side ratios.
std::map<std::string, std::vector<double>>& renderTimes() {
    static std::map<std::string, std::vector<double>> times;
    return times;
}

double medianRenderTime(const std::string& speed) {
    std::vector<double> times = renderTimes()[speed];
    if (times.empty()) return 0.0;
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2),
                     times.end());
    return times[times.size() / 2];
}

void renderCommand(benchmark::State& state, const std::string& speed) {
    Fixture& f = fixture();
    const fs::path out = f.root / ("out-" + speed + ".wav");
    const std::string command = std::string(KORVANE_CLI_PATH) + " --resources " +
                                quoted(f.roots.resources) + " --temp " + quoted(f.roots.temp) +
                                " --config " + quoted(f.roots.config) + " --library " +
                                quoted(f.roots.library) + " render " + quoted(f.document) + " -o " +
                                quoted(out) + " --force --speed " + speed;
    ChildUsage usage;
    for (auto _ : state) {
        usage = runChild(command);
        if (!usage.ok) state.SkipWithError("korvane-cli render failed");
        renderTimes()[speed].push_back(usage.wallSeconds);
    }
    state.counters["peak_MB"] = usage.peakMegabytes;
    state.counters["cpu_s"] = usage.cpuSeconds;
    if (auto reader = WavFileReader::open(out))
        state.counters["seconds_of_audio"] = static_cast<double>(reader->length()) / 44100.0;
}

void BM_RenderCommandSpeed100(benchmark::State& state) { renderCommand(state, "1.0"); }
void BM_RenderCommandSpeed125(benchmark::State& state) { renderCommand(state, "1.25"); }

// The same stitching with the ffmpeg command line: every stem and the metronome decoded once,
// split as often as blocks use it, each block trimmed to its beats and faded in and out, the
// blocks of a channel concatenated and the channels mixed.
void BM_FfmpegStitchingBaseline(benchmark::State& state) {
    Fixture& f = fixture();
    std::ostringstream inputs;
    std::ostringstream graph;
    std::vector<fs::path> files;
    for (int c = 0; c < kChannels; ++c) {
        for (int s = 0; s < 3; ++s)
            files.push_back(f.stems[static_cast<std::size_t>(c)][static_cast<std::size_t>(s)]);
    }
    for (const fs::path& file : files) inputs << " -i " << quoted(file);
    const double seconds = static_cast<double>(kBlockFrames) / 44100.0;
    const double fade = static_cast<double>(kFades) / 44100.0;
    // Which stem file each block of a channel uses: the keys cycle through 3 stems.
    std::vector<int> uses(files.size(), 0);
    for (int b = 0; b < kBlocks; ++b) ++uses[static_cast<std::size_t>(b % 3)];
    // Every block of this track is a whole stem, so each stem is trimmed and faded once and
    // then split as often as blocks use it (the cheapest form of the stitching).
    for (std::size_t i = 0; i < files.size(); ++i) {
        const int count = uses[i % 3];
        graph << "[" << i << ":a]atrim=0:" << seconds << ",afade=t=in:d=" << fade
              << ",afade=t=out:st=" << seconds - fade << ":d=" << fade << ",asplit=" << count;
        for (int k = 0; k < count; ++k) graph << "[s" << i << "_" << k << "]";
        graph << ";";
    }
    for (int c = 0; c < kChannels; ++c) {
        std::vector<int> next(3, 0);
        for (int b = 0; b < kBlocks; ++b) {
            const int stem = b % 3;
            const std::size_t input = static_cast<std::size_t>(c * 3 + stem);
            graph << "[s" << input << "_" << next[static_cast<std::size_t>(stem)]++ << "]";
        }
        graph << "concat=n=" << kBlocks << ":v=0:a=1[ch" << c << "];";
    }
    for (int c = 0; c < kChannels; ++c) graph << "[ch" << c << "]";
    graph << "amix=inputs=" << kChannels << ":normalize=0[mix]";
    const fs::path script = f.root / "stitch.filter";
    std::ofstream(script) << graph.str();
    const fs::path out = f.root / "ffmpeg-out.wav";
    const std::string command = "ffmpeg -nostdin -v error -y" + inputs.str() +
                                " -filter_complex_script " + quoted(script) +
                                " -map '[mix]' -c:a pcm_s16le " + quoted(out);
    ChildUsage usage;
    for (auto _ : state) {
        usage = runChild(command);
        if (!usage.ok) state.SkipWithError("ffmpeg failed");
    }
    // How many times faster the render command is than this pipeline (goal: at least 2).
    if (const double render = medianRenderTime("1.0"); render > 0.0)
        state.counters["render_speedup"] = usage.wallSeconds / render;
    state.counters["peak_MB"] = usage.peakMegabytes;
    state.counters["cpu_s"] = usage.cpuSeconds;
}

// Rubber Band in the mode the graph uses, stretching the finished 1.0 mix to speed 1.25.
void BM_RubberBandAloneSpeed125(benchmark::State& state) {
    Fixture& f = fixture();
    const fs::path mix = f.root / "out-1.0.wav";
    auto audio = WavFileReader::readAll(mix);
    if (!audio) {
        state.SkipWithError("run BM_RenderCommandSpeed100 first");
        return;
    }
    using RubberBand::RubberBandStretcher;
    constexpr int kBlock = 1024;
    std::vector<float> outL(16384), outR(16384);
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        RubberBandStretcher stretcher(44100, 2,
                                      RubberBandStretcher::OptionProcessRealTime |
                                          RubberBandStretcher::OptionEngineFaster |
                                          RubberBandStretcher::OptionChannelsTogether |
                                          RubberBandStretcher::OptionTransientsMixed,
                                      1.0 / 1.25, 1.0);
        std::int64_t produced = 0;
        for (std::int64_t at = 0; at < audio->frameLength(); at += kBlock) {
            const auto count =
                static_cast<std::size_t>(std::min<std::int64_t>(kBlock, audio->frameLength() - at));
            const float* in[2] = {audio->channel(0) + at, audio->channel(1) + at};
            stretcher.process(in, count, at + kBlock >= audio->frameLength());
            while (stretcher.available() > 0) {
                float* out[2] = {outL.data(), outR.data()};
                const auto got = stretcher.retrieve(
                    out, std::min<std::size_t>(static_cast<std::size_t>(stretcher.available()),
                                               outL.size()));
                produced += static_cast<std::int64_t>(got);
            }
        }
        benchmark::DoNotOptimize(produced);
    }
    // The render command at 1.25 against the stretcher alone (goal: about 1.2 at most).
    const double stretch =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() /
        static_cast<double>(state.iterations());
    if (const double render = medianRenderTime("1.25"); render > 0.0 && stretch > 0.0)
        state.counters["render_over_stretch"] = render / stretch;
}

BENCHMARK(BM_RenderStyle7FiveMinutes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PlayNullBackendSpeed100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PlayNullBackendSpeed125)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_RenderCommandSpeed100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_RenderCommandSpeed125)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_FfmpegStitchingBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_RubberBandAloneSpeed125)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
