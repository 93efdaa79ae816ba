#ifndef GAME_ORDER_SELECT_ART_H
#define GAME_ORDER_SELECT_ART_H

/* What the order select screen draws with: pictures, colours and texts of the overlay's data (ROM image, lifted),
 * named by role. A null picture or text is not drawn. Game-state thread only. */

#include "liblumo/libhexos/hexos_types.h"
#include "lumo/config/ColorTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ORDER_SELECT_BALL_TEXTURES 18
#define ORDER_SELECT_INSTRUCTION_CHARS 53

/* One side bar's three pieces: the end cap by the badge, a tile (four drawn), the other end. */
typedef struct OrderSidebarArt {
    u8* endCap;
    u8* tile;
    u8* otherEnd;
} OrderSidebarArt;

typedef struct OrderSelectArt {
    u8* hintButtons[2]; /* 32 x 24 */
    const char* hintLabels[2];
    const char* hintCaptions[2];
    u8* cellButtons[6];      /* 26 x 26, rows of 28 texels: the button that picks each grid cell */
    const char* levelFormat; /* printf format taking the level */
    const char* confirmQuestion;
    const char* confirmChoices; /* both choices on one line (single trainer) */
    const char* yesText;
    const char* noText;
    const char* levelSumLines[2];
    const char* readyText;
    const char* tagReadyText;
    OrderSidebarArt sidebars[2];
} OrderSelectArt;

extern OrderSelectArt gOrderSelectArt;
/* The ball of port p at frame f is entry (p + 1) x 3 + f: 24 x 20 RGBA16. */
extern u8* sPickBallTextures[ORDER_SELECT_BALL_TEXTURES];
extern u8* sOrderMarkerTexture;   /* 32 x 20 */
extern u8* sOrderComBadgeTexture; /* 36 x 26 */
/* One 36 x 26 badge per port 0-2: the game has none for port 3. */
extern u8* sPlayerBadgeTextures[3];
/* 36 x 45 pair badges by the lower port (0-2), then the higher port. */
extern u8* sPairBadgeTextures[3][4];
/* Console texts of 16-bit codes (high byte first, ended by 0): 1 under free rules, 0 under cup rules. */
extern const u8* sInstructionTexts[2];
extern Color_RGB8 sInstructionPanelColors[2];

#ifdef __cplusplus
}
#endif

#endif
