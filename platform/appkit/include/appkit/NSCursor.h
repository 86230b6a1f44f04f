// Cursors: the system cursors (shared objects) and cursors made from an image with a hot spot.
// set makes a cursor the current one; the current cursor is retained while it is current.
#pragma once

#include "appkit/NSImage.h"

class NSCursor : public NSObject {
public:
    // Retains the image.
    virtual NSCursor* initWithImage(NSImage* image, NSPoint hotSpot);
    virtual void set();
    virtual NSImage* image() const { return cursorImage; }
    virtual NSPoint hotSpot() const { return spot; }
    static NSCursor* currentCursor();
    void dealloc() override;

    static NSCursor* arrowCursor();
    static NSCursor* IBeamCursor();
    static NSCursor* crosshairCursor();
    static NSCursor* closedHandCursor();
    static NSCursor* openHandCursor();
    static NSCursor* pointingHandCursor();
    static NSCursor* resizeLeftCursor();
    static NSCursor* resizeRightCursor();
    static NSCursor* resizeLeftRightCursor();
    static NSCursor* resizeUpCursor();
    static NSCursor* resizeDownCursor();
    static NSCursor* resizeUpDownCursor();
    static NSCursor* disappearingItemCursor();
    static NSCursor* operationNotAllowedCursor();
    static NSCursor* dragLinkCursor();
    static NSCursor* dragCopyCursor();
    static NSCursor* contextualMenuCursor();

    // The selector name of a system cursor ("arrowCursor"), empty for an image cursor.
    const char* standinName() const { return name; }

private:
    static NSCursor* system(const char* name);
    NSImage* cursorImage = nullptr;
    NSPoint spot{0, 0};
    const char* name = "";
};
