/*
 * Gives the terminal's window and screen structs an equality that works from the parts up: a
 * screen compares its windows, and these compare their lists, menus and buttons through operators
 * defined earlier here or in the included headers. Arrays of values go through std::equal and raw
 * byte arrays through memcmp. Pointer fields compare as addresses, so equality there means the
 * same target, not equal contents. The chains stop at the first difference. The size check ties
 * these hand-written field lists to the struct layouts.
 */
#pragma once

// Comparison of the lab terminal's screens and windows, so that its state record can default its own `==`. They are
// C layouts without a comparison; they compare field by field, padding left out (byte arrays and the creature
// tables, which have none, as bytes).

#include "game/modes/lab_lists/lab_lists.h"
#include "game/modes/lab_terminal/box_storage.h"
#include "game/modes/lab_terminal/crin_status.h"
#include "game/modes/lab_terminal/item_storage.h"
#include "game/modes/lab_terminal/lab_terminal.h"
#include "game/modes/lab_terminal/sort_screen.h"
#include "game/modes/tobik_save/window_compare.h"
#include "game/records/battle_crin_compare.h"

#include <algorithm>
#include <cstring>

// A changed size stops the build until the matching operator and the number are updated. A field
// that fits into padding does not change the size: LabItemSaveSlot has 4 + 4 + 13 = 21 bytes of
// fields in 24, so one more byte would pass unnoticed and must be added to its operator by hand.
// The sizes also depend on pointer width and alignment.
static_assert(sizeof(LabItemCountSelector) == 144 && sizeof(PcBoxConfirmWindow) == 208 &&
                  sizeof(LabTerminalMenuWindow) == 304 && sizeof(LabItemList) == 296 &&
                  sizeof(LabItemMenuWindow) == 160 && sizeof(LabItemOrganizeWindow) == 1560 &&
                  sizeof(LabItemSaveSlot) == 24 && sizeof(LabItemConfirmWindow) == 184 &&
                  sizeof(LabItemDeleteDataWindow) == 168 && sizeof(LabItemSaveDataWindow) == 552 &&
                  sizeof(LabItemScreen) == 3152 && sizeof(PcSortMenuWindow) == 264 && sizeof(PcSortCrinList) == 160 &&
                  sizeof(PcSortOrganizeWindow) == 1448 && sizeof(PcSortScreen) == 31472 &&
                  sizeof(PcBoxStorage) == 2404 && sizeof(LabPCBoxEntry) == 16 && sizeof(PcBoxOperationWindow) == 640 &&
                  sizeof(PcBoxListWindow) == 256 && sizeof(PcBoxScreen) == 30360,
              "a field added must be compared below");

// limit takes part beside count, so two selectors showing the same number under different maximums
// are unequal.
inline bool operator==(const LabItemCountSelector& a, const LabItemCountSelector& b) {
    return a.state == b.state && a.window == b.window && a.limit == b.limit && a.count == b.count &&
           a.textBox == b.textBox;
}

// Animation state counts as well: two windows for the same crin differ if animLoaded differs.
inline bool operator==(const PcBoxConfirmWindow& a, const PcBoxConfirmWindow& b) {
    return a.window == b.window && a.yesButton == b.yesButton && a.noButton == b.noButton && a.choice == b.choice &&
           a.crin == b.crin && a.title == b.title && a.animLoaded == b.animLoaded && a.anim == b.anim;
}

// The arrays need std::equal because == between two built-in arrays compares the addresses of
// their first elements, which would make two separate windows always unequal. The same holds for
// the other array fields below.
inline bool operator==(const LabTerminalMenuWindow& a, const LabTerminalMenuWindow& b) {
    return a.window == b.window && a.menu == b.menu && a.names == b.names &&
           std::equal(std::begin(a.nameItems), std::end(a.nameItems), std::begin(b.nameItems)) &&
           std::equal(std::begin(a.itemFlags), std::end(a.itemFlags), std::begin(b.itemFlags)) &&
           a.descriptions == b.descriptions && a.descriptionLines == b.descriptionLines;
}

// All 100 flags are compared, whatever the number of rows in the table shown. A list of 20 rows is
// thus unequal to another if only flag 60 differs.
inline bool operator==(const LabItemList& a, const LabItemList& b) {
    return a.list == b.list && std::equal(std::begin(a.itemFlags), std::end(a.itemFlags), std::begin(b.itemFlags)) &&
           a.x == b.x && a.y == b.y;
}

// nameItems holds untyped pointers, so the same text stored at two addresses makes the windows
// unequal.
inline bool operator==(const LabItemMenuWindow& a, const LabItemMenuWindow& b) {
    return a.window == b.window && a.menu == b.menu && a.names == b.names &&
           std::equal(std::begin(a.nameItems), std::end(a.nameItems), std::begin(b.nameItems)) &&
           std::equal(std::begin(a.itemFlags), std::end(a.itemFlags), std::begin(b.itemFlags));
}

// tables, dirty and gameBrelSlot are pointers to data outside the window, so this tells whether
// both windows edit the same tables, not whether the items match; LabItemScreen compares the data
// itself. A plain copy keeps these addresses. consoleListName is compared over its full 48 bytes,
// so leftovers after the terminator count: two buffers that read the same can still differ.
inline bool operator==(const LabItemOrganizeWindow& a, const LabItemOrganizeWindow& b) {
    return a.state == b.state && a.window == b.window && a.footerFrame == b.footerFrame &&
           a.backButton == b.backButton && a.moveButton == b.moveButton && a.reorderButton == b.reorderButton &&
           a.exchangeButton == b.exchangeButton && a.operationCursor == b.operationCursor &&
           a.sourceBoxWindow == b.sourceBoxWindow && a.targetBoxWindow == b.targetBoxWindow && a.leftBox == b.leftBox &&
           a.rightBox == b.rightBox &&
           std::equal(std::begin(a.boxNames), std::end(a.boxNames), std::begin(b.boxNames)) &&
           a.boxCount == b.boxCount && a.leftList == b.leftList && a.rightList == b.rightList &&
           a.swapIndex == b.swapIndex && a.countSelector == b.countSelector && a.tables == b.tables &&
           a.dirty == b.dirty && a.gameBrelSlot == b.gameBrelSlot && a.reorderView == b.reorderView &&
           a.textBox == b.textBox && std::memcmp(&a.consoleListName, &b.consoleListName, sizeof a.consoleListName) == 0;
}

// Going by field leaves out the three padding bytes at the end, whose values are not defined by
// the fields. All 13 name bytes count, also those after the terminator, and the id and name count
// even when present is 0.
inline bool operator==(const LabItemSaveSlot& a, const LabItemSaveSlot& b) {
    return a.present == b.present && a.trainerId == b.trainerId &&
           std::memcmp(&a.trainerName, &b.trainerName, sizeof a.trainerName) == 0;
}

// text is compared by address, so the same wording from two different buffers gives unequal
// windows.
inline bool operator==(const LabItemConfirmWindow& a, const LabItemConfirmWindow& b) {
    return a.window == b.window && a.text == b.text && a.yesButton == b.yesButton && a.noButton == b.noButton &&
           a.choice == b.choice;
}

// The four row flags are compared one by one, since neither the menu nor the table view contains
// them.
inline bool operator==(const LabItemDeleteDataWindow& a, const LabItemDeleteDataWindow& b) {
    return a.window == b.window && a.footerFrame == b.footerFrame && a.menu == b.menu && a.slotTable == b.slotTable &&
           std::equal(std::begin(a.itemFlags), std::end(a.itemFlags), std::begin(b.itemFlags));
}

// slot is compared by address. A new owner written into the same slot does not show here, but does
// in the saveSlots comparison of LabItemScreen.
inline bool operator==(const LabItemSaveDataWindow& a, const LabItemSaveDataWindow& b) {
    return a.state == b.state && a.window == b.window && a.footerFrame == b.footerFrame &&
           a.backButton == b.backButton && a.viewButton == b.viewButton && a.discardButton == b.discardButton &&
           a.operationCursor == b.operationCursor && a.itemList == b.itemList && a.slot == b.slot;
}

// The row buffers are compared whole, spare rows included: 21 for the bag, 51 for the PC and 102
// for the console. Bytes left behind the last used row can therefore make two screens unequal
// although their lists look the same. The buffers come after the windows, so they are read only
// when those match. Equal items with different dirty flags are still different screens.
inline bool operator==(const LabItemScreen& a, const LabItemScreen& b) {
    return a.state == b.state && a.organizeWindow == b.organizeWindow && a.savePrompt == b.savePrompt &&
           a.confirmWindow == b.confirmWindow && a.deleteDataWindow == b.deleteDataWindow &&
           a.saveDataWindow == b.saveDataWindow &&
           std::memcmp(&a.bagItemRows, &b.bagItemRows, sizeof a.bagItemRows) == 0 &&
           std::memcmp(&a.pcItemRows, &b.pcItemRows, sizeof a.pcItemRows) == 0 &&
           std::memcmp(&a.gameBrelItemRows, &b.gameBrelItemRows, sizeof a.gameBrelItemRows) == 0 &&
           std::equal(std::begin(a.itemTables), std::end(a.itemTables), std::begin(b.itemTables)) &&
           std::equal(std::begin(a.dirty), std::end(a.dirty), std::begin(b.dirty)) &&
           a.gameBrelSlot == b.gameBrelSlot && a.deleteSlot == b.deleteSlot &&
           std::equal(std::begin(a.saveSlots), std::end(a.saveSlots), std::begin(b.saveSlots));
}

// Both arrays are compared in full, so a flag or name entry counts even if the menu shows fewer
// rows.
inline bool operator==(const PcSortMenuWindow& a, const PcSortMenuWindow& b) {
    return a.window == b.window && a.menu == b.menu && a.names == b.names &&
           std::equal(std::begin(a.nameItems), std::end(a.nameItems), std::begin(b.nameItems)) &&
           std::equal(std::begin(a.itemFlags), std::end(a.itemFlags), std::begin(b.itemFlags));
}

// Position is part of the value: the same list with the same flags drawn at another x or y is
// unequal.
inline bool operator==(const PcSortCrinList& a, const PcSortCrinList& b) {
    return a.list == b.list && std::equal(std::begin(a.itemFlags), std::end(a.itemFlags), std::begin(b.itemFlags)) &&
           a.x == b.x && a.y == b.y;
}

// Both lists and both box windows are compared in every state, so a difference in one that is not
// in use at the moment still counts.
inline bool operator==(const PcSortOrganizeWindow& a, const PcSortOrganizeWindow& b) {
    return a.state == b.state && a.window == b.window && a.footerFrame == b.footerFrame &&
           std::equal(std::begin(a.buttons), std::end(a.buttons), std::begin(b.buttons)) &&
           a.buttonTable == b.buttonTable && a.operationMenu == b.operationMenu &&
           std::equal(std::begin(a.operationFlags), std::end(a.operationFlags), std::begin(b.operationFlags)) &&
           a.sourceBoxWindow == b.sourceBoxWindow && a.targetBoxWindow == b.targetBoxWindow && a.leftBox == b.leftBox &&
           a.rightBox == b.rightBox && a.leftList == b.leftList && a.rightList == b.rightList &&
           a.swapIndex == b.swapIndex && a.boxTables == b.boxTables && a.dirty == b.dirty &&
           a.partyView == b.partyView && a.textBox == b.textBox;
}

// The two box tables are compared as bytes, which is right only while their element type has no
// padding; if it gains some, they must go through std::equal like partyCrins, or bytes without
// meaning would decide the result.
inline bool operator==(const PcSortScreen& a, const PcSortScreen& b) {
    return a.state == b.state && a.iconFramebuffers == b.iconFramebuffers && a.crinRenderer == b.crinRenderer &&
           a.title == b.title && a.organizeWindow == b.organizeWindow && a.savePrompt == b.savePrompt &&
           a.statusWindow == b.statusWindow &&
           std::equal(std::begin(a.partyCrins), std::end(a.partyCrins), std::begin(b.partyCrins)) &&
           std::memcmp(&a.tobikBoxCrins, &b.tobikBoxCrins, sizeof a.tobikBoxCrins) == 0 &&
           std::memcmp(&a.tarvelBoxCrins, &b.tarvelBoxCrins, sizeof a.tarvelBoxCrins) == 0 &&
           std::equal(std::begin(a.tables), std::end(a.tables), std::begin(b.tables)) &&
           std::equal(std::begin(a.dirty), std::end(a.dirty), std::begin(b.dirty));
}

// count does not limit the comparison: every place in crins is compared, so a different leftover
// in an unused place makes two boxes unequal.
inline bool operator==(const PcBoxStorage& a, const PcBoxStorage& b) {
    return std::equal(std::begin(a.crins), std::end(a.crins), std::begin(b.crins)) && a.count == b.count;
}

// An entry of 16 bytes cannot contain a PcBoxStorage of 2404, so the crins of a box are not
// compared here. PcBoxScreen compares its box arrays separately from its entries.
inline bool operator==(const LabPCBoxEntry& a, const LabPCBoxEntry& b) {
    return a.box == b.box && a.dirty == b.dirty;
}

// Both cursors and the menus and flags of both sides are compared, whichever side is active. A
// pending swapIndex alone is enough to make two windows unequal.
inline bool operator==(const PcBoxOperationWindow& a, const PcBoxOperationWindow& b) {
    return a.state == b.state && a.window == b.window && a.footerFrame == b.footerFrame &&
           a.backButton == b.backButton && a.moveToTobikButton == b.moveToTobikButton &&
           a.moveToQZXButton == b.moveToQZXButton && a.reorderButton == b.reorderButton &&
           a.exchangeButton == b.exchangeButton && a.viewButton == b.viewButton &&
           a.operationCursor == b.operationCursor && a.boxCursor == b.boxCursor && a.tobikBoxMenu == b.tobikBoxMenu &&
           a.tarvelBoxMenu == b.tarvelBoxMenu &&
           std::equal(std::begin(a.tobikBoxFlags), std::end(a.tobikBoxFlags), std::begin(b.tobikBoxFlags)) &&
           std::equal(std::begin(a.tarvelBoxFlags), std::end(a.tarvelBoxFlags), std::begin(b.tarvelBoxFlags)) &&
           a.sourceMenu == b.sourceMenu && a.targetMenu == b.targetMenu && a.textBox == b.textBox &&
           a.swapIndex == b.swapIndex;
}

// title is compared as bytes over its full size, unlike the title of PcBoxConfirmWindow, which
// uses ==. Text left after the terminator therefore counts.
inline bool operator==(const PcBoxListWindow& a, const PcBoxListWindow& b) {
    return a.window == b.window && a.menu == b.menu &&
           std::equal(std::begin(a.itemFlags), std::end(a.itemFlags), std::begin(b.itemFlags)) &&
           a.iconRenderer == b.iconRenderer && a.crins == b.crins &&
           std::memcmp(&a.title, &b.title, sizeof a.title) == 0;
}

// Boxes, their entries and the tables are three separate comparisons, because equal entries do not
// prove equal box contents. A field added to the screen needs its own term in this chain; adding
// it to one of the parts is covered by that part's operator.
inline bool operator==(const PcBoxScreen& a, const PcBoxScreen& b) {
    return a.state == b.state && a.operationWindow == b.operationWindow && a.savePrompt == b.savePrompt &&
           a.listWindow == b.listWindow && a.statusWindow == b.statusWindow &&
           std::equal(std::begin(a.tobikBoxes), std::end(a.tobikBoxes), std::begin(b.tobikBoxes)) &&
           std::equal(std::begin(a.tarvelBoxes), std::end(a.tarvelBoxes), std::begin(b.tarvelBoxes)) &&
           std::equal(std::begin(a.tobikBoxEntries), std::end(a.tobikBoxEntries), std::begin(b.tobikBoxEntries)) &&
           std::equal(std::begin(a.tarvelBoxEntries), std::end(a.tarvelBoxEntries), std::begin(b.tarvelBoxEntries)) &&
           a.tobikBoxTable == b.tobikBoxTable && a.tarvelBoxTable == b.tarvelBoxTable &&
           a.iconFramebuffers == b.iconFramebuffers && a.crinRenderer == b.crinRenderer &&
           a.iconRenderer == b.iconRenderer;
}
