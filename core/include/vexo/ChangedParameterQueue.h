// Lock-free queue of changed parameter indices: written from any thread, read and cleared by the views.
#pragma once

#include <atomic>
#include <cstdint>

namespace vexo {

// Writers never wait. The reader (the views' timer, one thread) sees a prefix of fully written
// entries. Clearing after a count() removes only the entries that count() showed, so an index
// changed between the reader's look and its clear stays queued; a clear with no count() since
// the last one empties the queue.
class ChangedParameterQueue {
public:
    static constexpr int32_t kIndices = 32;
    static constexpr int32_t kSlots = 64;

    ChangedParameterQueue();

    // Queues the index unless an entry for it is queued and not yet seen; any thread, no lock.
    void push(int32_t index);
    // Number of entries readable through data(); reader thread only.
    int32_t count();
    const int32_t* data() const;
    // Removes the entries seen by the last count() (or all); reader thread only.
    void clear();

private:
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kClaimed = -1;   // a writer is appending the entry
    static constexpr int32_t kOverflow = -2;  // no slot was free; re-queued by clear()

    void append(int32_t index);
    int32_t published(int32_t from, int32_t end) const;

    std::atomic<int32_t> entry_[kIndices];   // slot + 1 of the index's entry, or a state above
    std::atomic<int32_t> slots_[kSlots];     // -1 until written
    std::atomic<int32_t> reserved_{0};
    std::atomic<int32_t> seenUpTo_{0};       // entries below were shown by count()
    std::atomic<uint32_t> overflow_{0};
    int32_t head_ = 0;
    bool counted_ = false;
};

static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t) && std::atomic<int32_t>::is_always_lock_free);

}  // namespace vexo
