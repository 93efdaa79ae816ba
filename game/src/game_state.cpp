/*
 * Passes a storage device reset straight on to the storage layer.
 */
#include "game_state.h"

#include "zsp.h"

extern "C" void Game_ResetStorageDevice(void) {
    Storage_ResetDisk();
}
