// Creation of the plug-in's recursive, priority-inheriting mutexes.
#include "vexo/PluginLocks.h"

#include <sched.h>

namespace vexo {

RecursiveMutex::RecursiveMutex() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
    // Linux refuses a ceiling for priority-inheriting mutexes (EINVAL); the refusal is harmless.
    (void)pthread_mutexattr_setprioceiling(&attr, sched_get_priority_max(SCHED_FIFO) + 1);
    if (pthread_mutex_init(&mutex_, &attr) != 0) {
        // Without priority inheritance (unsupported here) the mutex must still be recursive.
        pthread_mutexattr_destroy(&attr);
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&mutex_, &attr);
    }
    pthread_mutexattr_destroy(&attr);
}

RecursiveMutex::~RecursiveMutex() { pthread_mutex_destroy(&mutex_); }

}  // namespace vexo
