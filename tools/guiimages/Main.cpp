// Draws the editor's four panel images with cairo, in the fonts the editor embeds.
//   guiimages <font folder> <output folder>
// The fonts (ifont.ttf, keltocond.ttf, kelto.ttf) are the ones the build makes for the script.
#include "Canvas.h"
#include "vexo/FontStore.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: guiimages <font folder> <output folder>\n");
        return 2;
    }
    const std::string fonts = argv[1], out = argv[2];
    for (const char* name : {"ifont.ttf", "keltocond.ttf", "kelto.ttf"}) {
        if (vexo::FontStore::addFontFile(nullptr, (fonts + "/" + name).c_str()) != 1) {
            std::fprintf(stderr, "guiimages: cannot register %s/%s\n", fonts.c_str(), name);
            return 1;
        }
    }
    struct {
        const char* file;
        bool (*draw)(const std::string&);
    } images[] = {
        {"background.png", guiimages::drawBackground},
        {"handleh.png", guiimages::drawHandleH},
        {"handlev.png", guiimages::drawHandleV},
        {"checkmark.png", guiimages::drawCheckMark},
    };
    for (const auto& image : images) {
        const std::string path = out + "/" + image.file;
        // Written under a temporary name first, so an interrupted build leaves no half image.
        if (!image.draw(path + ".tmp") || std::rename((path + ".tmp").c_str(), path.c_str()) != 0) {
            std::fprintf(stderr, "guiimages: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
