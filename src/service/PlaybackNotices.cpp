/*
 * Tells the user, through the `show` callback, about sound files that could not be read and about
 * audio faults, without stopping playback. The engine's fault, start and stop notifications each
 * run `check`, and while a track plays a repeating timer runs it as well. `check` joins the new
 * content faults and the new playback faults into one notice. What was already told is kept in
 * three places: `m_faultsSeen` (how far into the engine's fault list we have read), `m_told`
 * (folders and files named so far) and `m_toldFaults` (the counts last seen).
 */
#include "service/PlaybackNotices.h"

#include <optional>
#include <vector>

#include "model/NotificationNames.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

// The outermost folder of `path` that is gone, or nothing when its folder is there.
std::optional<fs::path> missingFolder(const fs::path& path) {
    // Walks up from the file's folder while each parent is absent. For /a/b/c/x.wav where /a
    // exists but /a/b does not, it gives /a/b. An error while checking counts as absent, and a
    // root that is its own parent ends the walk.
    std::error_code error;
    fs::path folder = path.parent_path();
    if (folder.empty() || fs::exists(folder, error)) return std::nullopt;
    while (folder.has_parent_path() && folder.parent_path() != folder &&
           !fs::exists(folder.parent_path(), error)) {
        folder = folder.parent_path();
    }
    return folder;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // {"a", "b", "c"} gives "a, b and c", one part gives just that part, and none gives "".
        if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
        text += parts[i];
    }
    return text;
}

}  // namespace

PlaybackNotices::PlaybackNotices(KVAudioEngine& engine, RunLoop& mainLoop,
                                 NotificationCenter& notifications, Show show)
    : m_engine(engine),
      m_mainLoop(mainLoop),
      m_notifications(notifications),
      m_show(std::move(show)) {
    m_notifications.addObserver(
        this, KVAudioEngine::kPlaybackFaultNotification, [this](const Notification&) { check(); },
        &m_engine);
    m_notifications.addObserver(
        this, kPlaybackStartedNotification,
        [this](const Notification&) {
            check();
            // The unreadable files are found as blocks are read, so they are looked for while
            // the track plays.
            if (!m_watch) {
                // Only one timer is made, even if start is announced twice; stop drops it.
                m_watch =
                    TimerHandle::every(m_mainLoop, kWatchIntervalSeconds, [this] { check(); });
            }
        },
        &m_engine);
    m_notifications.addObserver(
        this, kPlaybackStoppedNotification,
        [this](const Notification&) {
            // Dropping the timer first means checks happen only while playing; the check after it
            // still catches faults found during the final blocks.
            m_watch.reset();
            check();
        },
        &m_engine);
}

PlaybackNotices::~PlaybackNotices() { m_notifications.removeObserver(this); }

void PlaybackNotices::check() {
    std::string text = newContentFaults();
    const std::string faults = newPlaybackFaults();
    if (!faults.empty()) text += (text.empty() ? "" : " ") + faults;
    if (!text.empty() && m_show) m_show(text);
}

std::string PlaybackNotices::newContentFaults() {
    // Compares counts first, so the list is copied only when it has grown past what was read.
    if (m_engine.assets().contentFaultCount() <= m_faultsSeen) return {};
    const std::vector<EngineAssets::ContentFault> faults = m_engine.assets().contentFaults();
    std::vector<std::string> folders;
    std::vector<std::string> files;
    // Every fault is stepped past once, including ones whose folder or file was already told.
    for (; m_faultsSeen < faults.size(); ++m_faultsSeen) {
        const EngineAssets::ContentFault& fault = faults[m_faultsSeen];
        if (const auto folder = missingFolder(fault.path)) {
            // Files in a missing folder all map to the same outermost folder, so the folder is
            // told once and later files under it are dropped.
            if (m_told.insert(*folder).second) folders.push_back(folder->string());
        } else if (m_told.insert(fault.path).second) {
            files.push_back(fault.path.filename().string() + " (" + fault.cause + ")");
        }
    }
    std::string text;
    if (!folders.empty()) {
        text = std::string(folders.size() == 1 ? "The sound folder " : "The sound folders ") +
               joined(folders) + (folders.size() == 1 ? " is" : " are") + " missing.";
    }
    if (!files.empty()) {
        if (!text.empty()) text += " ";
        text += "Cannot play " + joined(files) + ".";
    }
    if (!text.empty()) text += " Playing on without them.";
    return text;
}

std::string PlaybackNotices::newPlaybackFaults() {
    const KVAudioEngine::PlaybackFaults faults = m_engine.playbackFaults();
    std::vector<std::string> what;
    // A kind is reported only the first time its count goes above zero.
    if (faults.startFailures > 0 && m_toldFaults.startFailures == 0)
        what.push_back("the audio output could not start");
    if (faults.xruns > 0 && m_toldFaults.xruns == 0) what.push_back("the audio device dropped out");
    if (faults.starvedFrames > 0 && m_toldFaults.starvedFrames == 0)
        what.push_back("some audio was ready too late and was skipped");
    // Each kind is told once; later counts of a kind already told are no news.
    if (faults.startFailures > 0) m_toldFaults.startFailures = faults.startFailures;
    if (faults.xruns > 0) m_toldFaults.xruns = faults.xruns;
    if (faults.starvedFrames > 0) m_toldFaults.starvedFrames = faults.starvedFrames;
    if (what.empty()) return {};
    return "Playback fault: " + joined(what) + ".";
}

}  // namespace korvane
