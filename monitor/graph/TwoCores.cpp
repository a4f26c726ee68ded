#include "TwoCores.h"

#include <system_error>

namespace zor {

TwoCores::~TwoCores() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_helper.joinable()) m_helper.join();
}

bool TwoCores::RunAside(std::function<void()> job) {
    std::unique_lock lock(m_mutex);
    if (m_unavailable) return false;
    if (!m_helper.joinable()) {
        try {
            m_helper = std::thread([this] { Serve(); });
        } catch (const std::system_error&) {
            m_unavailable = true;  // this thread does all the work from now on
            return false;
        }
    }
    // A job run aside may still be running: the helper takes one job at a time.
    m_changed.wait(lock, [this] { return !m_busy; });
    m_job = std::move(job);
    m_busy = true;
    lock.unlock();
    m_changed.notify_all();
    return true;
}

void TwoCores::WaitAside() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_busy; });
}

void TwoCores::Serve() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || m_job; });
        if (!m_job) return;  // stopping, with nothing lent
        const std::function<void()> job = std::move(m_job);
        m_job = nullptr;
        lock.unlock();
        job();
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}

}  // namespace zor
