/*
 * Plays short sounds named as a resource, a local file address or a path, each in its own
 * VXAudioPlayer kept in m_players so it can be found by its tag. The service is every player's
 * delegate. When a player finishes, it tells the registered listeners that player's tag and then
 * drops the player unless it persists. install sets the single instance once under a mutex, and
 * instance reads it without locking.
 */
#include "engine/VXAudioService.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

namespace korvane {

namespace {

// Serializes install; gInstance owns the service for the rest of the process.
std::mutex gInstanceMutex;
std::unique_ptr<VXAudioService> gInstance;
// Release on install pairs with acquire in instance(): the service is fully built when seen.
std::atomic<VXAudioService*> gInstancePointer{nullptr};

// Gives -1 for any character that is not a hex digit.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The local path of a "file://" address; nothing for other schemes or bad escapes.
std::optional<std::filesystem::path> localPath(std::string_view url) {
    constexpr std::string_view kScheme = "file://";
    if (url.substr(0, kScheme.size()) != kScheme) return std::nullopt;
    url.remove_prefix(kScheme.size());
    // Only this machine: an empty host or "localhost".
    if (url.substr(0, 9) == "localhost") url.remove_prefix(9);
    if (url.empty() || url.front() != '/') return std::nullopt;
    std::string path;
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (url[i] != '%') {
            path += url[i];
            continue;
        }
        // A percent sign needs two characters after it, so a trailing "%4" gives nothing.
        if (i + 2 >= url.size()) return std::nullopt;
        const int high = hexDigit(url[i + 1]);
        const int low = hexDigit(url[i + 2]);
        // Any non-hex escape is rejected, and so is "%00", which would put a NUL into the path;
        // "%20" gives 2 * 16 + 0 = 32, a space.
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return std::filesystem::path(path);
}

}  // namespace

VXAudioService::VXAudioService(Collaborators collaborators)
    : m_mainLoop(collaborators.mainLoop),
      m_resources(std::move(collaborators.resources)),
      m_backend(collaborators.backend),
      m_backendOptions(std::move(collaborators.backendOptions)) {}

VXAudioService::~VXAudioService() {
    // Players handed out by playersWithTag may outlive the service, so they must no longer call
    // back into it.
    for (const auto& player : m_players) player->setDelegate(nullptr);
}

bool VXAudioService::install(std::unique_ptr<VXAudioService> service) {
    std::lock_guard lock(gInstanceMutex);
    // A second install, or a null service, is refused and returns false.
    if (gInstance || !service) return false;
    gInstance = std::move(service);
    gInstancePointer.store(gInstance.get(), std::memory_order_release);
    return true;
}

VXAudioService* VXAudioService::instance() {
    return gInstancePointer.load(std::memory_order_acquire);
}

bool VXAudioService::playSoundWithName(const std::string& name, const std::string& tag,
                                       bool persist, bool repeat) {
    // A name is a resource, never a way out of the resources folder.
    const std::filesystem::path file(name);
    // Comparing with the filename rejects any directory part, such as "sub/a.wav" or "../a.wav".
    // "." and ".." count as filenames, so they are checked by name.
    if (name.empty() || file != file.filename() || name == "." || name == "..") return false;
    return playSoundAtPath(m_resources / file, tag, persist, repeat);
}

bool VXAudioService::playSoundAtUrl(std::string_view url, const std::string& tag, bool persist,
                                    bool repeat, double volume) {
    const std::optional<std::filesystem::path> path = localPath(url);
    if (!path) return false;
    return playSoundAtPath(*path, tag, persist, repeat, volume);
}

bool VXAudioService::playSoundAtPath(const std::filesystem::path& path, const std::string& tag,
                                     bool persist, bool repeat, double volume) {
    std::error_code error;
    // The error_code form gives false for a missing or unreachable path instead of throwing.
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::shared_ptr<VXAudioPlayer> player =
        VXAudioPlayer::create(path, VXAudioPlayer::Output{m_mainLoop, m_backend, m_backendOptions});
    if (!player) return false;
    player->setTag(tag);
    player->setPersist(persist);
    player->setVolume(static_cast<float>(volume));
    player->setLooping(repeat);
    player->setDelegate(this);
    m_players.push_back(player);
    return player->play();
}

std::vector<std::shared_ptr<VXAudioPlayer>> VXAudioService::playersWithTag(
    const std::string& tag) const {
    std::vector<std::shared_ptr<VXAudioPlayer>> found;
    for (const auto& player : m_players) {
        if (player->tag() == tag) found.push_back(player);
    }
    return found;
}

bool VXAudioService::playSoundWithTag(const std::string& tag) {
    const auto found = playersWithTag(tag);
    // Only the first player holding the tag, in the order they were added, is played.
    return !found.empty() && found.front()->play();
}

void VXAudioService::stopSoundWithTag(const std::string& tag, bool fadeOut) {
    // The loop runs over a copy, so removal from m_players during it does not disturb it.
    for (const auto& player : playersWithTag(tag)) {
        if (fadeOut) {
            // A fading player is removed later, when its fade ends through
            // audioPlayerDidFinishPlaying.
            player->fadeOut();
        } else {
            player->pause();
            checkAndRemovePlayer(*player);
        }
    }
}

bool VXAudioService::tagIsPlaying(const std::string& tag) const {
    // True for any held player with the tag, whether or not it is sounding now.
    return std::any_of(m_players.begin(), m_players.end(),
                       [&](const auto& player) { return player->tag() == tag; });
}

void VXAudioService::addListener(VXAudioServiceListener* listener) {
    // Null and already registered listeners are ignored.
    if (listener != nullptr &&
        std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) {
        m_listeners.push_back(listener);
    }
}

void VXAudioService::removeListener(VXAudioServiceListener* listener) {
    std::erase(m_listeners, listener);
}

void VXAudioService::audioPlayerDidFinishPlaying(VXAudioPlayer& player, bool) {
    // An untagged player tells no listener.
    if (!player.tag().empty()) {
        const std::string tag = player.tag();
        // A listener may remove itself while being told.
        const auto listeners = m_listeners;
        for (VXAudioServiceListener* listener : listeners) {
            // A listener removed by an earlier one in this round is skipped.
            if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end()) {
                listener->soundDidStopPlaying(tag);
            }
        }
    }
    checkAndRemovePlayer(player);
}

void VXAudioService::checkAndRemovePlayer(VXAudioPlayer& player) {
    // A persistent player stays held and is left as its own finish left it.
    if (player.persist()) return;
    player.stop();
    player.setDelegate(nullptr);
    // Erasing may drop the last reference; the player's finish keeps it alive until this call
    // returns.
    std::erase_if(m_players, [&](const auto& held) { return held.get() == &player; });
}

}  // namespace korvane
