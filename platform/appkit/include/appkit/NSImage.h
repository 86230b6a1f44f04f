// Images and their representations (the cursor code builds one from a bitmap representation).
#pragma once

#include "appkit/NSObject.h"

class NSImageRep : public NSObject {
public:
    virtual NSSize size() const { return repSize; }
    virtual void setSize(NSSize size) { repSize = size; }
    virtual NSInteger pixelsWide() const { return wide; }
    virtual NSInteger pixelsHigh() const { return high; }
    virtual NSInteger bitsPerSample() const { return sampleBits; }
    virtual BOOL hasAlpha() const { return alpha ? YES : NO; }

protected:
    NSSize repSize{0, 0};
    NSInteger wide = 0, high = 0, sampleBits = 0;
    bool alpha = false;
};

class NSImage : public NSObject {
public:
    virtual NSImage* initWithSize(NSSize size);
    virtual NSSize size() const { return imageSize; }
    virtual void setSize(NSSize size) { imageSize = size; }
    // Representations are retained until removed or until the image deallocates.
    virtual void addRepresentation(NSImageRep* rep);
    virtual void removeRepresentation(NSImageRep* rep);
    virtual const std::vector<NSImageRep*>& representations() const { return reps; }
    void dealloc() override;

private:
    NSSize imageSize{0, 0};
    std::vector<NSImageRep*> reps;
};
