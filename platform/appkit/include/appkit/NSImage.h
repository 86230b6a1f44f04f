// Images and their representations (the cursor code builds one from a bitmap representation).
#pragma once

#include "appkit/NSObject.h"

class NSImageRep : public NSObject {
public:
    NSSize size() const { return repSize; }
    void setSize(NSSize size) { repSize = size; }
    NSInteger pixelsWide() const { return wide; }
    NSInteger pixelsHigh() const { return high; }
    NSInteger bitsPerSample() const { return sampleBits; }
    BOOL hasAlpha() const { return alpha ? YES : NO; }

protected:
    NSSize repSize{0, 0};
    NSInteger wide = 0, high = 0, sampleBits = 0;
    bool alpha = false;
};

class NSImage : public NSObject {
public:
    NSImage* initWithSize(NSSize size);
    NSSize size() const { return imageSize; }
    void setSize(NSSize size) { imageSize = size; }
    // Representations are retained until removed or until the image deallocates.
    void addRepresentation(NSImageRep* rep);
    void removeRepresentation(NSImageRep* rep);
    const std::vector<NSImageRep*>& representations() const { return reps; }
    void dealloc() override;

private:
    NSSize imageSize{0, 0};
    std::vector<NSImageRep*> reps;
};
