#include "engine/BlockReader.h"

#include "platform/ThreadRole.h"

namespace korvane {

BlockReader::BlockReader(bool threaded) {
    if (threaded) m_thread = std::thread([this] { run(); });
}

BlockReader::~BlockReader() { stop(); }

void BlockReader::read(Task task) {
    if (!m_thread.joinable()) {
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

void BlockReader::warm(Task task) {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return;
        // Only the latest selection is worth warming.
        m_warming.clear();
        m_warming.push_back(std::move(task));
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

void BlockReader::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_reads.empty() || !m_warming.empty(); });
        if (m_stopping) return;
        std::deque<Task>& from = !m_reads.empty() ? m_reads : m_warming;
        Task task = std::move(from.front());
        from.pop_front();
        m_busy = true;
        lock.unlock();
        task();
        task = nullptr;  // whatever it holds goes before the lock is taken again
        lock.lock();
        m_busy = false;
    }
}

}  // namespace korvane
