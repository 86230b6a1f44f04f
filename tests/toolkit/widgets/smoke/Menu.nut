// Smoke: a Menu of preset paths, folders first, its rows 20 pixels from y = 21: Factory, User,
// Init; Factory's submenu opens beside it with Soft and Hard.
#include "harness"

function makeSubject(root) {
    var m = Menu(root);
    m.items = ["Factory/Soft", "Init", "User/Mine", "Factory/Hard"];
    m.foldersFirst = true;
    m.current = "Factory/Soft";
    m.onSelect = function(path) {
        ::log("select " + path);
    };
    m.popup(20, 20);
    return m;
}
