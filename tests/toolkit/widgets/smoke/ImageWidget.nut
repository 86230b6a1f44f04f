// Smoke: an ImageWidget draws its image; another image repaints it.
#include "harness"

function makeSubject(root) {
    var i = ImageWidget(root);
    i.setGeometry(30, 30, 40, 30);
    i.image = testImage(40, 30, 0xCC3333);
    return i;
}

function act() {
    subject.image = testImage(40, 30, 0x33CC33);
    subject.update();
    return true;
}
