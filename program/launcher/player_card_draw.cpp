/*
 * Draws one player's card of the launcher and handles its clicks in the same pass. Each frame it
 * reads the slot from the shared state, asks the cart caches for the header, trainer and cover
 * data, and paints frame, cartridge, picture and text through the window's draw list. Buttons
 * either edit the slot directly or start a file pick, whose answer arrives in a later frame. Since
 * widgets change the slot while the card is being drawn, the order of the steps decides what the
 * rest of the frame shows.
 */
#include "lumo_box/Utf8.h"
#include "program/launcher/editor_actions.h"
#include "program/launcher/launcher_window.h"
#include "program/launcher/player_card.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Port::Launcher {

namespace {

constexpr float kCardW = 222.0f;
constexpr float kCardH = 366.0f;
constexpr size_t kCardSaveNameShown = 15;
constexpr size_t kCardSaveNameMax = 18;

// Scales each channel by itself and drops the fraction. The cap keeps a bright channel from
// spilling into its neighbour: red 237 at factor 1.18 gives 279.7 and is held at 255.
uint32_t CardBright(uint32_t rgb, float factor) {
    const auto channel = [&](int shift) {
        const float v = static_cast<float>((rgb >> shift) & 0xFF) * factor;
        return static_cast<uint32_t>(std::min(255.0f, v)) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

// Opacity becomes alpha rounded to the nearest step: 0.45 gives 114.75 + 0.5, cut to 115.
ImU32 CardColour(uint32_t rgb, float opacity) {
    return ThemeColor(rgb, static_cast<uint8_t>(std::clamp(opacity, 0.0f, 1.0f) * 255.0f + 0.5f));
}

} // namespace

// Needs Attach to have supplied the state, and a slot from 0 to 3: neither the pointer nor the
// index is checked here.
void LauncherWindow::PlayerCard(int slot, float x, float y) {
    State& state = *mRun.state;
    TobikSlot& cart = state.tobik[static_cast<size_t>(slot)];
    const uint32_t player = Theme::players[static_cast<size_t>(slot)];
    const auto at = [&](float cx, float cy) { return P(x + cx, y + cy); };
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // The cards repeat labels such as "Change", so the slot number goes on the ID stack to tell
    // their items apart. It must be popped at the end, so do not return early in between.
    ImGui::PushID(slot);

    draw->AddRectFilled(at(0, 0), at(kCardW, kCardH), ThemeColor(Theme::card), 8.0f * mScale);
    draw->AddRect(at(0, 0), at(kCardW, kCardH), ThemeColor(Theme::cardBorder), 8.0f * mScale, 0, 1.0f);
    draw->AddRectFilled(at(0, 0), at(kCardW, 3), ThemeColor(player), 8.0f * mScale, ImDrawFlags_RoundCornersTop);
    Text(x + 12, y + 14, "PLAYER " + std::to_string(slot + 1), gLauncherRun.fonts.body, player);

    // Check writes through the pointer, so the old value is taken first. Only the step from off to
    // on with no ROM opens the browser; testing enabled alone would ask again every frame.
    const bool wasOn = cart.enabled;
    Check("On", &cart.enabled, x + kCardW - 56, y + 11);
    if (cart.enabled && !wasOn && cart.rom.empty()) {
        // Adding the slot to the first target relies on the four ROM targets being consecutive in
        // PickTarget; the save targets below rely on the same.
        Pick(static_cast<PickTarget>(static_cast<int>(PickTarget::TobikRom1) + slot), "", kTobikRomFilter, "", false);
    }

    const std::string save = TobikSave(cart);
    const CartInfo info = InspectCart(cart.rom, save);
    // This points into CartArt's cache, where a later call for another ROM can evict the entry, so
    // it must not be kept beyond this draw.
    const TobikCartArt* art = cart.rom.empty() ? nullptr : &CartArt(cart.rom);
    // Only a loaded cartridge that is switched off is faded; an empty slot keeps full opacity.
    const float opacity = !cart.enabled && !cart.rom.empty() ? 0.45f : 1.0f;

    // The cartridge: a body with its top-right corner cut, a grip strip, grip lines and the label.
    const uint32_t body = CartColour(info.kind);
    const uint32_t outline = CardBright(body, 0.72f);
    const float bx = 47;
    const float by = 40;
    const float bw = 128;
    const float bh = 134;
    const float r = 6;
    const float cut = 12;
    // The path runs clockwise from the left edge, and straight edges join the arcs by themselves.
    // Radii need mScale because the points are already in screen units.
    draw->PathClear();
    draw->PathArcTo(at(bx + r, by + r), r * mScale, IM_PI, 1.5f * IM_PI);
    draw->PathLineTo(at(bx + bw - cut, by));
    draw->PathLineTo(at(bx + bw, by + cut));
    draw->PathArcTo(at(bx + bw - r, by + bh - r), r * mScale, 0.0f, 0.5f * IM_PI);
    draw->PathArcTo(at(bx + r, by + bh - r), r * mScale, 0.5f * IM_PI, IM_PI);
    const ImU32 bodyColour = CardColour(body, opacity);
    // A convex outline: filled as one polygon, then stroked.
    ImVector<ImVec2> outlinePath = draw->_Path;
    draw->PathFillConvex(bodyColour);
    // PathFillConvex empties the path, so the copy is put back for the stroke.
    draw->_Path = outlinePath;
    draw->PathStroke(CardColour(outline, opacity), ImDrawFlags_Closed, 1.5f * mScale);
    draw->AddRectFilled(at(bx + 10, by + 6), at(bx + bw - 22, by + 16), CardColour(outline, opacity), 2.0f * mScale);
    draw->AddRectFilled(at(bx + 12, by + 8), at(bx + bw - 24, by + 14),
                        CardColour(CardBright(body, 1.18f), 0.35f * opacity));
    for (int k = 0; k < 5; ++k) {
        const float gy = by + 30 + 6.0f * static_cast<float>(k);
        draw->AddLine(at(bx + 2, gy), at(bx + 7, gy), CardColour(outline, opacity), 1.0f * mScale);
        draw->AddLine(at(bx + bw - 7, gy), at(bx + bw - 2, gy), CardColour(outline, opacity), 1.0f * mScale);
    }
    const float lx = 57;
    const float ly = 65;
    const float lw = 108;
    const float lh = 88;
    // The size stays zero while the decode runs and when the ROM has no cover; the label is then a
    // plain lighter or darker face of the body colour.
    const bool picture = art != nullptr && art->width > 0 && art->height > 0;
    draw->AddRectFilled(at(lx - 3, ly - 3), at(lx + lw + 3, ly + lh + 3), CardColour(outline, opacity), 3.0f * mScale);
    draw->AddRectFilled(at(lx, ly), at(lx + lw, ly + lh),
                        CardColour(picture ? art->rgb[0] : CardBright(body, 0.88f), opacity));
    if (picture) {
        // Whole physical pixels per picture pixel once there are at least two.
        const float density = mPixelDensity > 0.0f ? mPixelDensity : 1.0f;
        // Canvas units per picture pixel, fitted into 102 x 82 so that 3 units stay free on each
        // side of the label. A 56 x 56 picture gets 1.46; at scale 2 and density 1 that is 2.93
        // physical pixels, floored to 2, so units becomes 1.0 and the picture is 56 units wide.
        // Below 2 the fraction stays, as flooring 1.9 to 1 would nearly halve the picture.
        float units = std::min(102.0f / static_cast<float>(art->width), 82.0f / static_cast<float>(art->height));
        const float physical = units * mScale * density;
        if (physical >= 2.0f) {
            units = std::floor(physical) / (mScale * density);
        }
        const float pw = units * static_cast<float>(art->width);
        const float ph = units * static_cast<float>(art->height);
        const float ox = x + lx + (lw - pw) / 2.0f;
        const float oy = y + ly + (lh - ph) / 2.0f;
        for (int row = 0; row < art->height; ++row) {
            int col = 0;
            // Neighbouring pixels of one shade become a single rectangle, which keeps the draw
            // list short. A row 0, 2, 2, 2, 1 gives one rectangle for columns 1 to 3 and one for
            // column 4; shade 0 is skipped because the label's background already has its colour.
            while (col < art->width) {
                const uint8_t s = art->shade[static_cast<size_t>(row * art->width + col)];
                int end = col + 1;
                while (end < art->width && art->shade[static_cast<size_t>(row * art->width + end)] == s) {
                    ++end;
                }
                if (s != 0) {
                    draw->AddRectFilled(
                        P(ox + units * static_cast<float>(col), oy + units * static_cast<float>(row)),
                        P(ox + units * static_cast<float>(end), oy + units * static_cast<float>(row + 1)),
                        CardColour(art->rgb[s & 3], opacity));
                }
                col = end;
            }
        }
    }
    draw->AddTriangleFilled(at(bx + bw / 2 - 6, by + bh - 14), at(bx + bw / 2 + 6, by + bh - 14),
                            at(bx + bw / 2, by + bh - 8), CardColour(outline, opacity));

    if (!cart.rom.empty()) {
        if (Button("Change ROM", x + 41, y + 182, 100, 26)) {
            Pick(static_cast<PickTarget>(static_cast<int>(PickTarget::TobikRom1) + slot), cart.rom, kTobikRomFilter, "",
                 false);
        }
        if (Button("x", x + 147, y + 182, 34, 26)) {
            // Resets the whole slot, including a chosen save path. As cart is a reference, the
            // label below already says "No cartridge" in this frame.
            cart = TobikSlot{};
            mChanged = true;
        }
    } else if (Button("Load ROM", x + 66, y + 182, 90, 26)) {
        Pick(static_cast<PickTarget>(static_cast<int>(PickTarget::TobikRom1) + slot), cart.rom, kTobikRomFilter, "",
             false);
        // Switched on at the press, before a file is chosen. In the next frame wasOn is already
        // true, so the switch above does not start a pick of its own.
        cart.enabled = true;
        mChanged = true;
    }

    if (!cart.rom.empty()) {
        draw->AddCircleFilled(at(17, 225), 4.0f * mScale, ThemeColor(cart.enabled ? Theme::good : Theme::dim));
        Text(x + 26, y + 214, info.label, gLauncherRun.fonts.game, Theme::text);
    } else {
        Text(x + 12, y + 214, "No cartridge", gLauncherRun.fonts.game, Theme::dim);
    }

    Text(x + 12, y + 246, "Trainer", gLauncherRun.fonts.body, Theme::dim);
    Text(x + 72, y + 246, info.trainer.empty() ? "-" : info.trainer, gLauncherRun.fonts.body, Theme::text);
    Text(x + 12, y + 266, "ID", gLauncherRun.fonts.body, Theme::dim);
    Text(x + 72, y + 266, info.trainerId.empty() ? "-" : info.trainerId, gLauncherRun.fonts.body, Theme::text);
    Text(x + 12, y + 300, "Save", gLauncherRun.fonts.body, Theme::dim);
    // Asked again instead of reusing the earlier path, since the buttons above may have changed
    // the slot.
    std::string saveName = FileName(TobikSave(cart));
    // The limit counts bytes. An ASCII name of 19 characters is cut to 15 plus three dots, 18
    // again, while one of exactly 18 stays whole.
    if (saveName.size() > kCardSaveNameMax) {
        saveName = std::string(Lumo::Utf8::Prefix(saveName, kCardSaveNameShown)) + "...";
    }
    Text(x + 52, y + 300, saveName, gLauncherRun.fonts.small, Theme::text);
    if (Button("Change", x + kCardW - 76, y + 294, 66, 26)) {
        if (cart.save.empty()) {
            cart.save = TobikSave(cart);
        }
        const std::string suggested = TobikSave(cart);
        Pick(static_cast<PickTarget>(static_cast<int>(PickTarget::TobikSave1) + slot), cart.save, kTobikSaveFilter,
             suggested, false);
    }
    Text(x + 12, y + kCardH - 26, "Dovel \xC2\xB7 controller " + std::to_string(slot + 1), gLauncherRun.fonts.small,
         Theme::dim);
    // The footer runs to about 129 units: 80 units wide at 132, the button touched it.
    if (state.debug && !TobikSave(cart).empty() && Button("Edit save", x + kCardW - 82, y + kCardH - 33, 72, 26)) {
        OpenSaveEditor(state, slot);
    }
    ImGui::PopID();
}

} // namespace Port::Launcher
