// Lock-free queue of changed parameter indices: written from any thread, read and cleared by the views.
#pragma once

#include <atomic>
#include <cstdint>

namespace vexo {

// Writers set a pending bit and never wait. The reader (the views' timer, one thread) moves
// pending bits into its list when it looks, in the order the indices were queued. Clearing
// after a look removes only what the look showed, so an index changed between the look and
// the clear stays queued; a clear with no look since the last one empties the queue.
class ChangedParameterQueue {
public:
    static constexpr int32_t kIndices = 32;

    // Queues the index unless it is queued and not yet shown; any thread, no lock.
    void push(int32_t index);
    // Number of entries readable through data(); reader thread only.
    int32_t count();
    const int32_t* data() const { return list_; }
    // Removes the entries shown by the looks since the last clear (or all); reader thread only.
    void clear();

private:
    std::atomic<uint32_t> pending_{0};
    std::atomic<uint32_t> sequence_{0};
    std::atomic<uint32_t> queuedAt_[kIndices] = {};  // sequence of the change that queued the index
    int32_t list_[kIndices] = {};
    int32_t listCount_ = 0;
    uint32_t listed_ = 0;  // bits of the indices in list_
    bool looked_ = false;
};

}  // namespace vexo
