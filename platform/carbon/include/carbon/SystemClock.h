// The one clock behind every time source of the platform stand-ins: Carbon's Microseconds,
// Foundation's reference-date time and the run loop's timers. Tests replace it with a TestClock.
#pragma once

#include <cstdint>

namespace standin {

// Uptime in microseconds (CLOCK_MONOTONIC, or the installed test clock).
std::uint64_t uptimeMicroseconds();

// Seconds since 1 January 2001 00:00 UTC (the reference date of CFAbsoluteTime and NSDate);
// with a test clock installed it moves in step with uptimeMicroseconds().
double secondsSinceReferenceDate();

bool testClockInstalled();

// Waits until uptimeMicroseconds() reaches the given value: sleeps on the real clock, and on a
// test clock moves the clock forward instead (simulated time never sleeps).
void waitUntilUptime(std::uint64_t microseconds);

// A clock that only moves when told to. While one exists it replaces the system clock for the
// whole process; only one may exist at a time. Reads and writes are atomic, so a test thread may
// advance it while another reads.
class TestClock {
public:
    // Starts at the given uptime; the reference-date time starts at referenceSeconds.
    explicit TestClock(std::uint64_t startMicroseconds = 1'000'000'000ULL,
                       double referenceSeconds = 700'000'000.0);
    ~TestClock();
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    std::uint64_t microseconds() const;
    void setMicroseconds(std::uint64_t us);
    // Sets the uptime so that Microseconds()/1000 truncated to 32 bits reads ms.
    void setMilliseconds32(std::uint32_t ms);
    // Negative steps move the clock back (a clock jump).
    void advanceMicroseconds(std::int64_t us);
    void advanceMilliseconds(std::int64_t ms) { advanceMicroseconds(ms * 1000); }
    void advanceSeconds(double seconds);

private:
    friend double secondsSinceReferenceDate();
    std::uint64_t start;
    double referenceAtStart;
};

}  // namespace standin
