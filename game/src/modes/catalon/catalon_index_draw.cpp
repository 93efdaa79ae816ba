/*
 * Draws the catalogue's index screen: background, species list, counts, action menu and the fade.
 * The frame callbacks call the screen and window functions, which draw a window's frame first and
 * then its contents; the list and menu call the row functions back for each row. Selection, order
 * and port are read from gCatalon and colours and texts from gCatalonData. Formatted numbers are
 * written to sCatalonIndexTexts, because the text must outlive the call that prints it.
 */
#include "game/modes/catalon/catalon.h"
#include "game/modes/services/text_calls.h"

#include "game/handheld/link/tobik_save_port.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/ui/scroll_list.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

namespace CatalonFragment {

// The numbers the index prints, kept until the frame's lists have drawn them; reset whole with the game's state.
struct CatalonIndexTexts {
    // One slot per species and not per visible row, so two rows in a frame never share a buffer.
    // Each holds up to seven characters and the terminator.
    char rowNumbers[CATALON_SPECIES_COUNT][8] = {};
    char countTexts[3][16] = {};
    bool operator==(const CatalonIndexTexts&) const = default;
};
CatalonIndexTexts sCatalonIndexTexts;
[[maybe_unused]] const bool kCatalonIndexTextsRegistered =
    Lumo::StateRecords::Register("catalon, index texts", sCatalonIndexTexts);

void ResetIndexTexts() {
    sCatalonIndexTexts = {};
}

constexpr s32 kDrawFont8 = 8;
constexpr s32 kDrawFont16 = 16;
constexpr s32 kDrawBackgroundFirst = 56;
constexpr s32 kDrawBackgroundEnd = 480;
constexpr s32 kDrawRowWidth = 260;
constexpr s32 kDrawIconSize = 20;
constexpr Color_RGBA8 kCountCaptionColours[3] = {{156, 204, 152, 255}, {152, 204, 204, 255}, {204, 152, 152, 255}};

// A 20 x 20 picture of the overlay; without the game's data there is none, said once.
void CatalonDrawSmallImage(u8* pixels, s32 x, s32 y, const char* what) {
    if (pixels == nullptr) {
        // Once per process, not per session: kept out of the records, as a reset would repeat the log line.
        static bool sCatalonImageMissingSaid = false;
        // One flag serves every picture, so only the first missing one is named in the log.
        if (!sCatalonImageMissingSaid) {
            SPDLOG_INFO("catalon: no {} picture in the game data; drawn without it", what);
            sCatalonImageMissingSaid = true;
        }
        return;
    }
    const UiImage image{kDrawIconSize, kDrawIconSize, kDrawIconSize, pixels};
    Ui_DrawImageInStrips(&image, x, y);
}

// Names the current order: number order when the flag is 0, otherwise name order if that is
// active, otherwise kana order.
void CatalonDrawSortCaption(s32 x, s32 y, s32 sortByKana) {
    const TextServiceCalls& textCalls = *TextService_Calls();
    UiKit::BeginText(kDrawFont8, 0, gUiTextColors[UI_TEXT_NORMAL]);
    if (sortByKana == 0) {
        UiKit::Print(x, y, gCatalonData.numberOrderText);
    } else if (CatalonNameOrder_Active() != 0) {
        const char* text = textCalls.lookupTextId("PORT_CATALON_NAME_ORDER");
        // A missing or empty lookup falls back to the game data's text, and then to the fixed "A
        // to Z", so the caption has a string to print.
        if (text == nullptr || text[0] == '\0') {
            text = gCatalonData.nameOrderFallback != nullptr ? gCatalonData.nameOrderFallback : "A to Z";
        }
        // Must come right before the print it applies to. The caption starts at f.x + 36, so the
        // limit is f.x + 212, just short of the button picture at f.x + 216.
        textCalls.fitNextText(x, x + 176, 0);
        textCalls.printUtf8(x, y, text);
    } else {
        UiKit::Print(x, y, gCatalonData.kanaOrderText);
    }
    UiKit::EndText();
}

} // namespace CatalonFragment

extern "C" {

// Fills seen, owned and held, in the order of countCaptions and countFormats. Without a port all
// three are 0.
void Catalon_GetCounts(s32 counts[3]) {
    const bool port = gCatalon.tobikPort >= 0;
    counts[0] = port ? TobikSave_CountSeenSpecies(gCatalon.tobikPort) : 0;
    counts[1] = port ? TobikSave_CountOwnedSpecies(gCatalon.tobikPort) : 0;
    counts[2] = port ? TobikSave_CountHeldSpecies(gCatalon.tobikPort) : 0;
}

void Catalon_DrawBackground(void) {
    TobikSave_DrawSummaryBar(0, Catalon_PortSummary(), gCatalonData.barLabel, gCatalon.tobikPort);
    const Color_RGBA8& c = gCatalonData.screenTint;
    Ui_DrawTintedScreenBackground(CatalonFragment::kDrawBackgroundFirst, CatalonFragment::kDrawBackgroundEnd, c.r, c.g,
                                  c.b);
}

void Catalon_DrawFadeFrame(void) {
    using namespace CatalonFragment;
    // A reference into the shared state, so the steps below carry over to the next frame.
    s32& timer = *Catalon_FadeTimer();
    const s32 fadingOut = *Catalon_FadingOut();
    BgStage_DrawFrame();
    TobikSave_DrawSummaryBar(0, Catalon_PortSummary(), gCatalonData.barLabel, gCatalon.tobikPort);
    // Timer 0 gives weight 0, 4 gives 0.5 and 8 gives 1, moving from grey to the full tint.
    const Color_RGBA8 tint = Color_InterpolateFromGray(gCatalonData.screenTint, static_cast<f32>(timer) * 0.125f);
    Ui_DrawTintedScreenBackground(kDrawBackgroundFirst, kDrawBackgroundEnd, tint.r, tint.g, tint.b);
    // The timer moves after drawing. A fade-in therefore draws 0 up to CATALON_FADE_FRAMES - 1,
    // and the index screen that follows shows the full tint; a fade-out draws CATALON_FADE_FRAMES
    // down to 1. Both directions stop at their limit.
    if (fadingOut != 0) {
        timer = timer > 0 ? timer - 1 : 0;
    } else if (timer < CATALON_FADE_FRAMES) {
        timer++;
    }
}

s32 Catalon_DrawIndexScreen(void) {
    BgStage_DrawFrame();
    Catalon_DrawBackground();
    Catalon_DrawListWindow(&gCatalon.indexScreen.listWindow, MENU_DRAW_CURSOR);
    Catalon_DrawCounts(&gCatalon.indexScreen.countsWindow);
    // This value has the highlight bit 0x10 clear, as the cursor belongs to the list on this
    // screen.
    Catalon_DrawActionMenu(&gCatalon.indexScreen.menuWindow, 0xFFED);
    return 0;
}

void Catalon_DrawListWindow(CatalonListWindow* window, s32 flags) {
    using namespace CatalonFragment;
    // This call also moves the window's opening and closing along, so it has to run on every
    // frame, even while a callback is only waiting for WINDOW_CLOSED. A nonzero answer means that
    // the contents are not drawn this time.
    if (Window_UpdateAndDrawFrame(&window->window) != 0) {
        return;
    }
    const WindowFrame& f = window->window.frame;
    Ui_DrawTexturedDivider(f.x, f.y + 325, f.width, &gUiFrameStandard);
    // Of the low 16 bits, the caller can only add 0x10 and 0x02, since 0xFFED already sets the
    // others: 0x10 gives 0xFFFD.
    ScrollList_DrawInlineItems(&window->list, f.x + 6, f.y + 22, flags | 0xFFED, &window->sortByKana);
    UiKit::FlatFill(f.x + 6, f.y + 332, f.width - 12, 28, gCatalonData.listFooter);
    CatalonDrawSortCaption(f.x + 36, f.y + 336, window->sortByKana);
    CatalonDrawSmallImage(gCatalonData.cRightGlyph, f.x + 216, f.y + 336, "C-right");
}

// Draws one row from its row number alone and ignores the table entry, which follows number order
// even when the list shows another. The species number is printed at any progress level, but the
// name only from level 1.
void Catalon_DrawListRow(s32 x, s32 y, void* /*entry*/, s32 row, s32 flags, void* arg) {
    using namespace CatalonFragment;
    (void)arg; // the list's order: Catalon_SpeciesOfRow reads it from the list itself
    const s32 species = Catalon_SpeciesOfRow(row);
    const s32 progress = Catalon_GetProgressLevel(species);
    // The two lines and the 34-pixel fill add up to the row height of 36. They are drawn before
    // the highlight, icon and text so that those stay on top.
    UiKit::FlatFill(x, y, kDrawRowWidth, 1, gCatalonData.rowLine);
    UiKit::FlatFill(x, y + 35, kDrawRowWidth, 1, gCatalonData.rowLine);
    UiKit::FlatFill(x, y + 1, kDrawRowWidth, 34, gCatalonData.panel);
    if ((flags & 0x10) != 0) {
        Ui_FillRectHighlighted(x + 3, y + 3, 254, 30, &gUiHighlightColor);
    }
    // Level 2 shows the owned icon and level 3 the held one; lower levels show neither.
    if (progress >= 2) {
        Catalon_DrawOwnedIcon(x + 88, y + 8, progress == 3 ? 1 : 0);
    }
    UiKit::BeginText(kDrawFont8, 0, gUiTextColors[UI_TEXT_NORMAL]);
    Font_SetColorForFlags(flags);
    const SpeciesInfo* info = Catalon_SpeciesInfo(species);
    if (info != nullptr) {
        char(&numbers)[CATALON_SPECIES_COUNT][8] = sCatalonIndexTexts.rowNumbers;
        // A non-null info means that species is at least 1, so species - 1 is a valid slot as long
        // as CATALON_SPECIES_COUNT is not below SPECIES_RECORD_COUNT.
        UiKit::Print(x + 16, y + 8,
                     Catalon_FormatLabel(numbers[species - 1], sizeof numbers[0], gCatalonData.numberFormat,
                                         info->catalonNumber));
    }
    UiKit::EndText();
    // A row without a species has progress 0, so it needs the second test to get the placeholder.
    // A valid but unseen species prints no name.
    if (progress >= 1 || info == nullptr) {
        UiKit::BeginText(kDrawFont16, 0, gUiTextColors[UI_TEXT_NORMAL]);
        Font_SetColorForFlags(flags);
        UiKit::Print(x + 124, y + 6, info != nullptr ? SpeciesInfo_Text(info->name) : gCatalonData.placeholder);
        UiKit::EndText();
    }
}

void Catalon_DrawOwnedIcon(s32 x, s32 y, s32 isHeld) {
    CatalonFragment::CatalonDrawSmallImage(isHeld != 0 ? gCatalonData.heldIcon : gCatalonData.ownedIcon, x, y,
                                           "owned mark");
}

void Catalon_DrawCounts(Window* window) {
    using namespace CatalonFragment;
    if (Window_UpdateAndDrawFrame(window) != 0) {
        return;
    }
    const WindowFrame& f = window->frame;
    s32 counts[3];
    Catalon_GetCounts(counts);
    char(&texts)[3][16] = sCatalonIndexTexts.countTexts;
    for (s32 i = 0; i < 3; i++) {
        // The lines start 14, 42 and 70 pixels below the window's top, inside its height of 104.
        const s32 y = f.y + 14 + 28 * i;
        UiKit::BeginText(kDrawFont8, 0, kCountCaptionColours[i]);
        UiKit::Print(f.x + 14, y, gCatalonData.countCaptions[i]);
        UiKit::EndText();
        UiKit::BeginText(kDrawFont8, 0, gUiTextColors[UI_TEXT_NORMAL]);
        UiKit::Print(f.x + 174, y,
                     Catalon_FormatLabel(texts[i], sizeof texts[i], gCatalonData.countFormats[i], counts[i]));
        UiKit::EndText();
    }
}

void Catalon_DrawActionMenu(CatalonMenuWindow* window, s32 flags) {
    if (Window_UpdateAndDrawFrame(&window->window) != 0) {
        return;
    }
    const WindowFrame& f = window->window.frame;
    Menu_DrawItems(&window->menu, f.x + 6, f.y + 12, flags, nullptr);
}

// Row callback for the action menu; the label arrives as the text to print. The highlight is inset
// by 2 on each side, 164 x 32 inside the 168 x 36 cell, and is drawn first so that the text lies
// over it.
void Catalon_DrawActionMenuRow(s32 x, s32 y, void* label, s32 /*index*/, s32 flags, void* /*arg*/) {
    if ((flags & 0x10) != 0) {
        Ui_FillRectHighlighted(x + 2, y + 2, 164, 32, &gUiHighlightColor);
    }
    UiKit::BeginText(CatalonFragment::kDrawFont16, 0, gUiTextColors[UI_TEXT_NORMAL]);
    Font_SetColorForFlags(flags);
    UiKit::Print(x + 16, y + 6, static_cast<const char*>(label));
    UiKit::EndText();
}

} // extern "C"
