/*
 * Paints the on-screen touch controls over the rest of the GUI, reading the shared touch state
 * without changing it. Each entry of kControls becomes a pill, a round button or a four-way
 * cluster, and a control whose bit is set in gState.buttons gets a more opaque fill. The stick is
 * drawn last, its knob shifted by the offsets in the same state.
 */
#include "port/input/touch_controls.h"

#include <imgui.h>

#include <cfloat>

namespace Port::Touch {

namespace {
constexpr ImU32 kOutline = 0x59FFFFFF;
constexpr ImU32 kSoftOutline = 0x4CFFFFFF;
constexpr ImU32 kLabel = 0xCCFFFFFF;

// A control's 0xRRGGBB colour in the GUI's packed 0xAABBGGRR form.
ImU32 Col(uint32_t rgb, uint32_t alpha) {
    const uint32_t r = (rgb >> 16) & 0xFF;
    const uint32_t g = (rgb >> 8) & 0xFF;
    const uint32_t b = rgb & 0xFF;
    // Red lands in the lowest byte: 0x112233 with alpha 0x4C gives 0x4C332211.
    return (alpha << 24) | (b << 16) | (g << 8) | r;
}

void Label(ImDrawList* list, ImVec2 centre, float size, const char* text) {
    ImFont* font = ImGui::GetFont();
    // FLT_MAX and a wrap width of 0 measure the text as one unbroken line. AddText takes the top
    // left corner, hence the half extents subtracted below.
    const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text);
    list->AddText(font, size, ImVec2(centre.x - extent.x / 2, centre.y - extent.y / 2), kLabel, text);
}
} // namespace

TouchControlsWindow::TouchControlsWindow(std::string visibilityCvar, std::string name)
    : Lumo::GuiWindow(std::move(visibilityCvar), true, std::move(name)) {}

TouchControlsWindow::~TouchControlsWindow() = default;

void TouchControlsWindow::Draw() {
    if (!gVisible.load()) {
        return;
    }
    ImDrawList* list = ImGui::GetForegroundDrawList(ImGui::GetMainViewport());
    const float width = gState.width;
    const float height = gState.height;
    // Up, down, left, right, with y growing downwards. The same index picks the bit from kDpad or
    // kCButtons, so the three orders must agree.
    const ImVec2 kDirections[4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};

    for (const Control& control : kControls) {
        const Point at = Centre(control, width, height);
        const ImVec2 centre(at.x, at.y);
        // Sizes follow the height alone, so the controls keep their shape at any aspect ratio.
        const float rr = control.r * height;
        const bool pressed = control.button != 0 && (gState.buttons & control.button) != 0;
        if (control.shape == Shape::kPill) {
            const ImVec2 from(centre.x - 1.7f * rr, centre.y - 0.8f * rr);
            const ImVec2 to(centre.x + 1.7f * rr, centre.y + 0.8f * rr);
            list->AddRectFilled(from, to, Col(control.color, pressed ? 0x8C : 0x3F), rr);
            list->AddRect(from, to, kOutline, rr, 0, 2.0f);
            Label(list, centre, 0.7f * rr, control.label);
            continue;
        }
        if (control.button != 0) {
            list->AddCircleFilled(centre, rr, Col(control.color, pressed ? 0x99 : 0x4C));
            list->AddCircle(centre, rr, kOutline, 0, 2.0f);
            Label(list, centre, 0.9f * rr, control.label);
            continue;
        }
        // Reached by controls without a button of their own. The first letter of the label picks
        // both the bits and the shapes, so renaming a label can change what its cluster shows.
        const bool cButtons = control.label[0] == 'C';
        const uint16_t* bits = cButtons ? kCButtons : kDpad;
        for (int way = 0; way < 4; ++way) {
            const ImVec2 spot(centre.x + kDirections[way].x * 0.62f * rr, centre.y + kDirections[way].y * 0.62f * rr);
            const ImU32 fill = Col(control.color, (gState.buttons & bits[way]) != 0 ? 0xA5 : 0x4C);
            if (cButtons) {
                list->AddCircleFilled(spot, 0.36f * rr, fill);
                list->AddCircle(spot, 0.36f * rr, kSoftOutline, 0, 2.0f);
            } else {
                // The square reaches from 0.28 to 0.96 of rr from the centre: with rr 100, from 28
                // to 96.
                const float half = 0.34f * rr;
                list->AddRectFilled(ImVec2(spot.x - half, spot.y - half), ImVec2(spot.x + half, spot.y + half), fill,
                                    4.0f);
            }
        }
        if (cButtons) {
            Label(list, centre, 0.35f * rr, control.label);
        }
    }

    const Point stick = StickCentre(height);
    const float radius = kStickR * height;
    const ImVec2 centre(stick.x, stick.y);
    list->AddCircleFilled(centre, radius, 0x3F575049);
    list->AddCircle(centre, radius, kSoftOutline, 0, 2.0f);
    // The offsets are fractions of the radius: at 1 the knob's centre sits on the rim.
    list->AddCircleFilled(ImVec2(centre.x + gState.stickDx * radius, centre.y + gState.stickDy * radius),
                          0.45f * radius, gState.stickHeld ? 0x99DAD4CE : 0x59DAD4CE);
}

} // namespace Port::Touch
