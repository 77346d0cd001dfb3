/*
 * Runs submitted tasks on threads that are started only by submit, when queued tasks outnumber
 * idle workers and the max is not reached. Every counter, the queue and the thread handles are
 * guarded by one mutex. Workers wait with a timeout; one above the base count that times out with
 * an empty queue leaves and records its id, so the next thread start joins and drops its handle.
 * The destructor waits for an empty queue with nothing running, then sets stopping_ and joins
 * every remaining thread.
 */
#include "lib/worker_pool.h"

#include <algorithm>

namespace vorn {

// Base is raised to at least 1 and max to at least base, so (0, 0) gives 1 and 1; no thread exists
// until the first submit.
WorkerPool::WorkerPool(std::size_t base_threads, std::size_t max_threads, std::chrono::milliseconds idle_timeout)
    : base_threads_(std::max<std::size_t>(1, base_threads)),
      max_threads_(std::max(base_threads_, max_threads)),
      idle_timeout_(idle_timeout) {}

WorkerPool::~WorkerPool() {
    std::vector<std::thread> threads;
    {
        std::unique_lock lock(mutex_);
        // Waiting before stopping_ is set lets every queued task run first.
        all_done_.wait(lock, [&] { return queue_.empty() && running_ == 0; });
        stopping_ = true;
        threads = std::move(threads_);
    }
    work_ready_.notify_all();
    for (auto& t : threads) {
        if (t.joinable()) t.join();
    }
}

void WorkerPool::start_thread_locked() {
    // Reclaim the handles of threads that have already left.
    if (!finished_.empty()) {
        auto it = std::remove_if(threads_.begin(), threads_.end(), [&](std::thread& t) {
            if (std::find(finished_.begin(), finished_.end(), t.get_id()) == finished_.end()) return false;
            t.join();  // it has left its loop; the join is immediate
            return true;
        });
        threads_.erase(it, threads_.end());
        finished_.clear();
    }
    // Counting before the thread runs keeps the max check right for the next submit under the
    // lock.
    ++live_;
    threads_.emplace_back([this] { worker_loop(); });
}

void WorkerPool::submit(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
        // Example: with 1 idle worker and 2 queued tasks, 1 < 2 starts another thread.
        if (idle_ < queue_.size() && live_ < max_threads_) start_thread_locked();
    }
    work_ready_.notify_one();
}

void WorkerPool::wait_idle() {
    std::unique_lock lock(mutex_);
    all_done_.wait(lock, [&] { return queue_.empty() && running_ == 0; });
}

std::size_t WorkerPool::thread_count() const {
    std::lock_guard lock(mutex_);
    return live_;
}

void WorkerPool::worker_loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        bool got_work = work_ready_.wait_for(lock, idle_timeout_, [&] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (queue_.empty()) {
            // Stopping ends any worker once the queue is empty; a timeout with no work ends only
            // threads above the base count.
            if (stopping_ || (!got_work && live_ > base_threads_)) break;
            continue;
        }
        auto task = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        lock.unlock();
        try {
            task();
        } catch (...) {
            // A task owns its errors; one that escapes must not take the worker down.
        }
        task = nullptr;  // drop captured state outside the lock
        lock.lock();
        --running_;
        if (queue_.empty() && running_ == 0) all_done_.notify_all();
    }
    --live_;
    // While stopping, the destructor already holds every handle and joins it, so ids are recorded
    // only otherwise.
    if (!stopping_) finished_.push_back(std::this_thread::get_id());
}

}  // namespace vorn
