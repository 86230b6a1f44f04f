// Standard menus: the menu helpers, the drop-down list of a combo box, the hierarchical pop-up
// menu, and the combo boxes.

// Menus: rows of menuDistance pixels inside a 1-pixel edge.
function menuRowAt(m, px, py) {
    if (!m.contains(px, py)) return -1;
    var row = ((py - 1) / m.menuDistance).tointeger();
    return row >= 0 && row < m.rowCount() ? row : -1;
}

// The pointer went more than 3 pixels from the press that opened the menu (panel coordinates).
function menuFar(m, px, py) {
    return fabs(px + m.globalX() - m.pressX) > 3 || fabs(py + m.globalY() - m.pressY) > 3;
}

// Room for the widest text, its mark on the left and a folder arrow on the right.
function menuWidth(texts, padding, minWidth) {
    var widest = 0;
    foreach (t in texts) {
        var tw = widgetTextSize("Trebuchet MS", 10, 1.0, 1.0, t)[0];
        if (tw > widest) widest = tw;
    }
    var mw = (widest + 2 * padding + 16).tointeger();
    return mw < minWidth ? minWidth : mw;
}

function paintMenuFrame(p, w, h) {
    p.setColor(COLOR_COMBO_MENU_BACKGROUND);
    p.rect(0, 0, w, h);
    p.fill();
    p.lineWidth = 1;
    p.setColor(COLOR_COMBO_MENU_EDGE);
    p.recti(0, 0, w, h);
    p.stroke();
    p.setFont("Trebuchet MS", "", 10);
}

// Row index: the highlight under the pointer, the mark of the current item, the text, and an
// arrow for a folder.
function paintMenuRow(p, m, index, text, hovered, marked, folder) {
    var y = 1 + index * m.menuDistance, rh = m.menuDistance, pad = m.menuPadding;
    if (hovered) {
        p.setColor(COLOR_COMBO_TEXT);
        p.rect(1, y, m.w - 2, rh);
        p.fill();
    }
    p.setColor(hovered ? COLOR_COMBO_MENU_SELECTION_TEXT : COLOR_COMBO_MENU_TEXT);
    // The mark, drawn: the fonts the menus ask for need not have the "●" glyph.
    if (marked) {
        p.newPath();
        p.circle((pad + 4) / 2.0, y + rh / 2.0, 2.5);
        p.fill();
    }
    p.drawTextRectPos(text, pad + 4, y, m.w - 2 * pad - 16, rh, 0, 0.5);
    if (folder) paintArrow(p, m.w - pad, y + rh / 2.0, 6, "right");
}

// The levels of a menu of "/"-separated strings: the entries {name, path, folder} directly below
// prefix, in the order they first appear, folders first when asked.
function menuEntries(items, prefix, foldersFirst) {
    var all = [], seen = {};
    var n = prefix.len();
    foreach (s in items) {
        if (typeof s != "string" || s.len() <= n || s.slice(0, n) != prefix) continue;
        var rest = s.slice(n);
        var slash = rest.find("/");
        if (slash == null) {
            all.append({name = rest, path = s, folder = false});
        } else if (slash > 0 && slash < rest.len() - 1) {
            var name = rest.slice(0, slash);
            if (!(name in seen)) {
                seen[name] := true;
                all.append({name = name, path = prefix + name, folder = true});
            }
        }
    }
    if (!foldersFirst) return all;
    var ordered = [];
    foreach (e in all) {
        if (e.folder) ordered.append(e);
    }
    foreach (e in all) {
        if (!e.folder) ordered.append(e);
    }
    return ordered;
}

// The drop-down list of a ComboBox (its owner), or of a script that opens one itself. `popup`
// shows it with the mouse and the keyboard taken. The release of the press that opened it
// chooses only once the pointer has moved more than 3 pixels, so that press, drag and release
// choose, and a click opens it for a second click to choose.
class ComboBoxMenu extends Widget {
    owner = null;
    items = null;
    selectedIndex = -1;
    hoverIndex = -1;
    menuPadding = 10;
    menuDistance = 20;
    pressX = 0;
    pressY = 0;
    armed = false;
    open = false;

    constructor(parent_) {
        Widget.constructor(parent_);
        topLevel = true;
        _visible = false;
        items = [];
    }
    function rowCount() {
        return items.len();
    }
    function menuHeight() {
        return rowCount() * menuDistance + 2;
    }
    // Opens at (x, y) of the parent, kept inside it, at least minWidth wide, after a press at the
    // panel point (px, py).
    function popup(x_, y_, minWidth, px, py) {
        var mw = ::menuWidth(items, menuPadding, minWidth), mh = menuHeight();
        if (par != null) {
            x_ = ::clamp(x_, 0, par.w > mw ? par.w - mw : 0);
            y_ = ::clamp(y_, 0, par.h > mh ? par.h - mh : 0);
        }
        setGeometry(x_, y_, mw, mh);
        pressX = px;
        pressY = py;
        armed = false;
        hoverIndex = -1;
        open = true;
        this.visible = true;
        raise();
        grabMouse();
        enablePoll();
        ::keyboardGrabber = this;
    }
    function close() {
        if (!open) return;
        open = false;
        while (hasGrab > 0 && releaseMouse()) {}
        hasClickGrab = 0;
        clickOnceState = null;
        disablePoll();
        if (::keyboardGrabber == this) ::keyboardGrabber = null;
        if (::wheelFocus == this) ::wheelFocus = owner;
        destroyLater();
        if (owner != null) owner.menuClosed();
    }
    // Closes without a choice.
    function dismiss() {
        setHover(-1);
        close();
    }
    function choose(index) {
        selectedIndex = index;
        close();
        if (owner != null) owner.choose(index);
    }
    function setHover(index) {
        if (index == hoverIndex) return;
        hoverIndex = index;
        update();
        if (owner != null) owner.menuHover(index);
    }
    // The owner went away or out of sight.
    function tick() {
        if (owner != null && (owner.par == null || !owner.globalVisible())) dismiss();
    }

    function mouseMove(px, py) {
        if (!armed && ::menuFar(this, px, py)) armed = true;
        setHover(::menuRowAt(this, px, py));
        return true;
    }
    function mouseDown(px, py, b) {
        if (!contains(px, py)) {
            dismiss();
            return true;
        }
        armed = true;
        setHover(::menuRowAt(this, px, py));
        return true;
    }
    function mouseUp(px, py, b) {
        if (!open || (!armed && !::menuFar(this, px, py))) return true;
        var row = ::menuRowAt(this, px, py);
        if (row >= 0) {
            choose(row);
        } else if (!contains(px, py)) {
            dismiss();
        }
        return true;
    }
    function keyDown(key) {
        var last = rowCount() - 1;
        switch (key) {
            case "escape": dismiss(); return true;
            case "up": setHover(hoverIndex <= 0 ? 0 : hoverIndex - 1); return true;
            case "down": setHover(hoverIndex >= last ? last : hoverIndex + 1); return true;
            case "return":
            case "enter":
                if (hoverIndex >= 0) choose(hoverIndex);
                return true;
        }
        return false;
    }
    function keyUp(key) {
        return key == "escape" || key == "up" || key == "down" || key == "return" || key == "enter";
    }
    function paint(p) {
        ::paintMenuFrame(p, w, h);
        foreach (i, item in items) ::paintMenuRow(p, this, i, item, i == hoverIndex, i == selectedIndex, false);
    }
}

// A hierarchical pop-up menu of strings in which "/" separates folders ("Factory/Bass/Deep").
// Each level lists its folders and items (folders first when foldersFirst is set); a folder's
// submenu opens when the pointer comes onto it; choosing an item gives its whole path to the top
// menu's onSelect. The item equal to the top menu's `current`, and the folders on its way, are
// marked. Only the top menu holds the mouse; it passes events to the level under the pointer.
class Menu extends Widget {
    items = null;
    foldersFirst = false;
    current = "";
    onSelect = null;
    entries = null;
    parentMenu = null;
    subMenu = null;
    subIndex = -1;
    hoverIndex = -1;
    menuPadding = 10;
    menuDistance = 20;
    pressX = 0;
    pressY = 0;
    armed = false;
    open = false;

    constructor(parent_) {
        Widget.constructor(parent_);
        topLevel = true;
        _visible = false;
        items = [];
        entries = [];
        onSelect = function(path) {};
    }
    function rowCount() {
        return entries.len();
    }
    function topMenu() {
        return parentMenu == null ? this : parentMenu.topMenu();
    }
    function isMarked(e) {
        var c = topMenu().current;
        if (!e.folder) return e.path == c;
        var prefix = e.path + "/";
        return c.len() > prefix.len() && c.slice(0, prefix.len()) == prefix;
    }
    // Shows this level at (x, y) of the parent, kept inside it.
    function place(x_, y_) {
        var names = [];
        foreach (e in entries) names.append(e.name);
        var mw = ::menuWidth(names, menuPadding, 0), mh = rowCount() * menuDistance + 2;
        if (par != null) {
            x_ = ::clamp(x_, 0, par.w > mw ? par.w - mw : 0);
            y_ = ::clamp(y_, 0, par.h > mh ? par.h - mh : 0);
        }
        setGeometry(x_, y_, mw, mh);
        this.visible = true;
        raise();
    }
    // Opens at (x, y) of the parent after a press at the panel point (px, py) (none given: the
    // first release chooses); false when there is nothing to show.
    function popup(x_, y_, px = -1000, py = -1000) {
        closeAll();
        entries = ::menuEntries(items, "", foldersFirst);
        if (entries.len() == 0) return false;
        place(x_, y_);
        pressX = px;
        pressY = py;
        armed = false;
        hoverIndex = -1;
        open = true;
        grabMouse();
        ::keyboardGrabber = this;
        return true;
    }
    // The folder's level beside its row: on the right, or on the left when there is no room.
    function openSub(index) {
        if (subIndex == index) return;
        closeSub();
        var m = ::Menu(par);
        m.parentMenu = this;
        m.items = items;
        m.foldersFirst = foldersFirst;
        m.menuPadding = menuPadding;
        m.menuDistance = menuDistance;
        m.entries = ::menuEntries(items, entries[index].path + "/", foldersFirst);
        subMenu = m;
        subIndex = index;
        var sx = x + w - 2;
        m.place(sx, y + index * menuDistance);
        if (m.x < sx) m.moveTo(x - m.w + 2 < 0 ? 0 : x - m.w + 2, m.y);
    }
    function closeSub() {
        if (subMenu == null) return;
        subMenu.closeSub();
        subMenu.destroyLater();
        subMenu = null;
        subIndex = -1;
    }
    function closeAll() {
        var top = topMenu();
        top.closeSub();
        if (!top.open) return;
        top.open = false;
        while (top.hasGrab > 0 && top.releaseMouse()) {}
        top.hasClickGrab = 0;
        top.clickOnceState = null;
        if (::keyboardGrabber == top) ::keyboardGrabber = null;
        top.hoverIndex = -1;
        top.visible = false;
    }
    function choose(path) {
        closeAll();
        current = path;
        onSelect(path);
    }
    // The open level under the panel point, deepest first.
    function menuAt(gx, gy) {
        var m = subMenu != null ? subMenu.menuAt(gx, gy) : null;
        if (m != null) return m;
        return contains(gx - globalX(), gy - globalY()) ? this : null;
    }
    function hoverAt(px, py) {
        var row = ::menuRowAt(this, px, py);
        if (row != hoverIndex) {
            hoverIndex = row;
            update();
        }
        if (row < 0) return;
        if (entries[row].folder) {
            openSub(row);
        } else {
            closeSub();
        }
    }

    // Events reach the top menu only (it holds the mouse).
    function mouseMove(px, py) {
        if (!armed && ::menuFar(this, px, py)) armed = true;
        var gx = px + globalX(), gy = py + globalY();
        var m = menuAt(gx, gy);
        if (m != null) m.hoverAt(gx - m.globalX(), gy - m.globalY());
        return true;
    }
    function mouseDown(px, py, b) {
        var gx = px + globalX(), gy = py + globalY();
        var m = menuAt(gx, gy);
        if (m == null) {
            closeAll();
            return true;
        }
        armed = true;
        m.hoverAt(gx - m.globalX(), gy - m.globalY());
        return true;
    }
    function mouseUp(px, py, b) {
        if (!open || (!armed && !::menuFar(this, px, py))) return true;
        var gx = px + globalX(), gy = py + globalY();
        var m = menuAt(gx, gy);
        if (m == null) {
            closeAll();
            return true;
        }
        var row = ::menuRowAt(m, gx - m.globalX(), gy - m.globalY());
        if (row >= 0 && !m.entries[row].folder) choose(m.entries[row].path);
        return true;
    }
    function keyDown(key) {
        if (key != "escape") return false;
        closeAll();
        return true;
    }
    function keyUp(key) {
        return key == "escape";
    }
    function destroy() {
        if (parentMenu == null) closeAll();
        Widget.destroy();
    }
    function paint(p) {
        ::paintMenuFrame(p, w, h);
        foreach (i, e in entries) ::paintMenuRow(p, this, i, e.name, i == hoverIndex, isMarked(e), e.folder);
    }
}

// A button showing the chosen one of its items. A press opens a ComboBoxMenu below it
// (DIRECTION_DOWN) or above it (DIRECTION_UP) and hands it the press; a choice calls onChange.
// Bound to a parameter, item i of n stands for the value i / (n - 1).
class ComboBox extends Button {
    static DIRECTION_DOWN = 0;
    static DIRECTION_UP = 1;
    items = null;
    selectedIndex = -1;
    direction = 0;
    onChange = null;
    menu = null;

    constructor(parent_) {
        Button.constructor(parent_);
        _text = "";
        items = [];
        // The menu takes the mouse from the press on.
        autoGrabMouse = false;
        onChange = function(combo) {};
    }
    function menuItems() {
        return items;
    }
    function bindParam(paramName) {
        Widget.bindParam(paramName);
        update();
    }
    function update() {
        var n = menuItems().len();
        if (param >= 0 && n > 0)
            selectedIndex = n < 2 ? 0 : ::clamp((::getParameter(param) * (n - 1) + 0.5).tointeger(), 0, n - 1);
        Widget.update();
    }
    function selectedText() {
        var list = menuItems();
        return selectedIndex >= 0 && selectedIndex < list.len() ? list[selectedIndex] : _text;
    }
    function paint(p) {
        paintFace(p, pressed);
        p.setFont("Trebuchet MS", "", 9);
        p.setColor(::COLOR_COMBO_TEXT);
        p.drawTextRectPos(selectedText(), 8, 0, w - 26, h, 0, 0.5);
        p.setColor(::COLOR_COMBO_TRIANGLE);
        ::paintArrow(p, w - 11, h / 2.0, 7, direction == DIRECTION_UP ? "up" : "down");
        paintGloss(p);
    }
    function mouseDown(px, py, b) {
        if (menu != null) {
            menu.dismiss();
            return true;
        }
        var list = menuItems();
        var host = ::mainWidget != null ? ::mainWidget : par;
        if (list.len() == 0 || host == null) return true;
        pressed = true;
        menu = ::ComboBoxMenu(host);
        menu.owner = this;
        menu.items = list;
        menu.selectedIndex = selectedIndex;
        var mx = globalX() - host.globalX(), my = globalY() - host.globalY();
        my = direction == DIRECTION_UP ? my - menu.menuHeight() : my + h;
        menu.popup(mx, my, w, px + globalX(), py + globalY());
        update();
        return true;
    }
    function mouseUp(px, py, b) {
        onMouseUp(this);
        return true;
    }
    function menuHover(index) {}
    function menuClosed() {
        menu = null;
        pressed = false;
        clickOnceState = null;
        update();
    }
    function choose(index) {
        var n = menuItems().len();
        if (index < 0 || index >= n) return;
        if (param >= 0) {
            ::paramGestureStart(param);
            ::setParameter(param, n < 2 ? 0.0 : index / (n - 1).tofloat());
            ::paramGestureEnd(param);
        }
        selectedIndex = index;
        onChange(this);
        update();
    }
    function destroy() {
        if (menu != null) menu.dismiss();
        Button.destroy();
    }
}

// A combo box of preset names; onHoverChange hears of the preset under the pointer while the
// list is open, for a preview (-1 when the list closes without a choice).
class PresetCombo extends ComboBox {
    presets = null;
    onHoverChange = null;

    constructor(parent_) {
        ComboBox.constructor(parent_);
        clickOnce = false;
        presets = [];
        onHoverChange = function(index) {};
    }
    function menuItems() {
        return presets;
    }
    function menuHover(index) {
        onHoverChange(index);
    }
}
