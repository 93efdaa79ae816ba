#ifndef GAME_CREATURE_LIST_ITEM_USE_H
#define GAME_CREATURE_LIST_ITEM_USE_H

/* Items used on a creature of the creature list: Vitamin A to E, Level Candy, Move Boost and the T and F discs of
 * the three item stores. Gathers the usable rows, decides which of them the creature can use (and why not), runs
 * the item window (confirm, choose a move, the 60-frame learning animation), applies the effect to the creature's
 * copy, consumes the item (F discs are kept) and fills the result the message window shows. Nothing is written to
 * storage here: the box becomes changed and the deck dirty. Game-state thread only. */

#include "game/modes/creature_list/creature_menu.h"
#include "game/modes/tobik_save/tobik_save.h"
#include "game/ui/menu.h"
#include "game/ui/scroll_list.h"
#include "game/ui/table_view.h"
#include "liblumo/libhexos/hexos_types.h"
#include "lumo/config/ColorTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

struct LabPCEntry;
struct LabItemDeck;
struct LabItemResult;

/* Usage codes (LabUsableItem.kind). */
#define LAB_USE_LEVEL_CANDY 5
#define LAB_USE_MOVE_BOOST 50
#define LAB_USE_T_DISC 100 /* to 149 */
#define LAB_USE_F_DISC 200 /* to 204 */

/* Why the creature cannot use an item (LabUsableItem.flags). */
#define LAB_USE_STAT_EXP_FULL 0x01
#define LAB_USE_LEVEL_MAX 0x02
#define LAB_USE_NO_BOOSTABLE_MOVE 0x04
#define LAB_USE_MOVE_KNOWN 0x08
#define LAB_USE_CANNOT_LEARN 0x10
#define LAB_USE_REASONS 0x1F

/* Item window modes. */
enum {
    LAB_ITEM_CHOOSE = 0,
    LAB_ITEM_CONFIRM = 1,
    LAB_ITEM_BOOST_MOVE = 2,
    LAB_ITEM_FORGET_MOVE = 3,
    LAB_ITEM_LEARN = 4
};

/* Item window results. */
enum {
    LAB_ITEM_CLOSED = -1,
    LAB_ITEM_STAY = 0,
    LAB_ITEM_APPLY_VITAMIN = 1,
    LAB_ITEM_APPLY_BOOST = 2,
    LAB_ITEM_TEACH = 3
};

#define LAB_LEARN_FRAMES 60
#define LAB_ITEM_TITLE_BYTES 64

/* One usable (item id, quantity) row of one deck. */
typedef struct LabUsableItem {
    u8* row;
    struct LabItemDeck* deck;
    s32 kind;      /* 0-5 vitamins and Level Candy, 50 Move Boost, 100-149 T discs, 200-204 F discs */
    s32 deckOrder; /* 0 bag, 1 cartridge item storage, 2 console item box */
    s32 flags;     /* LAB_USE_* reasons; 0 usable */
} LabUsableItem;

typedef struct LabMoveSelectWindow {
    Window window;
    Menu menu;
    ByteMatrix moveMatrix; /* 4 rows of 4 bytes over moves */
    s32 moves[4];          /* move id - 1, -1 empty, -2 an id of 166 or more */
    u16 itemFlags[4];      /* 0x100 old name fading out, 0x200 new name fading in */
    s32 learnTimer;
    s32 learnSlot;
    s32 learnMove; /* move index */
} LabMoveSelectWindow;

typedef struct LabItemWindow {
    Window window;
    WindowFrame textFrame;
    ScrollList list;
    ByteMatrix rows; /* the usable-item pointers as the list reads them */
    PointerList* items;
    u16 confirmItemFlags[2];
    LabPopupMenu confirmPopup;
    LabMoveSelectWindow moveSelect;
    struct LabPCEntry* crin;
    s32 mode; /* LAB_ITEM_CHOOSE ... */
    char title[LAB_ITEM_TITLE_BYTES];
} LabItemWindow;

typedef struct LabMessageWindow {
    Window window;
    struct LabItemResult* result;
} LabMessageWindow;

/* The window's texts, colours and pictures: the game's data (empty without it). */
typedef struct LabItemUseData {
    const char* titleSuffix;      /* after the species name */
    const char* confirm;          /* the confirm popup's one entry */
    const char* prompts[3];       /* confirm, choose the move to boost, choose the move to forget */
    const char* deckLabels[3];    /* by deck order: bag, cartridge item storage, console item box */
    const char* quantityFormat;   /* one %s */
    const char* boostSuffix;      /* after the move name in Move Boost's result */
    const char* numberFormats[2]; /* left and right numbers of a result, one %s each */
    const char* noMoveText;       /* an empty slot */
    const char* unknownMoveText;  /* a move id of 166 or more */
    UiImage arrow;                /* 32 x 24, between a result's two values */
    Color_RGBA8 windowColor;
    Color_RGBA8 promptColor;
    Color_RGBA8 rowBand;
    Color_RGBA8 rowLine;
    Color_RGBA8 rowLit;
    Color_RGBA8 messageColor;
} LabItemUseData;
extern LabItemUseData gLabItemUseData;

/* ---- Item classes (each 0 for any other id) ---- */
/* 35-40 give 0-5. */
s32 LabPCList_IsVitaminItemId(s32 id);
/* 79 gives 50. */
s32 LabPCList_IsMoveBoostItemId(s32 id);
/* 201-250 give 100-149, 196-200 give 200-204. */
s32 LabPCList_IsDiscItemId(s32 id);
/* The usage code of an item id; -1 for an item not usable here. */
s32 LabPCList_ClassifyItem(s32 id);
/* Disc Tnn: nn - 1; disc Fnn: 49 + nn; -1 for another kind. */
s32 LabPCList_GetTeachIndex(s32 kind);

/* ---- Gathering and usability ---- */
s32 LabPCList_CompareUsableItems(void* a, void* b);
/* 1 when the species' disc learnset has the bit; game is the cartridge's game code (7 the special edition). */
s32 LabPCList_CanLearnMoveForGame(s32 species, s32 teachIndex, s32 game);
/* The same for the active port's cartridge. */
s32 LabPCList_CanLearnMoveByLevelUp(s32 species, s32 teachIndex);
void LabPCList_ConsumeUsedItem(LabUsableItem* item);

/* ---- Item window ---- */
void LabPCList_DrawItemRow(s32 x, s32 y, void* item, s32 index, s32 flags, void* arg);
void LabPCList_DisableUnusableItems(LabItemWindow* window);
/* The item under the window's cursor (null for none) and the move slot chosen in the move select window. */
LabUsableItem* LabPCList_GetItemWindowItem(LabItemWindow* window);
s32 LabPCList_GetItemWindowMoveSlot(const LabItemWindow* window);

/* ---- Move select ---- */
void LabMoveSelect_Init(LabMoveSelectWindow* window, s32 x, s32 y, const BattleCrin* crin);
/* Disables the slots holding one of the five F-disc moves. */
void LabMoveSelect_DisableFieldDiscMoves(LabMoveSelectWindow* window);
void LabMoveSelect_StartLearnAnimation(LabMoveSelectWindow* window, s32 slot, s32 moveId);
/* One frame of the animation; 1 once it has finished. */
s32 LabMoveSelect_DrawLearnAnimation(LabMoveSelectWindow* window);
void LabMoveSelect_Draw(LabMoveSelectWindow* window, s32 flags);
void LabMoveSelect_DrawMoveRow(s32 x, s32 y, void* item, s32 index, s32 flags, void* arg);
/* The menu cursor's movement this frame. */
s32 LabMoveSelect_Update(LabMoveSelectWindow* window);

void LabPCList_UnusedStub2(void);

#ifdef __cplusplus
}
#endif

#endif
