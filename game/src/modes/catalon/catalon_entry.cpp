/*
 * Runs the species entry page as a loop of its own: Catalon_ShowEntry sets up the model preview,
 * hands CatalonEntryFrame to the background stage until the window has closed, then frees the
 * memory and reopens the index windows. A frame reads input, renders the preview and draws the
 * window with its info panel, description and picture. Texts are formatted into buffers of a
 * shared state, and progress level 2 is where placeholders give way to real values. The same
 * framebuffers serve Catalon_LoadIcon, which copies a species icon to the caller.
 */
#include "game/modes/catalon/catalon.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"

#include "game/audio/audio_manager.h"
#include "game/input/controller.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/runtime/memory/memory_main.h"
#include "game/ui/ui_graphics.h"
#include "game/ui/vorp_icon.h"
#include "liblumo/libhexos/os_cache.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

#include <cstring>

namespace CatalonFragment {

constexpr u32 kTagPicture = 0x50494354; // "PICT"
constexpr u32 kTagIcon = 0x49434F4E;    // "ICON"
constexpr u16 kEntryA = 0x8000;
constexpr u16 kEntryB = 0x4000;
constexpr s32 kEntrySoundClose = 3;
constexpr u16 kEntryPreviewFill = 0x108D;
constexpr s32 kEntryPreviewWidth = 256;
// Rendered rows are 256 pixels long but 244 of them are shown; the longer figure is the step from
// row to row in memory.
constexpr s32 kEntryPreviewView = 244;
constexpr s32 kEntryPreviewHeight = 210;
constexpr s32 kEntryPreviewX = 50;
constexpr s32 kEntryPreviewY = 90;
constexpr s32 kEntryStripRows = 8;
constexpr s32 kEntryFont16 = 16;
constexpr s32 kEntryFont32 = 32;
constexpr s32 kEntryTranslucent = 100;
constexpr s32 kIconSize = 80;
constexpr uintptr_t kEntryCombineModulatePrim[2] = {0xFC119623, 0xFF2FFFFF};
constexpr u16 kIconFill = 0x9530;
constexpr Color_RGBA8 kEntryWhite = {255, 255, 255, 255};
constexpr Color_RGBA8 kEntryNamePrim = {150, 150, 255, 255};
constexpr Color_RGBA8 kEntryCategoryPrim = {150, 255, 150, 255};
constexpr Color_RGBA8 kEntryHeightPrim = {255, 255, 150, 255};
constexpr Color_RGBA8 kEntryWeightPrim = {255, 150, 150, 255};

// The label buffers are kept here and not in locals, so text handed to Print stays valid after the
// function that formatted it returns. The preview pointer is good only between the push and the
// pop in Catalon_ShowEntry.
struct CatalonEntryState {
    VorpModelPreview* preview = nullptr;
    s32 progress = 0;
    s32 frames = 0; // since the page opened, with the cry started just before
    char category[CATALON_LABEL_BYTES];
    char number[16];
    char tenths[2][16];
    s32 tenthsSlot = 0; // the buffer of the next tenths value
    bool operator==(const CatalonEntryState&) const = default;
};
CatalonEntryState sCatalonEntry;
[[maybe_unused]] const bool kCatalonEntryRegistered =
    Lumo::StateRecords::Register("catalon, entry page", sCatalonEntry);

void CatalonEntryTinted(s32 font, s32 x, s32 y, const char* text, const Color_RGBA8& prim) {
    const UiServiceCalls& uiCalls = *UiService_Calls();
    const TextServiceCalls& textCalls = *TextService_Calls();
    UiKit::BeginText(font, 0, kEntryWhite);
    textCalls.twoCycleTextOn();
    uiCalls.setPrimColor(prim.r, prim.g, prim.b, prim.a);
    UiKit::Print(x, y, text);
    textCalls.twoCycleTextOff();
    UiKit::EndText();
}

void CatalonEntryPlain(s32 font, s32 x, s32 y, const char* text) {
    UiKit::BeginText(font, 0, gUiTextColors[UI_TEXT_NORMAL]);
    UiKit::Print(x, y, text);
    UiKit::EndText();
}

// Returns 1 to end the loop in Catalon_ShowEntry. That comes some time after the button press,
// which starts the closing; frames go on until the window reports that it is closed.
s32 CatalonEntryFrame(u8 /*fadeMode*/) {
    Cont_StartReadInputs();
    Cont_ReadInputs();
    Window& window = gCatalon.indexScreen.entryWindow;
    const bool open = window.state == WINDOW_OPEN || window.state == WINDOW_SETTLED;
    const u16 pressed = gPlayer1Controller != nullptr ? gPlayer1Controller->buttonPressed : 0;
    // A or B counts only once the window is open and the cry is over. An earlier press is lost,
    // not queued, because buttonPressed is read afresh in each frame.
    if (open && (pressed & (kEntryA | kEntryB)) != 0 && Catalon_CryPlaying(sCatalonEntry.frames) == 0) {
        AudioService_Calls()->playSystemSound(kEntrySoundClose);
        window.animTimer = WINDOW_CLOSE_TIMER;
    }
    sCatalonEntry.frames++;
    u8* pixels = sCatalonEntry.preview != nullptr ? VorpIcon_RenderPreview(sCatalonEntry.preview) : nullptr;
    BgStage_DrawFrame();
    Catalon_DrawBackground();
    Catalon_DrawEntryWindow(&window, pixels, sCatalonEntry.progress);
    return window.state == WINDOW_CLOSED ? 1 : 0;
}

void ResetEntryPage() {
    sCatalonEntry = {};
}

} // namespace CatalonFragment

extern "C" {

// Has to run before Catalon_ShowEntry and Catalon_LoadIcon: with null framebuffers the page opens
// without a model and icons are not loaded.
void Catalon_PrepareModels(void) {
    gCatalon.iconFramebuffers = VorpIcon_AllocFramebuffers(1);
}

void Catalon_InitEntryWindow(Window* window, s32 x, s32 y) {
    *window = Window{};
    Window_SetRect(&window->frame, x, y, 552, 348);
    window->frame.style = 0x1001;
    window->frame.color = gCatalonData.panel;
}

s32 Catalon_ShowEntry(void) {
    using namespace CatalonFragment;
    // The index counts from 0 and species from 1, so index 24 is species 25.
    const s32 species = gCatalon.selectedCatalonIndex + 1;
    MainPool_PushState(kTagPicture);
    sCatalonEntry.preview = nullptr;
    if (gCatalon.iconFramebuffers != nullptr && Catalon_SpeciesInfo(species) != nullptr) {
        sCatalonEntry.preview =
            VorpIcon_CreateModelPreview(gCatalon.iconFramebuffers, kEntryPreviewWidth, kEntryPreviewHeight, 0, 0,
                                        kEntryPreviewView, kEntryPreviewHeight, nullptr);
        if (sCatalonEntry.preview != nullptr) {
            VorpIcon_SetPreviewSpecies(sCatalonEntry.preview, species, kEntryPreviewFill);
        }
    }
    sCatalonEntry.progress = Catalon_GetProgressLevel(species);
    sCatalonEntry.frames = 0;
    BgStage_RunUntilCondition(0, CatalonEntryFrame);
    // The preview was created under the state about to be popped, so its display object is
    // detached and the pointer dropped first.
    if (sCatalonEntry.preview != nullptr) {
        sCatalonEntry.preview->displayObject = nullptr;
        sCatalonEntry.preview = nullptr;
    }
    MainPool_PopState(kTagPicture);
    Catalon_ReopenIndexWindows();
    return 1;
}

void Catalon_DrawEntryWindow(Window* window, u8* preview, s32 progress) {
    using namespace CatalonFragment;
    if (Window_UpdateAndDrawFrame(window) != 0) {
        return;
    }
    const WindowFrame& f = window->frame;
    Ui_DrawTexturedDivider(f.x, f.y + 215, f.width, &gUiFrameStandard);
    Ui_DrawFrameLeftCorners(f.x + 249, f.y, 222, &gUiFrameStandard);
    Catalon_DrawEntryInfo(f.x + 256, f.y + 6);
    Catalon_DrawEntryDescription(f.x + 6, f.y + 222);
    if (gCatalonData.previewBackdrop != nullptr) {
        const UiImage backdrop{kEntryPreviewWidth, kEntryPreviewHeight, kEntryPreviewView,
                               gCatalonData.previewBackdrop};
        // Backdrop and preview sit at fixed screen positions, not at offsets from the frame as the
        // texts do, so moving the window means changing kEntryPreviewX and kEntryPreviewY too.
        Ui_DrawImageInStrips(&backdrop, kEntryPreviewX, kEntryPreviewY);
    }
    if (preview != nullptr) {
        // Below level 2 the model is drawn with alpha 100 of 255, so what lies behind it shows
        // through.
        Catalon_DrawModelPreviewImage(kEntryPreviewX, kEntryPreviewY, progress < 2 ? kEntryTranslucent : 255, preview);
    }
}

void Catalon_DrawEntryInfo(s32 x, s32 y) {
    using namespace CatalonFragment;
    const SpeciesInfo* info = Catalon_SpeciesInfo(gCatalon.selectedCatalonIndex + 1);
    // Panel and frame are drawn before the null test, so a species without info leaves an empty
    // panel.
    UiKit::FlatFill(x, y, 290, 210, gCatalonData.panel);
    Ui_DrawTexturedFrameDecal(x + 8, y + 8, 274, 90, &gUiFrameStandard);
    if (info == nullptr) {
        return;
    }
    CatalonEntryTinted(kEntryFont32, x + 112, y + 56, SpeciesInfo_Text(info->name), kEntryNamePrim);
    CatalonEntryTinted(kEntryFont16, x + 8, y + 106,
                       Catalon_FormatLabel(sCatalonEntry.category, sizeof sCatalonEntry.category,
                                           gCatalonData.categoryFormat, SpeciesInfo_Text(info->category)),
                       kEntryCategoryPrim);
    CatalonEntryTinted(kEntryFont16, x + 13, y + 142, gCatalonData.heightCaption, kEntryHeightPrim);
    CatalonEntryTinted(kEntryFont16, x + 13, y + 178, gCatalonData.weightCaption, kEntryWeightPrim);
    CatalonEntryPlain(kEntryFont16, x + 18, y + 18, gCatalonData.numberCaption);
    CatalonEntryPlain(kEntryFont16, x + 78, y + 18,
                      Catalon_FormatLabel(sCatalonEntry.number, sizeof sCatalonEntry.number, gCatalonData.numberFormat,
                                          info->catalonNumber));
    // Below level 2 height and weight become placeholders, while name, category and number are
    // shown regardless. The units are printed in both cases.
    if (Catalon_GetProgressLevel(info->catalonNumber) < 2) {
        CatalonEntryPlain(kEntryFont16, x + 121, y + 142, gCatalonData.placeholder);
        CatalonEntryPlain(kEntryFont16, x + 121, y + 178, gCatalonData.placeholder);
    } else {
        Catalon_DrawTenthsValue(x + 121, y + 142, info->heightTenths);
        Catalon_DrawTenthsValue(x + 121, y + 178, info->weightTenths);
    }
    CatalonEntryPlain(kEntryFont16, x + 225, y + 142, gCatalonData.heightUnit);
    CatalonEntryPlain(kEntryFont16, x + 225, y + 178, gCatalonData.weightUnit);
}

// Prints the whole part and the last digit separately: 69 gives 69 / 10 = 6 through the format and
// '0' + 9 = '9' drawn 84 pixels further right. Negative values are shown as 0.
void Catalon_DrawTenthsValue(s32 x, s32 y, s32 tenths) {
    using namespace CatalonFragment;
    // Two values share the page; each keeps its own buffer so that both notes stay valid for the frame.
    char* whole = sCatalonEntry.tenths[sCatalonEntry.tenthsSlot];
    // Alternates between 0 and 1. A third value in the same frame would overwrite the first one's
    // text.
    sCatalonEntry.tenthsSlot ^= 1;
    const s32 t = tenths < 0 ? 0 : tenths;
    const TextServiceCalls& textCalls = *TextService_Calls();
    UiKit::BeginText(kEntryFont16, 0, gUiTextColors[UI_TEXT_NORMAL]);
    UiKit::Print(x, y, Catalon_FormatLabel(whole, sizeof sCatalonEntry.tenths[0], gCatalonData.tenthsFormat, t / 10));
    textCalls.drawChar(x + 84, y, '0' + t % 10);
    UiKit::EndText();
}

void Catalon_DrawEntryDescription(s32 x, s32 y) {
    using namespace CatalonFragment;
    Ui_FillRectPrimEnvColor(x, y, 540, 120, &gCatalonData.descriptionBottom, &gCatalonData.descriptionTop);
    const SpeciesInfo* info = Catalon_SpeciesInfo(gCatalon.selectedCatalonIndex + 1);
    // The null test comes first and short-circuits, so catalonNumber is not read from a missing
    // entry; that case shows the placeholder too.
    const bool known = info != nullptr && Catalon_GetProgressLevel(info->catalonNumber) >= 2;
    UiKit::BeginText(kEntryFont16, 0, gUiTextColors[UI_TEXT_NORMAL]);
    TextService_Calls()->fontSetLineHeight(36);
    UiKit::Print(x + 42, y + 12, known ? SpeciesInfo_Text(info->description) : gCatalonData.descriptionPlaceholder);
    UiKit::EndText();
}

void Catalon_DrawModelPreviewImage(s32 x, s32 y, s32 alpha, u8* pixels) {
    using namespace CatalonFragment;
    const s32 a = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
    // Texture times the primitive colour in colour and alpha, blended over the page.
    UiKit::TintedSetup({255, 255, 255, static_cast<u8>(a)});
    UiKit::Emit(kEntryCombineModulatePrim[0], kEntryCombineModulatePrim[1]);
    UiKit::Emit(GfxWords::kPipeSync, 0);
    UiKit::Emit(GfxWords::kRenderMode, UiKit::kTranslucentSurface);
    // Texture memory holds 4096 bytes, and 8 rows of 256 pixels at 2 bytes come to exactly that.
    // The 210 rows make 26 full strips and a last one of 2 rows; the second strip starts 8 * 256 *
    // 2 = 4096 bytes in.
    for (s32 row = 0; row < kEntryPreviewHeight; row += kEntryStripRows) {
        const s32 rows = kEntryPreviewHeight - row < kEntryStripRows ? kEntryPreviewHeight - row : kEntryStripRows;
        Gfx_DrawTextureRgba16(x, y + row, kEntryPreviewView, rows, pixels + row * kEntryPreviewWidth * 2,
                              kEntryPreviewWidth, 0);
    }
}

// The destination must hold 80 * 80 * 2 = 12800 bytes and be allocated before the call, since the
// state pushed here is popped at the end. Without framebuffers, species info or a finished image
// it is left as it was.
void Catalon_LoadIcon(void* dest, s32 species) {
    using namespace CatalonFragment;
    if (dest == nullptr) {
        return;
    }
    if (gCatalon.iconFramebuffers == nullptr || Catalon_SpeciesInfo(species) == nullptr) {
        SPDLOG_WARN("catalon: no icon for species {}", species);
        return;
    }
    MainPool_PushState(kTagIcon);
    VorpIconRenderer* renderer = VorpIcon_CreateRenderList(gCatalon.iconFramebuffers, 1, kIconSize, kIconSize);
    if (renderer != nullptr) {
        VorpIcon_SetSpeciesSlot(renderer, 0, species, kIconFill);
        VorpIcon_ProcessAllSlots(renderer);
        // The image is fetched after two frames have run, which gives the rendering set up above
        // time to take place.
        StageLoader_RunFrames(2);
        if (u8* image = VorpIcon_GetImage(renderer, 0)) {
            // The picture is written by the graphics hardware, so cached data for it is discarded
            // before the processor reads it; otherwise stale bytes could be copied.
            osInvalDCache(image, kIconSize * kIconSize * 2);
            std::memcpy(dest, image, kIconSize * kIconSize * 2);
        }
    }
    MainPool_PopState(kTagIcon);
}

} // extern "C"
