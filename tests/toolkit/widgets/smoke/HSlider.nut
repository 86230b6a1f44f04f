// Smoke: an HSlider bound to the release follows a drag (100 pixels of travel), inside one
// gesture.
#include "harness"

function makeSubject(root) {
    var s = HSlider(root);
    s.imgHandle = testImage(20, 10, 0xDDDDDD);
    s.setGeometry(20, 40, 120, 20);
    setParameter(getParamIndexFromId("release"), 0.5);
    s.bindParam("release");
    return s;
}
