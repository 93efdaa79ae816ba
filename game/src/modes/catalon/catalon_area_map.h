#ifndef GAME_MODES_CATALON_AREA_MAP_H
#define GAME_MODES_CATALON_AREA_MAP_H

/* The Catalon's area map: where a species lives in the handheld edition of the active cartridge, as pins over the
 * 36 areas of a 3D region model, labels for the locations of the area zoomed onto (level range and how often the
 * species is met) and a flat handheld map with blinking markers. Its tables are the overlay's data, empty without the
 * ROM. Game-state thread only. */

#include "game/math/matrix.h"
#include "game/math/vector_math.h"
#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"
#include "lumo/config/ColorTypes.h"

#include <stdint.h>

#ifdef __cplusplus
#include "game/math/math_compare.h"
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define CATALON_MAP_AREAS 36
#define CATALON_MAP_LOCATIONS 59
#define CATALON_MAP_AREA_ENTRIES 5
#define CATALON_MAP_TIERS 8
#define CATALON_MAP_LABEL_BYTES 46
#define CATALON_MAP_CATEGORIES 4
#define CATALON_MAP_NO_AREA 0x8000 /* bit 15 of a location's slot: no area */
#define CATALON_MAP_END 0x8000     /* bit 15 of an encounter's species: the list's end */
/* An encounter list longer than this is cut (its data has no end). */
#define CATALON_MAP_MAX_ENCOUNTERS 64

typedef struct CatalonEncounter {
    s16 species;
    s16 minLevel;
    s16 maxLevel;
    s16 rate;
} CatalonEncounter;

typedef struct CatalonMapArea {
    s16 hasSpecies;
    s16 count;
    const CatalonEncounter* encounters[CATALON_MAP_AREA_ENTRIES];
    s16 locations[CATALON_MAP_AREA_ENTRIES + 1];
#ifdef __cplusplus
    bool operator==(const CatalonMapArea&) const = default;
#endif
} CatalonMapArea;

typedef struct CatalonEncounterLocation {
    char name[10];
    s16 group; /* 0-6: orders the labels */
} CatalonEncounterLocation;

typedef struct CatalonAreaLabel {
    char text[CATALON_MAP_LABEL_BYTES];
    s16 width;
#ifdef __cplusplus
    bool operator==(const CatalonAreaLabel&) const = default;
#endif
} CatalonAreaLabel;

typedef struct CatalonMapCell {
    u16 x;
    s16 y;
} CatalonMapCell;

/* The overlay's tables: the game's data; not run state. */
typedef struct CatalonAreaMapData {
    s16 slotToArea[CATALON_MAP_AREAS];     /* area 1-36 of a slot */
    s16 areaToSlot[CATALON_MAP_AREAS];     /* slot + 1 of area - 1 */
    char areaNames[CATALON_MAP_AREAS][20]; /* by slot */
    Vec3f pinPositions[CATALON_MAP_AREAS]; /* by area - 1 */
    CatalonMapCell mapCells[CATALON_MAP_AREAS];
    u16 locationToSlot[CATALON_MAP_LOCATIONS + 1];
    CatalonEncounterLocation locations[CATALON_MAP_LOCATIONS];
    /* Uzo, Palim, Kwev, Cirvan: one list per location, each ended by a species with bit 15 set. */
    const CatalonEncounter* encounters[CATALON_MAP_CATEGORIES][CATALON_MAP_LOCATIONS];
    char tierTexts[CATALON_MAP_TIERS][18];
    const char* labelFormats[2][2]; /* [one entry / more][single level / range]: name, level word, levels, tier */
    const char* levelWord;
    const char* rangeWord;
    const char* unknownHabitat;
    const char* mapCaption;
    const char* areaCaption;
    Vec3f overviewTarget;
    Vec3f overviewEye;
} CatalonAreaMapData;
extern CatalonAreaMapData gCatalonAreaMapData;

/* The screen's state, reset by the loader and with the rest of the game's. */
typedef struct CatalonAreaMapState {
    s32 speciesIndex; /* species - 1 */
    char speciesName[30];
    s32 selectedSlot;
    s32 prevSelectedSlot;
    s32 zoomed;
    s32 tobikMapShown;
    s32 habitatUnknown;
    s32 category; /* the active cartridge's category; above 3 for none */
    u16 frameCounter;
    s16 cameraMoving;
    f32 cameraEaseDivisor;
    s32 cameraSettledFrames;
    Vec3f cameraTarget;
    Vec3f cameraEye;
    CatalonMapArea areas[CATALON_MAP_AREAS];
    CatalonAreaLabel labels[CATALON_MAP_AREA_ENTRIES + 1];
    s32 labelOrder[CATALON_MAP_AREA_ENTRIES + 1];
    s32 labelCount;
    s16 labelWidth;
    s16 lastLabelWidth;
#ifdef __cplusplus
    bool operator==(const CatalonAreaMapState&) const = default;
#endif
} CatalonAreaMapState;
CatalonAreaMapState* Catalon_AreaMapState(void);

/* ---- Screen ---- */
s32 Catalon_EnterAreaMapScreen(void);
s32 Catalon_ExitAreaMapScreen(void);
void Catalon_LoadAreaMap(s32 species, void* pool, s32 poolSize, void* loadBuffer, s32 loadBufferSize);
void Catalon_ExitAreaMapPool(void);
s32 Catalon_DrawAreaMapScreen(void);
/* -1 to leave, else 0. */
s32 Catalon_HandleAreaMapInput(void);
void Catalon_UpdateAreaMapFrame(void);

/* ---- Areas ---- */
/* The areas that hold `species` in the category's encounter table (5 entries an area at most); sets habitatUnknown. */
void Catalon_ScanMapAreas(s32 species, s32 category);
s32 Catalon_FindNextMapArea(s32 slot);
s32 Catalon_FindPrevMapArea(s32 slot);
s32 Catalon_GetEncounterRateTier(s32 rate);
/* The labels of the selected area's entries and their display order; returns their count. */
s32 Catalon_ComposeAreaLabels(void);
/* The tint of the filled frames for a cartridge category; false for none (the colour is then left as it is). */
s32 Catalon_CategoryTint(s32 category, Color_RGBA8* tint);

/* ---- Camera ---- */
void Catalon_ResetCameraEase(void);
void Catalon_UpdateCameraEaseSpeed(void);
void Catalon_EaseVec3Toward(Vec3f* current, const Vec3f* target);

/* ---- Scene: the region model, the pins and the pool they live in (catalon_area_map_scene.cpp) ---- */

#define CATALON_MAP_POOL_TAG 0x4D415056 /* "MAPV" */
#define CATALON_MAP_ICON_BYTES 12800    /* the species' 80 x 80 icon, 16-bit texels */
#define CATALON_MAP_ICON_STRIPS 4       /* 80 x 20 texels each, drawn bottom strip first */
#define CATALON_MAP_PINS_LAYER 4

/* The overlay's scene data (lifted); an address left 0 is not loaded, laid out or called. */
typedef struct CatalonAreaMapSceneData {
    uintptr_t regionRomStart; /* the region model's overlay */
    uintptr_t regionRomEnd;
    s32 regionFragmentId;
    uintptr_t geoLayout; /* sAreaMapGeoLayout: its root or first child is the camera; it attaches the pins node */
    uintptr_t pinSetup;  /* render states of the first pin pass */
    uintptr_t pinMesh;
    uintptr_t pinSecondSetup;
    uintptr_t pinSecondMesh;
    uintptr_t iconSetup; /* render states of the icon strips */
    uintptr_t iconQuads; /* 4 quads of 4 vertices, strip 0 first */
} CatalonAreaMapSceneData;
extern CatalonAreaMapSceneData gCatalonAreaMapSceneData;

/* Steps 1, 3 and 4 of the load: the pool reset to poolSize, "MAPV" pushed with the species' icon, the region
 * overlay loaded and relocated through loadBuffer. */
void Catalon_OpenAreaMapPool(s32 species, void* pool, s32 poolSize, void* loadBuffer, s32 loadBufferSize);
/* Step 7: the pins node, the scene from the geo layout and its camera at the overview. */
void Catalon_BuildAreaMapScene(void);
/* The eased eye and target onto the scene's camera with its near and far planes; once a frame. */
void Catalon_SetAreaMapCamera(void);
void Catalon_BuildAreaPinsDisplayList(void);
void Catalon_DrawAreaMapScene(void);
/* The 12,800-byte icon in the pool, or null. */
void* Catalon_AreaMapIcon(void);

/* ---- Display lists ---- */
/* Hands a composed text and its format to the text layer so that it is translated as a whole. */
void Catalon_NoteFormatted(const char* dst, const char* fmt, ...);

/* ---- Frames, R glyph, handheld map and its markers (catalon_area_map_frames.cpp) ---- */

/* The overlay's pictures for the 2D parts, 16-bit RGBA in the console's byte order, each row padded to a multiple of
 * four texels; a picture or list left 0 is not drawn (the loader says which once). */
typedef struct CatalonAreaMapFrameData {
    uintptr_t corners[4];  /* 8 x 8: top left, top right, bottom left, bottom right */
    uintptr_t tab;         /* 46 x 8, style 0's raised tab */
    uintptr_t tabEnd;      /* 16 x 8, the tab's end piece */
    uintptr_t fill;        /* 16 x 16, repeated inside a filled frame */
    uintptr_t rButton;     /* 15 x 11 */
    uintptr_t marker;      /* 8 x 8 */
    uintptr_t cursor;      /* 14 x 14 */
    uintptr_t fillMode;    /* the render states of the closing fill rectangles */
    uintptr_t tobikMap[2]; /* ROM range of the handheld map's archive; its file 0 is the map's display list */
} CatalonAreaMapFrameData;
extern CatalonAreaMapFrameData gCatalonAreaMapFrameData;

#define CATALON_LABEL_BOXES 7
enum CatalonLabelBoxKind {
    CATALON_BOX_SPECIES,
    CATALON_BOX_UNKNOWN_HABITAT,
    CATALON_BOX_TOBIK_MAP,
    CATALON_BOX_TOBIK_MAP_CAPTION,
    CATALON_BOX_AREA_CAPTION,
    CATALON_BOX_LABELS,
    CATALON_BOX_AREA_NAME
};
/* One box of the label-frame table. */
typedef struct CatalonLabelBox {
    s16 kind; /* CatalonLabelBoxKind */
    s16 left, top, width, height;
    s16 style; /* 0: raised tab on the top edge; else a plain top edge */
    s16 filled;
} CatalonLabelBox;

/* Opens the handheld map's archive and creates the three nodes; Catalon_ReleaseAreaMapFrames forgets them. */
void Catalon_LoadAreaMapFrames(void);
void Catalon_ReleaseAreaMapFrames(void);
/* The boxes of this frame in drawing order; returns their count. */
s32 Catalon_GetLabelFrameBoxes(CatalonLabelBox boxes[CATALON_LABEL_BOXES]);
void Catalon_BuildTobikMapDisplayList(void);
void Catalon_BuildTobikMapMarkersDisplayList(void);
void Catalon_BuildLabelFramesDisplayList(void);
/* Append at *gfx and advance it; a frame takes at most CATALON_LABEL_FRAME_COMMANDS commands, the glyph 10. */
#define CATALON_LABEL_FRAME_COMMANDS 120
void Catalon_DrawLabelFrame(Gfx** gfx, s32 left, s32 top, s32 width, s32 height, s32 style, s32 filled);
void Catalon_DrawRButtonIcon(Gfx** gfx, s32 x, s32 y);
/* Calls the three 2D nodes' lists straight after the scene: the region layout attaches only the pins node. */
void Catalon_DrawAreaMapFrameLists(void);

#ifdef __cplusplus
}

#include "game/runtime/memory/memory_main.h"
#include "game/scene/geo_compare.h"

// The area map's scene: its nodes, pool and icon, forgotten by CatalonAreaMapFragment::ResetScene and reset whole
// with the rest of the game's. It holds matrices (unions): reset it with Lumo::StateRecords::Reset.
struct CatalonAreaMapSceneState {
    GraphNode* areaMapRoot = nullptr;
    GeoDisplayListNode areaPinsNode = {};
    // The current frame's pin matrices by area - 1 (billboard, scale, translation); kept for the areas with the
    // species.
    MtxF areaPinMatrices[CATALON_MAP_AREAS] = {};
    MainPoolState* mapSceneArena = nullptr;
    void* mapSceneIcon = nullptr;
    bool mapScenePoolPushed = false;
    bool mapSceneReportedArena = false;
    bool operator==(const CatalonAreaMapSceneState&) const = default;
};
extern CatalonAreaMapSceneState gCatalonAreaMapScene;

// The 2D parts' state, reset whole with the rest of the game's.
struct CatalonAreaMapFramesState {
    // Display-list nodes of layer 5, created by the loader; their lists are rebuilt every frame (null: nothing).
    GeoDisplayListNode tobikMapNode = {};
    GeoDisplayListNode tobikMapMarkersNode = {};
    GeoDisplayListNode labelFramesNode = {};
    // The handheld map's display list (its archive's file 0), null without one.
    void* tobikMapDisplayList = nullptr;
    bool operator==(const CatalonAreaMapFramesState&) const = default;
};
extern CatalonAreaMapFramesState gCatalonAreaMapFrames;

namespace CatalonAreaMapFragment {
void Reset();
// The area (1-36) of a slot, 0 for a slot or table outside the map.
s32 MapAreaOfSlot(s32 slot);
// The scene's nodes, pool and icon forgotten.
void ResetScene();
// The 2D parts' nodes and the handheld map forgotten.
void ResetFrames();
} // namespace CatalonAreaMapFragment
#endif

#endif
