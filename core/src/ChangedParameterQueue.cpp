// Lock-free changed-parameter queue shared between any setParameter thread and the views' timer.
#include "vexo/ChangedParameterQueue.h"

namespace vexo {

void ChangedParameterQueue::push(int32_t index) {
    if (index < 0 || index >= kIndices) return;
    const uint32_t bit = 1u << index;
    // The stamp only orders the list; a stale stamp from a racing push costs order, never an entry.
    if (!(pending_.load(std::memory_order_relaxed) & bit))
        queuedAt_[index].store(sequence_.fetch_add(1, std::memory_order_relaxed), std::memory_order_relaxed);
    // Release: the reader that sees the bit also sees the value stored before the push.
    pending_.fetch_or(bit, std::memory_order_acq_rel);
}

int32_t ChangedParameterQueue::count() {
    looked_ = true;
    // Take the pending bits of indices not listed yet; bits of listed indices stay pending, so a
    // change after their look survives the next clear.
    uint32_t fresh = pending_.fetch_and(listed_, std::memory_order_acq_rel) & ~listed_;
    while (fresh) {
        int32_t first = -1;
        uint32_t firstAt = 0;
        for (uint32_t bits = fresh; bits; bits &= bits - 1) {
            const int32_t i = __builtin_ctz(bits);
            const uint32_t at = queuedAt_[i].load(std::memory_order_relaxed);
            // Wrap-safe comparison of sequence numbers.
            if (first < 0 || static_cast<int32_t>(at - firstAt) < 0) {
                first = i;
                firstAt = at;
            }
        }
        fresh &= ~(1u << first);
        listed_ |= 1u << first;
        list_[listCount_++] = first;
    }
    return listCount_;
}

void ChangedParameterQueue::clear() {
    if (!looked_) pending_.store(0, std::memory_order_release);
    looked_ = false;
    listCount_ = 0;
    listed_ = 0;
}

}  // namespace vexo
