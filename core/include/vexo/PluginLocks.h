// Recursive priority-inheriting mutexes of the plug-in, taken only through scoped guards.
#pragma once

#include <pthread.h>

namespace vexo {

// A guard that takes the mutex in its constructor keeps a pointer to it, and its destructor
// unlocks through that pointer, so the lock ends with the scope on every return path; a null
// pointer means there is nothing to release.
class RecursiveMutex {
public:
    RecursiveMutex();
    ~RecursiveMutex();
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    void lock() { pthread_mutex_lock(&mutex_); }
    void unlock() { pthread_mutex_unlock(&mutex_); }
    bool tryLock() { return pthread_mutex_trylock(&mutex_) == 0; }
    pthread_mutex_t* native() { return &mutex_; }

private:
    pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
};

class LockGuard {
public:
    explicit LockGuard(RecursiveMutex& m) : m_(&m) { m_->lock(); }
    // Locks only when asked, so optional locks keep the scoped form.
    LockGuard(RecursiveMutex& m, bool take) : m_(take ? &m : nullptr) {
        if (m_) m_->lock();
    }
    ~LockGuard() {
        if (m_) m_->unlock();
    }
    // A copied guard would unlock the same mutex a second time.
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    RecursiveMutex* m_;
};

// Never waits for the mutex: if another thread holds it, construction still succeeds, so callers
// must check owns() before touching what the mutex protects.
class TryLockGuard {
public:
    explicit TryLockGuard(RecursiveMutex& m) : m_(m.tryLock() ? &m : nullptr) {}
    ~TryLockGuard() {
        if (m_) m_->unlock();
    }
    bool owns() const { return m_ != nullptr; }
    TryLockGuard(const TryLockGuard&) = delete;
    TryLockGuard& operator=(const TryLockGuard&) = delete;

private:
    RecursiveMutex* m_;
};

}  // namespace vexo
