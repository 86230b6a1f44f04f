// The stand-ins' system clock: the monotonic clock, or a test clock installed in its place.
#include "carbon/SystemClock.h"
#include "carbon/Timer.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace standin {
namespace {

// Seconds from the reference date (2001-01-01) back to the Unix epoch.
constexpr double kUnixToReferenceDate = 978307200.0;

std::atomic<TestClock*> installed{nullptr};
std::atomic<std::uint64_t> testNow{0};

std::uint64_t monotonicMicroseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000ULL +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000;
}

}  // namespace

std::uint64_t uptimeMicroseconds() {
    if (installed.load(std::memory_order_acquire) != nullptr) return testNow.load(std::memory_order_acquire);
    return monotonicMicroseconds();
}

double secondsSinceReferenceDate() {
    if (TestClock* clock = installed.load(std::memory_order_acquire)) {
        // Signed difference, so a clock moved back before its start stays meaningful.
        const auto delta = static_cast<std::int64_t>(testNow.load(std::memory_order_acquire) - clock->start);
        return clock->referenceAtStart + static_cast<double>(delta) / 1e6;
    }
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) - kUnixToReferenceDate + static_cast<double>(ts.tv_nsec) / 1e9;
}

bool testClockInstalled() { return installed.load(std::memory_order_acquire) != nullptr; }

void waitUntilUptime(std::uint64_t microseconds) {
    if (installed.load(std::memory_order_acquire) != nullptr) {
        // Only forward: waiting never moves a test clock back.
        std::uint64_t now = testNow.load(std::memory_order_acquire);
        while (now < microseconds &&
               !testNow.compare_exchange_weak(now, microseconds, std::memory_order_acq_rel)) {}
        return;
    }
    const std::uint64_t now = monotonicMicroseconds();
    if (microseconds <= now) return;
    const std::uint64_t wait = microseconds - now;
    timespec ts{static_cast<time_t>(wait / 1'000'000ULL), static_cast<long>((wait % 1'000'000ULL) * 1000)};
    while (nanosleep(&ts, &ts) != 0) {}
}

TestClock::TestClock(std::uint64_t startMicroseconds, double referenceSeconds)
    : start(startMicroseconds), referenceAtStart(referenceSeconds) {
    testNow.store(startMicroseconds, std::memory_order_release);
    TestClock* expected = nullptr;
    if (!installed.compare_exchange_strong(expected, this, std::memory_order_acq_rel)) {
        // Two test clocks would silently fight over one time line; that is a test bug.
        std::fputs("standin::TestClock: a test clock is already installed\n", stderr);
        std::abort();
    }
}

TestClock::~TestClock() { installed.store(nullptr, std::memory_order_release); }

std::uint64_t TestClock::microseconds() const { return testNow.load(std::memory_order_acquire); }

void TestClock::setMicroseconds(std::uint64_t us) { testNow.store(us, std::memory_order_release); }

void TestClock::setMilliseconds32(std::uint32_t ms) {
    // Keep the clock's upper bits so only the 32-bit millisecond view is pinned.
    const std::uint64_t high = (microseconds() / 1000) & ~0xFFFFFFFFULL;
    setMicroseconds((high | ms) * 1000);
}

void TestClock::advanceMicroseconds(std::int64_t us) {
    testNow.fetch_add(static_cast<std::uint64_t>(us), std::memory_order_acq_rel);
}

void TestClock::advanceSeconds(double seconds) {
    advanceMicroseconds(static_cast<std::int64_t>(std::llround(seconds * 1e6)));
}

}  // namespace standin

void Microseconds(UnsignedWide* microTickCount) {
    if (microTickCount == nullptr) return;
    const std::uint64_t now = standin::uptimeMicroseconds();
    microTickCount->lo = static_cast<UInt32>(now & 0xFFFFFFFFULL);
    microTickCount->hi = static_cast<UInt32>(now >> 32);
}
