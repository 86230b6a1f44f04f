// Smoke: a TVSlider bound to the release, with its value on the handle, stepped by the wheel and
// edited as text.
#include "harness"

function makeSubject(root) {
    var s = TVSlider(root);
    s.imgHandle = testImage(40, 16, 0x555555);
    s.setGeometry(40, 20, 40, 116);
    setParameter(getParamIndexFromId("release"), 0.5);
    s.bindParam("release");
    return s;
}
