// Smoke: an EditLabel opens on a double click, takes typed text and hands it on with Return.
#include "harness"

function makeSubject(root) {
    var e = EditLabel(root);
    e.textColor = Color(0xFFFFFF);
    e.setGeometry(30, 30, 80, 16);
    e.text = "Ceiling";
    e.onChange = function(text) {
        ::log("changed " + text);
    };
    return e;
}
