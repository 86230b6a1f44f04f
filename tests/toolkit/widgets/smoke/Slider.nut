// Smoke: a Slider bound to the release follows a drag (100 pixels of travel), inside one gesture.
#include "harness"

function makeSubject(root) {
    var s = Slider(root);
    s.imgHandle = testImage(20, 10, 0xDDDDDD);
    s.setGeometry(40, 20, 20, 110);
    setParameter(getParamIndexFromId("release"), 0.5);
    s.bindParam("release");
    return s;
}
