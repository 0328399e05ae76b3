/*
 * Keeps one mutex-guarded list of observations, each with a rising id, an owner, a name, an
 * optional poster filter and a handler. Adding and removing observers happen on the main thread.
 * `post` copies the matching handlers under the lock, then calls them unlocked and re-checks each
 * id, so removals made during delivery take effect. `postOnMainThread` posts directly, or queues
 * the post on the loop given to `setMainRunLoop`.
 */
#include "NotificationCenter.h"

#include <algorithm>
#include <utility>

#include "RunLoop.h"
#include "platform/ThreadRole.h"

namespace korvane {

NotificationCenter& NotificationCenter::defaultCenter() {
    // A function-local static is built on the first call, and C++ makes that initialisation
    // thread-safe.
    static NotificationCenter center;
    return center;
}

void NotificationCenter::setMainRunLoop(RunLoop* loop) {
    KORVANE_ASSERT_MAIN_THREAD();
    std::lock_guard lock(m_mutex);
    m_mainLoop = loop;
}

void NotificationCenter::addObserver(const void* owner, std::string name, Handler handler,
                                     const void* object) {
    KORVANE_ASSERT_MAIN_THREAD();
    std::lock_guard lock(m_mutex);
    // Ids start at 1 and only ever grow, so `isLive` never mistakes a newer observation for a
    // removed one.
    m_observations.push_back({m_nextId++, owner, std::move(name), object, std::move(handler)});
}

void NotificationCenter::removeObserver(const void* owner) {
    KORVANE_ASSERT_MAIN_THREAD();
    std::lock_guard lock(m_mutex);
    std::erase_if(m_observations, [&](const Observation& o) { return o.owner == owner; });
}

void NotificationCenter::removeObserver(const void* owner, std::string_view name) {
    KORVANE_ASSERT_MAIN_THREAD();
    std::lock_guard lock(m_mutex);
    std::erase_if(m_observations,
                  [&](const Observation& o) { return o.owner == owner && o.name == name; });
}

// Takes the lock itself, so it must not be called while `m_mutex` is held, because std::mutex is
// not recursive.
bool NotificationCenter::isLive(std::uint64_t id) const {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_observations.begin(), m_observations.end(),
                       [&](const Observation& o) { return o.id == id; });
}

void NotificationCenter::post(std::string_view name, const void* object, std::any userInfo) {
    // Handlers may add or remove observers, so deliver from a snapshot and re-check liveness.
    std::vector<std::pair<std::uint64_t, Handler>> targets;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& o : m_observations) {
            // A null filter matches every poster.
            if (o.name == name && (o.object == nullptr || o.object == object)) {
                targets.emplace_back(o.id, o.handler);
            }
        }
    }
    if (targets.empty()) return;
    const Notification notification{std::string(name), object, std::move(userInfo)};
    for (const auto& [id, handler] : targets) {
        // Observers added by a handler are not in the snapshot, so they miss this post.
        if (isLive(id)) handler(notification);
    }
}

void NotificationCenter::postOnMainThread(std::string name, const void* object, std::any userInfo) {
    RunLoop* loop = nullptr;
    {
        std::lock_guard lock(m_mutex);
        loop = m_mainLoop;
    }
    // With no loop set, or when already on the main thread, delivery is synchronous.
    if (loop == nullptr || loop->isMainThread()) {
        post(name, object, std::move(userInfo));
        return;
    }
    // The owned name moves into the task, because a view would dangle. Capturing `this` means the
    // centre must outlive the queued task.
    loop->async([this, name = std::move(name), object, info = std::move(userInfo)]() mutable {
        post(name, object, std::move(info));
    });
}

}  // namespace korvane
