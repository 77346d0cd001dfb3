#pragma once
// A value reachable only through its lock. Each lock has a rank, and a thread may only take a lock
// whose rank is above every rank it already holds: the one lock order of the application, checked
// on every acquisition so that a wrong nesting fails loudly in tests instead of deadlocking in use.
#include <cstdint>
#include <mutex>
#include <utility>

namespace vorn {

enum class LockRank : std::uint8_t {
    accounts = 10,
    sessions = 20,
    settings = 30,
    process_handle = 35,  // a game's process handle; may be held while taking the running-games lock
    instances = 40,       // instances, servers and running games: at most one of them at a time
    servers = 40,
    running = 40,
    pending_logins = 90,  // always taken alone
    leaf = 100,           // private locks that nest under anything and under which nothing is taken
};

namespace lock_order {
// Records the acquisition; aborts with a message on a wrong nesting.
void acquire(LockRank rank);
void release(LockRank rank);
}  // namespace lock_order

template <class T>
class Guarded;

// The RAII guard; gives access to the value while it lives.
template <class T>
class Locked {
public:
    Locked(Locked&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Locked& operator=(Locked&&) = delete;
    ~Locked() { unlock(); }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

    void unlock() {
        if (owner_ == nullptr) return;
        owner_->mutex_.unlock();
        lock_order::release(owner_->rank_);
        owner_ = nullptr;
    }

private:
    friend class Guarded<T>;
    explicit Locked(Guarded<T>* owner) : owner_(owner) {}
    Guarded<T>* owner_;
};

template <class T>
class Guarded {
public:
    explicit Guarded(LockRank rank, T value = T{}) : rank_(rank), value_(std::move(value)) {}
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    [[nodiscard]] Locked<T> lock() {
        lock_order::acquire(rank_);
        mutex_.lock();
        return Locked<T>(this);
    }

private:
    friend class Locked<T>;
    const LockRank rank_;
    std::mutex mutex_;
    T value_;
};

}  // namespace vorn
