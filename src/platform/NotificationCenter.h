#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class RunLoop;

// A named change, posted by `object`; receivers read the poster's properties.
struct Notification {
    std::string name;
    const void* object = nullptr;
    std::any userInfo;
};

// Named notifications between subsystems. Observers are registered by an owner and removed by
// that owner; posting is synchronous on the posting thread.
class NotificationCenter {
  public:
    using Handler = std::function<void(const Notification&)>;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process-wide centre the model and the engine post to. thread: any
    static NotificationCenter& defaultCenter();

    // The loop that `postOnMainThread` hands notifications to; nullptr means "post at once".
    // thread: main
    void setMainRunLoop(RunLoop* loop);

    // Observes `name`; a non-null `object` restricts it to that poster. thread: main
    void addObserver(const void* owner, std::string name, Handler handler,
                     const void* object = nullptr);
    // Removes every observation of `owner`, or only those of `name`. thread: main
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, std::string_view name);

    // Delivers to the current observers, in the order they were added. An observer removed by
    // an earlier handler of the same post is not called. thread: any (synchronous)
    void post(std::string_view name, const void* object, std::any userInfo = {});
    // Posts at once on the main thread, otherwise hands it to the main loop without waiting.
    // thread: any
    void postOnMainThread(std::string name, const void* object, std::any userInfo = {});

  private:
    struct Observation {
        std::uint64_t id;
        const void* owner;
        std::string name;
        const void* object;
        Handler handler;
    };

    bool isLive(std::uint64_t id) const;

    mutable std::mutex m_mutex;  // guards the list only; handlers run unlocked
    std::vector<Observation> m_observations;
    std::uint64_t m_nextId = 1;
    RunLoop* m_mainLoop = nullptr;
};

}  // namespace korvane
