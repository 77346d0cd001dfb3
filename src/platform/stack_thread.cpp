/*
 * Runs work on a new pthread with the requested stack size and joins it before returning, so the
 * caller gets a deeper stack without changing its own. The Job lives in the caller's frame and is
 * read back only after pthread_join, which makes the thread's write to its outcome visible.
 */
#include "platform/stack_thread.h"

#include <pthread.h>

#include <cstring>
#include <exception>

namespace vorn {
namespace {

struct Job {
    std::function<void()> work;
    ThreadOutcome outcome;
};

void* thread_main(void* arg) {
    auto* job = static_cast<Job*>(arg);
    try {
        job->work();
    } catch (const std::exception& e) {
        job->outcome = {false, e.what()};
    } catch (...) {
        job->outcome = {false, "unknown exception"};
    }
    return nullptr;
}

}  // namespace

Result<ThreadOutcome> run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work) {
    Job job{std::move(work), {}};
    pthread_attr_t attr;
    if (int rc = pthread_attr_init(&attr); rc != 0) return error(std::strerror(rc));
    // A size the system rejects skips pthread_create and reports that error.
    int rc = pthread_attr_setstacksize(&attr, stack_bytes);
    pthread_t thread{};
    if (rc == 0) rc = pthread_create(&thread, &attr, &thread_main, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) return error(std::strerror(rc));
    pthread_join(thread, nullptr);
    return job.outcome;
}

}  // namespace vorn
