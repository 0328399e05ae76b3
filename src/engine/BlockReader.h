#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace korvane {

// Where the engine reads its files: a worker thread, so neither the main thread nor the
// render-time loop ever waits for a decode. Next blocks go first; warming the decoded-file cache,
// one file per task, waits behind every one of them. Without a thread (the offline back end) a
// block is read at once, on the caller's thread, and warming is skipped: offline time waits for
// every read anyway.
class BlockReader {
  public:
    using Task = std::function<void()>;

    explicit BlockReader(bool threaded);
    ~BlockReader();
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // Reads a block: soon, before any warming. thread: any
    void read(Task task);
    // Warms the cache, a task at a time, whenever no read waits; replaces the warming not yet
    // started (the selection it was for has changed). thread: any
    void warm(std::vector<Task> tasks);
    // False for the offline back end, which reads on the caller's thread. thread: any
    bool threaded() const { return m_threaded; }
    // Drops what waits; once it returns no task runs and none will. thread: main
    void stop();
    // True while the worker has nothing to do. thread: any
    bool idle() const;

  private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_reads;
    std::deque<Task> m_warming;
    bool m_busy = false;
    bool m_stopping = false;
    const bool m_threaded;
    std::thread m_thread;
};

}  // namespace korvane
