#pragma once

// The tables generated from the game's build name game functions and game data, so they are linked above the game
// and reach the port only through its seams.

namespace Port::Generated {

// Hands the lifting tables to the data lifting and the fragment entry and section tables to the fragment runtime.
// The program's composition calls it first, before any game code runs: the fragment runtime copies the overlays'
// data sections then, while they still hold their initial contents.
void Install();

} // namespace Port::Generated
