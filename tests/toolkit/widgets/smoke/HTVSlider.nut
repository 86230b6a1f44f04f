// Smoke: an HTVSlider bound to the release, with its value on the handle, stepped by the wheel.
#include "harness"

function makeSubject(root) {
    var s = HTVSlider(root);
    s.imgHandle = testImage(40, 16, 0x555555);
    s.setGeometry(20, 40, 140, 16);
    setParameter(getParamIndexFromId("release"), 0.5);
    s.bindParam("release");
    return s;
}
