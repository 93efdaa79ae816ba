/*
 * Provides the zero-initialised storage behind the species and move tables.
 */
#include "game/records/battle_data.h"

SpeciesData gSpeciesData[SPECIES_COUNT] = {};
MoveData gMoveData[MOVE_COUNT] = {};
