#include "engine/BlockReader.h"

#include <pthread.h>
#include <sched.h>

#include "platform/ThreadRole.h"
#include "platform/audio/graph/ThreadPriorities.h"

namespace korvane {

BlockReader::BlockReader(bool threaded) : m_threaded(threaded) {
    if (threaded) m_thread = std::thread([this] { run(); });
}

BlockReader::~BlockReader() { stop(); }

void BlockReader::read(Task task) {
    if (!m_threaded) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) return;  // what the reads use may be gone
        }
        // Done in the step that asked, but as the reader would do it.
        const ScopedOrdinaryThread reader;
        task();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return;
        m_reads.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void BlockReader::warm(std::vector<Task> tasks) {
    if (!m_threaded) return;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return;
        // Only the latest selection is worth warming.
        m_warming.clear();
        for (Task& task : tasks) m_warming.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void BlockReader::stop() {
    KORVANE_ASSERT_MAIN_THREAD();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_reads.clear();
        m_warming.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

bool BlockReader::idle() const {
    std::lock_guard lock(m_mutex);
    return !m_busy && m_reads.empty() && m_warming.empty();
}

namespace {

// Block reads at real-time priority below the render-time loop, warming at normal priority.
// Without the privilege both stay at normal priority.
void useUrgentPriority(bool urgent) {
    sched_param param{};
    param.sched_priority = urgent ? ThreadPriorities::kBlockRead : 0;
    pthread_setschedparam(pthread_self(), urgent ? SCHED_FIFO : SCHED_OTHER, &param);
}

}  // namespace

void BlockReader::run() {
    bool urgent = false;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_reads.empty() || !m_warming.empty(); });
        if (m_stopping) return;
        const bool read = !m_reads.empty();
        std::deque<Task>& from = read ? m_reads : m_warming;
        Task task = std::move(from.front());
        from.pop_front();
        m_busy = true;
        lock.unlock();
        if (read != urgent) {
            urgent = read;
            useUrgentPriority(urgent);
        }
        task();
        task = nullptr;  // whatever it holds goes before the lock is taken again
        lock.lock();
        m_busy = false;
    }
}

}  // namespace korvane
