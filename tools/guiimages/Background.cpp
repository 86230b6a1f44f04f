// The panel's 478 x 235 background: title, cards, slider tracks, edit-box fields, the empty
// check box, the logo globe and the credit line, placed where the panel puts its widgets.
#include "Canvas.h"

#include <cmath>

namespace guiimages {

namespace {

// Where the panel's widgets sit (its layout; the background must match it).
constexpr int kWidth = 478, kHeight = 235;
constexpr int kThreshX = 154, kThreshY = 92;  // horizontal sliders, 152 x 33
constexpr int kReleaseX = 154, kReleaseY = 141;
constexpr int kSliderW = 152;
constexpr int kTrackTop = 6, kTrackRows = 7;    // the lit track's rows inside a horizontal slider
constexpr int kCeilingX = 441, kCeilingY = 84;  // vertical slider, 21 x 118
constexpr int kCeilingH = 118;
constexpr int kEditW = 64, kEditH = 14;      // edit boxes: right end on the slider's, 15 above
constexpr int kCheckX = 282, kCheckY = 170;  // check box image, 27 x 53 (box in the top 27)
constexpr int kLogoX = 401, kLogoW = 68, kLogoH = 56;

const Rgb kInk = hex(0x243447);     // labels and title
const Rgb kMuted = hex(0x6B7C90);   // secondary text
const Rgb kAccent = hex(0x3C97EB);  // the product's blue
const Rgb kCard = hex(0xFAFCFE);
const Rgb kCardEdge = hex(0xC8D2DE);
const Rgb kGroove = hex(0xC3CEDB);
const Rgb kGrooveEdge = hex(0x9AA9BB);

constexpr const char* kTitleFont = "ifont";
constexpr const char* kLabelFont = "KeltoFont-Cond";
constexpr const char* kSmallFont = "KeltoFont";

void card(cairo_t* cr, double x, double y, double w, double h) {
    // Soft drop shadow, then the face and its hairline edge.
    for (int i = 3; i >= 1; i--) {
        roundedRect(cr, x - i + 0.5, y - i + 2.5, w + 2 * i - 1, h + 2 * i - 1, 6 + i);
        setColor(cr, hex(0x1B2A3A), 0.025 * (4 - i));
        cairo_fill(cr);
    }
    roundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 6);
    setVerticalGradient(cr, y, kCard, y + h, hex(0xF1F5F9));
    cairo_fill_preserve(cr);
    setColor(cr, kCardEdge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// A recessed field: the light ground the edit boxes write their haloed text on.
void field(cairo_t* cr, double x, double y, double w, double h) {
    roundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 3);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    setColor(cr, hex(0xD3DCE6));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // Inner shadow along the top edge.
    cairo_rectangle(cr, x + 2, y + 1, w - 4, 1);
    setColor(cr, hex(0x1B2A3A), 0.06);
    cairo_fill(cr);
}

// The groove a slider runs in: darker than the card, with an inner shadow and a light lower lip.
void groove(cairo_t* cr, double x, double y, double w, double h) {
    roundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, std::fmin(w, h) / 2);
    setVerticalGradient(cr, y, hex(0xB4C1CF), y + h, kGroove);
    cairo_fill_preserve(cr);
    setColor(cr, kGrooveEdge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    roundedRect(cr, x + 0.5, y + 1.5, w - 1, h - 1, std::fmin(w, h) / 2);
    setColor(cr, hex(0xFFFFFF), 0.7);
    cairo_set_line_width(cr, 1);
    cairo_push_group(cr);
    cairo_stroke(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, 0.5);
}

void horizontalTrack(cairo_t* cr, int sliderX, int sliderY) {
    // The lit rows span the slider's width; the groove frames them with one pixel on each side.
    groove(cr, sliderX - 1, sliderY + kTrackTop - 1, kSliderW + 2, kTrackRows + 2);
    // Tick marks below the groove at tenths of the travel: the handle's centre runs from 6 to
    // 146 pixels into the slider.
    for (int i = 0; i <= 10; i++) {
        const double x = sliderX + 5.5 + i * 14.0;
        const double len = (i % 5 == 0) ? 4 : 2;
        cairo_rectangle(cr, std::floor(x), sliderY + kTrackTop + kTrackRows + 4, 1, len);
        setColor(cr, kMuted, i % 5 == 0 ? 0.55 : 0.3);
        cairo_fill(cr);
    }
}

void verticalTrack(cairo_t* cr) {
    // The lit rows end 3 pixels above the slider's bottom; the handle's centre runs from 8 to
    // 110 pixels into the slider.
    const int x = kCeilingX + 7, top = kCeilingY + 2, bottom = kCeilingY + kCeilingH - 1;
    groove(cr, x - 1, top, kTrackRows + 2, bottom - top);
    // Ticks left of the groove at tenths of the handle's 102-pixel travel.
    for (int i = 0; i <= 10; i++) {
        const double y = kCeilingY + 7.5 + i * 10.2;
        const double len = (i % 5 == 0) ? 5 : 3;
        cairo_rectangle(cr, x - 4 - len, std::floor(y), len, 1);
        setColor(cr, kMuted, i % 5 == 0 ? 0.55 : 0.3);
        cairo_fill(cr);
    }
}

void checkBoxWell(cairo_t* cr) {
    const double x = kCheckX + 1, y = kCheckY + 1, s = 25;
    roundedRect(cr, x + 0.5, y + 0.5, s - 1, s - 1, 4);
    setVerticalGradient(cr, y, hex(0xEEF2F6), y + s, hex(0xFFFFFF));
    cairo_fill_preserve(cr);
    setColor(cr, kGrooveEdge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // Its faint reflection, matching the one under the check mark image.
    cairo_save(cr);
    cairo_rectangle(cr, x - 1, y + s, s + 2, 14);
    cairo_clip(cr);
    roundedRect(cr, x + 0.5, y + s + 1.5, s - 1, s - 1, 4);
    cairo_pattern_t* fade = cairo_pattern_create_linear(0, y + s, 0, y + s + 14);
    cairo_pattern_add_color_stop_rgba(fade, 0, kGrooveEdge.r, kGrooveEdge.g, kGrooveEdge.b, 0.28);
    cairo_pattern_add_color_stop_rgba(fade, 1, kGrooveEdge.r, kGrooveEdge.g, kGrooveEdge.b, 0);
    cairo_set_source(cr, fade);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_pattern_destroy(fade);
    cairo_restore(cr);
}

void globe(cairo_t* cr) {
    const double cx = kLogoX + kLogoW / 2.0, cy = kLogoH / 2.0 + 1, r = 21;
    // A soft disc, the meridians and parallels, then "Web" across the equator.
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_pattern_t* disc = cairo_pattern_create_radial(cx - 7, cy - 8, 2, cx, cy, r);
    cairo_pattern_add_color_stop_rgb(disc, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(disc, 1, 0.86, 0.92, 0.98);
    cairo_set_source(cr, disc);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(disc);
    setColor(cr, kAccent);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_arc(cr, cx, cy, r - 0.8, 0, 2 * M_PI);
    cairo_clip(cr);
    cairo_set_line_width(cr, 1);
    setColor(cr, kAccent, 0.55);
    for (double k : {0.38, 0.75}) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, k, 1);
        cairo_arc(cr, 0, 0, r, 0, 2 * M_PI);
        cairo_restore(cr);
        cairo_stroke(cr);
    }
    cairo_move_to(cr, cx, cy - r);
    cairo_line_to(cr, cx, cy + r);
    for (double dy : {-12.0, 12.0}) {
        const double half = std::sqrt(r * r - dy * dy);
        cairo_move_to(cr, cx - half, cy + dy + 0.5);
        cairo_line_to(cr, cx + half, cy + dy + 0.5);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
    const double w = text(cr, kTitleFont, 13, 0, 0, "Web", 0, false);
    haloText(cr, kTitleFont, 13, std::round(cx - w / 2), cy + 5, "Web", hex(0x1F5FA8), hex(0xFFFFFF), 0.9);
}

// The product picture: a small dark display of a waveform whose peaks stop at the ceiling.
void productPicture(cairo_t* cr, double x, double y, double w, double h) {
    roundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 6);
    setVerticalGradient(cr, y, hex(0x22344A), y + h, hex(0x15212F));
    cairo_fill_preserve(cr);
    setColor(cr, hex(0x0F1822));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);

    const double left = x + 10, right = x + w - 10, mid = y + h * 0.52, ceiling = h * 0.26;
    cairo_save(cr);
    roundedRect(cr, x + 1, y + 1, w - 2, h - 2, 5);
    cairo_clip(cr);
    // Faint grid.
    cairo_set_line_width(cr, 1);
    setColor(cr, hex(0x7FB8F0), 0.08);
    for (int i = 1; i < 6; i++) {
        const double gy = std::floor(y + h * i / 6.0) + 0.5;
        cairo_move_to(cr, x + 1, gy);
        cairo_line_to(cr, x + w - 1, gy);
    }
    cairo_stroke(cr);
    // The waveform: a tone with transients. What the limiter takes off (beyond the ceiling) is
    // drawn faint and warm, what passes in the product's blue.
    auto wave = [&](double t) {
        const double phase = std::fmod(t * 3 + 0.85, 1.0);
        const double env = 0.3 + 0.7 * std::exp(-5 * phase) * (1 - std::exp(-phase * 40));
        return env * std::sin(t * 2 * M_PI * 8) * (0.85 + 0.15 * std::sin(t * 7));
    };
    for (int pass = 0; pass < 2; pass++) {
        const bool limited = pass == 1;
        cairo_new_path(cr);
        for (double px = left; px <= right; px += 0.5) {
            double v = wave((px - left) / (right - left)) * h * 0.52;
            if (limited) v = std::fmax(-ceiling, std::fmin(ceiling, v));
            if (px == left) {
                cairo_move_to(cr, px, mid - v);
            } else {
                cairo_line_to(cr, px, mid - v);
            }
        }
        cairo_set_line_width(cr, limited ? 1.6 : 1.2);
        setColor(cr, limited ? hex(0x5FB4FF) : hex(0xFF9A3C), limited ? 1.0 : 0.55);
        cairo_stroke(cr);
    }
    // The ceiling lines.
    cairo_set_line_width(cr, 1);
    const double dash[] = {3, 3};
    cairo_set_dash(cr, dash, 2, 0);
    setColor(cr, hex(0xFFB347), 0.85);
    for (double cyl : {mid - ceiling, mid + ceiling}) {
        cairo_move_to(cr, x + 4, std::floor(cyl) + 0.5);
        cairo_line_to(cr, x + w - 4, std::floor(cyl) + 0.5);
    }
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_restore(cr);

    setColor(cr, hex(0xC9D6E4), 0.9);
    text(cr, kLabelFont, 10, x + 10, y + h - 10, "LOOK-AHEAD 64", 0.6);
}

}  // namespace

bool drawBackground(const std::string& path) {
    Canvas canvas(kWidth, kHeight);
    cairo_t* cr = canvas.cr();

    // Ground, opaque everywhere: a cool light grey, lighter at the top.
    cairo_rectangle(cr, 0, 0, kWidth, kHeight);
    setVerticalGradient(cr, 0, hex(0xF3F6FA), kHeight, hex(0xDCE3EB));
    cairo_fill(cr);
    // Header band with its lower rule.
    cairo_rectangle(cr, 0, 0, kWidth, 56);
    setVerticalGradient(cr, 0, hex(0xFFFFFF), 56, hex(0xF3F6FA));
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 56, kWidth, 1);
    setColor(cr, kCardEdge);
    cairo_fill(cr);

    setColor(cr, kInk);
    const double titleW = text(cr, kTitleFont, 24, 16, 37, "Vexo Limiter");
    setColor(cr, kAccent);
    text(cr, kLabelFont, 10, 16 + titleW + 12, 36, "BRICK-WALL PEAK LIMITER", 1.2);
    globe(cr);

    // Three cards: the picture, the release section and the ceiling section.
    productPicture(cr, 12, 66, 128, 148);
    card(cr, 146, 66, 176, 148);
    card(cr, 330, 66, 138, 148);

    // Threshold and Release: label at the left, value field at the right, groove below.
    setColor(cr, kInk);
    text(cr, kLabelFont, 12, kThreshX, kThreshY - 4, "Threshold");
    text(cr, kLabelFont, 12, kReleaseX, kReleaseY - 4, "Release");
    field(cr, kThreshX + kSliderW - kEditW, kThreshY - kEditH - 1, kEditW, kEditH);
    field(cr, kReleaseX + kSliderW - kEditW, kReleaseY - kEditH - 1, kEditW, kEditH);
    horizontalTrack(cr, kThreshX, kThreshY);
    horizontalTrack(cr, kReleaseX, kReleaseY);

    // Adaptive release: label and the empty box that the check mark fills.
    setColor(cr, kInk);
    text(cr, kLabelFont, 12, kReleaseX, kCheckY + 18, "Adaptive Release");
    checkBoxWell(cr);

    // Ceiling: label, value field and the vertical groove.
    setColor(cr, kInk);
    text(cr, kLabelFont, 12, 343, kCeilingY - 4, "Ceiling");
    field(cr, kCeilingX + 21 - kEditW, kCeilingY - kEditH - 1, kEditW, kEditH);
    verticalTrack(cr);

    // Credit line.
    setColor(cr, kMuted);
    text(cr, kSmallFont, 10, 16, 228, "Orlen Brask");
    const char* right = "Audio Unit  \xC2\xB7  VST  \xC2\xB7  VST3  \xC2\xB7  AAX";
    const double rw = text(cr, kSmallFont, 10, 0, 0, right, 0, false);
    text(cr, kSmallFont, 10, kWidth - 16 - rw, 228, right);

    return canvas.writePng(path);
}

}  // namespace guiimages
