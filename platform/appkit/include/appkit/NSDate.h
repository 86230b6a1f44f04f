// NSDate as a value: a point in time in seconds since the reference date (1 January 2001),
// read from the stand-in system clock (carbon/SystemClock.h).
#pragma once

#include "appkit/Foundation.h"

class NSDate {
public:
    NSDate() = default;
    static NSDate date();
    static NSDate dateWithTimeIntervalSinceNow(NSTimeInterval seconds);
    static NSDate dateWithTimeIntervalSinceReferenceDate(NSTimeInterval seconds);
    static NSDate distantFuture();
    static NSDate distantPast();
    // Now, in seconds since the reference date (what CFAbsoluteTimeGetCurrent answers).
    static NSTimeInterval timeIntervalSinceReferenceDate();

    NSTimeInterval timeIntervalSinceDate(const NSDate& other) const { return seconds - other.seconds; }
    NSTimeInterval timeIntervalSinceNow() const;
    NSDate dateByAddingTimeInterval(NSTimeInterval interval) const { return NSDate(seconds + interval); }
    bool operator<(const NSDate& other) const { return seconds < other.seconds; }
    bool operator<=(const NSDate& other) const { return seconds <= other.seconds; }
    bool operator==(const NSDate& other) const { return seconds == other.seconds; }

private:
    explicit NSDate(double s) : seconds(s) {}
    double seconds = 0;
};
