#pragma once
// The pool that runs command tasks. Tasks block on files and the network, so the pool starts a
// new thread whenever nobody is idle: a long download never starves a quick command. Threads above
// the base count leave again after a while without work.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vorn {

class WorkerPool {
public:
    explicit WorkerPool(std::size_t base_threads = 4, std::size_t max_threads = 256,
                        std::chrono::milliseconds idle_timeout = std::chrono::seconds(30));
    ~WorkerPool();  // runs what is queued, then joins every thread
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void submit(std::function<void()> task);
    // Blocks until no task is queued or running.
    void wait_idle();

    std::size_t thread_count() const;

private:
    void worker_loop();
    void start_thread_locked();

    const std::size_t base_threads_;
    const std::size_t max_threads_;
    const std::chrono::milliseconds idle_timeout_;

    mutable std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable all_done_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    std::vector<std::thread::id> finished_;  // threads that left; joined by the next submit or the destructor
    std::size_t live_ = 0;
    std::size_t idle_ = 0;
    std::size_t running_ = 0;
    bool stopping_ = false;
};

}  // namespace vorn
