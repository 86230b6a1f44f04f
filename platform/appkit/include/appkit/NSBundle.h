// Bundles: the folder a piece of code was loaded from, found through one of its classes, as an
// Audio Unit finds the bundle that holds its Cocoa view factory.
#pragma once

#include "appkit/NSObject.h"

#include <string>

class NSBundle : public NSObject {
public:
    // The bundle of the image that defines the class. On the stand-ins a module at
    // "<bundle>/Contents/<folder>/<file>" belongs to <bundle>, a class of the main program to the
    // main bundle, and a library outside any bundle to the folder it lies in. NULL for NULL.
    // Bundles are shared and live as long as the process, as Foundation keeps them.
    static NSBundle* bundleForClass(Class cls);
    // The bundle of the main program: the folder of its executable.
    static NSBundle* mainBundle();

    // The bundle's folder, an absolute path without symbolic links.
    virtual NSString bundlePath() const { return NSString(path.c_str()); }

private:
    explicit NSBundle(std::string folder) : path(std::move(folder)) {}
    static NSBundle* withPath(const std::string& folder);
    std::string path;
};
