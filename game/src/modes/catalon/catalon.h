#ifndef GAME_MODES_CATALON_H
#define GAME_MODES_CATALON_H

/* The Catalon (creature encyclopedia) overlay: the index of 151 species with the cartridge's seen, owned and held
 * marks, the action menu, the entry page, the cry and the area map. Game-state thread only. */

#include "game/models/model_loader.h"
#include "game/modes/stage_loader.h"
#include "game/modes/tobik_save/tobik_save.h"
#include "game/records/tobik_data.h"
#include "game/ui/menu.h"
#include "game/ui/scroll_list.h"
#include "game/ui/table_view.h"
#include "liblumo/libhexos/hexos_types.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include "game/modes/tobik_save/window_compare.h"
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define CATALON_SPECIES_COUNT SPECIES_RECORD_COUNT
#define CATALON_ACTION_ROWS 4
#define CATALON_FADE_FRAMES 8
#define CATALON_LABEL_BYTES 46 /* species and area labels: text of up to 46 bytes */

/* Sub-screens of the overlay's loop; each runner returns the next one. */
enum {
    CATALON_SCREEN_LEAVE = 0,
    CATALON_SCREEN_INDEX = 1,
    CATALON_SCREEN_MENU = 2,
    CATALON_SCREEN_ENTRY = 3,
    CATALON_SCREEN_CRY = 4,
    CATALON_SCREEN_AREA_MAP = 5,
};

/* Action menu rows. */
enum { CATALON_ACTION_ENTRY = 0, CATALON_ACTION_CRY = 1, CATALON_ACTION_AREA_MAP = 2, CATALON_ACTION_QUIT = 3 };

typedef struct CatalonListWindow {
    Window window;
    ScrollList list;
    ByteMatrix entries; /* over gSpeciesInfoTable, rows of 48 bytes */
    u16 itemFlags[CATALON_SPECIES_COUNT];
    s32 sortByKana; /* 0 number order, 1 name order */
#ifdef __cplusplus
    bool operator==(const CatalonListWindow&) const = default;
#endif
} CatalonListWindow;

typedef struct CatalonMenuWindow {
    Window window;
    Menu menu;
    u16 itemFlags[CATALON_ACTION_ROWS];
    ByteMatrix items; /* rows point at the four labels */
    void* itemSlots[CATALON_ACTION_ROWS];
#ifdef __cplusplus
    bool operator==(const CatalonMenuWindow&) const = default;
#endif
} CatalonMenuWindow;

typedef struct CatalonIndexScreen {
    CatalonListWindow listWindow;
    Window countsWindow;
    CatalonMenuWindow menuWindow;
    Window entryWindow;
#ifdef __cplusplus
    bool operator==(const CatalonIndexScreen&) const = default;
#endif
} CatalonIndexScreen;

/* The overlay's texts, colours and pictures: game data, empty without the ROM (drawing then skips them). */
typedef struct CatalonData {
    Color_RGBA8 screenTint;
    Color_RGBA8 panel;
    Color_RGBA8 rowLine;
    Color_RGBA8 listFooter;
    Color_RGBA8 countsFill;
    Color_RGBA8 countsSecond;
    Color_RGBA8 descriptionTop;
    Color_RGBA8 descriptionBottom;
    const char* actionLabels[CATALON_ACTION_ROWS];
    const char* title;           /* list window title */
    const char* barLabel;        /* summary bar */
    const char* numberFormat;    /* row and entry number, e.g. "%03d" */
    const char* numberOrderText; /* footer caption in number order */
    const char* kanaOrderText;   /* footer caption in the game's syllabary order */
    const char* countCaptions[3];
    const char* countFormats[3];
    const char* categoryFormat;
    const char* numberCaption;
    const char* heightCaption;
    const char* weightCaption;
    const char* heightUnit;
    const char* weightUnit;
    const char* tenthsFormat;
    const char* placeholder;            /* height and weight of a species only seen */
    const char* descriptionPlaceholder; /* description of a species only seen */
    const char* nameOrderFallback;      /* footer caption in name order when the text tables have none */
    u8* previewBackdrop;                /* 256 x 210, 16-bit; null without the ROM */
    u8* ownedIcon;                      /* 20 x 20, 16-bit */
    u8* heldIcon;
    u8* cRightGlyph;
    uintptr_t assets[2][2]; /* ROM ranges of segments 1 and 4; an empty range is not loaded */
} CatalonData;
extern CatalonData gCatalonData;

#define CATALON_AREA_MAP_POOL_SIZE 460800
#define CATALON_AREA_MAP_LOAD_SIZE 307200

/* Overlay entry: its two arguments are unused; returns 0x8040 with the main menu queued. */
s32 Catalon_Main(s32 unused0, intptr_t unused1);
s32 Catalon_RunScreenLoop(void);
s32 Catalon_RunIndexScreen(void);
s32 Catalon_RunActionMenu(void);
s32 Catalon_ShowEntry(void);
s32 Catalon_PlayCry(void);

/* The species' record, or null outside 1-151: a number from a save or a table never indexes the records. */
const SpeciesInfo* Catalon_SpeciesInfo(s32 species);
/* Formats into dst (cap bytes, always terminated, cut where it would overflow) and tells the text layer what the
 * buffer holds; returns dst. */
char* Catalon_FormatLabel(char* dst, size_t cap, const char* fmt, ...);

/* Progress of a species for the active port: 0 unseen, 1 seen, 2 owned, 3 owned and held; 0 outside 1-151. */
s32 Catalon_GetProgressLevel(s32 species);
/* 1 while the cry started `framesWaited` frames ago still plays; a cry that never reports its end counts as over
 * after CATALON_CRY_FRAME_BOUND frames, so the screen cannot hang on it. */
#define CATALON_CRY_FRAME_BOUND 300
s32 Catalon_CryPlaying(s32 framesWaited);
/* The three counts of the active port: seen, owned, held. */
void Catalon_GetCounts(s32 counts[3]);
/* Highest species with a progress above 0, 0 for none. */
s32 Catalon_GetHighestSeenSpeciesIndex(void);
/* The species of list row `row` (0-based) in the list's current order; 0 when the order has no entry there. */
s32 Catalon_SpeciesOfRow(s32 row);

void Catalon_InitIndexScreen(void);
void Catalon_InitIndexWindows(CatalonIndexScreen* screen);
void Catalon_InitListWindow(CatalonListWindow* window, s32 x, s32 y);
void Catalon_InitCountsWindow(Window* window, s32 x, s32 y);
void Catalon_InitActionMenuWindow(CatalonMenuWindow* window, s32 x, s32 y);
void Catalon_InitEntryWindow(Window* window, s32 x, s32 y);
void Catalon_InitFramebuffers(void);
/* The model load context of the entry page's preview and the icons. */
void Catalon_PrepareModels(void);
/* The three index windows open again (after the entry page or the area map). */
void Catalon_ReopenIndexWindows(void);
/* The summary bar's save, or null without an active port. */
const TobikSaveSummary* Catalon_PortSummary(void);
/* The fade's step (0-8) and direction, shared by the index and the area map's fades. */
s32* Catalon_FadeTimer(void);
s32* Catalon_FadingOut(void);

/* The index screen's frame; the area map draws it while fading (returns 0). */
s32 Catalon_DrawIndexScreen(void);
void Catalon_DrawBackground(void);
void Catalon_DrawFadeFrame(void);
void Catalon_DrawListWindow(CatalonListWindow* window, s32 flags);
/* A list row (a MenuDrawItemFunc); arg points at the list's sortByKana. */
void Catalon_DrawListRow(s32 x, s32 y, void* entry, s32 row, s32 flags, void* arg);
void Catalon_DrawOwnedIcon(s32 x, s32 y, s32 isHeld);
void Catalon_DrawCounts(Window* window);
void Catalon_DrawActionMenu(CatalonMenuWindow* window, s32 flags);
void Catalon_DrawActionMenuRow(s32 x, s32 y, void* label, s32 index, s32 flags, void* arg);
void Catalon_DrawEntryWindow(Window* window, u8* preview, s32 progress);
void Catalon_DrawEntryInfo(s32 x, s32 y);
void Catalon_DrawEntryDescription(s32 x, s32 y);
void Catalon_DrawModelPreviewImage(s32 x, s32 y, s32 alpha, u8* pixels);
void Catalon_DrawTenthsValue(s32 x, s32 y, s32 tenths);
/* Renders the species' 80 x 80 icon (12,800 bytes) into `dest`. */
void Catalon_LoadIcon(void* dest, s32 species);

/* Area map (its own files). */
s32 Catalon_ShowAreaMapScreen(void);

#ifdef __cplusplus
}

// The overlay state the area map shares with the index, reset whole with the rest of the game's. The overlay's data
// stays outside: the game's, not state.
struct CatalonState {
    CatalonIndexScreen indexScreen = {};
    s32 tobikPort = -1;                           /* the active port, -1 for none */
    s32 selectedCatalonIndex = 0;                 /* species - 1 under the cursor */
    s32 highestSeenIndex = -1;                    /* highest seen species - 1, -1 for none */
    StageContext* menuStageContext = nullptr;     /* the index's 640 x 480 stage */
    StageContext* areaMapStageContext = nullptr;  /* the area map's 320 x 240 stage */
    void* areaMapPool = nullptr;                  /* 460,800 bytes */
    void* areaMapLoadBuffer = nullptr;            /* 307,200 bytes */
    ModelLoadContext* iconFramebuffers = nullptr; /* the model loads of the entry page's preview and of the icons */
    bool operator==(const CatalonState&) const = default;
};
extern CatalonState gCatalon;

namespace CatalonFragment {
// The overlay's state as a fresh load leaves it.
void Reset();
// The entry page's record forgotten.
void ResetEntryPage();
// The index's printed numbers forgotten.
void ResetIndexTexts();
} // namespace CatalonFragment
#endif

#endif
