#pragma once

// The OpenGL GUI back end's font atlas, kept as one 8-bit channel.

namespace Rastra {

// Creates the OpenGL GUI back end's device objects with the font atlas uploaded as one 8-bit channel, read as white
// with the atlas's coverage for alpha, a quarter of the RGBA texture the back end would convert and upload. Call on
// the GUI's context before the back end's frame whenever the atlas has no texture. False, with nothing changed,
// where the driver has no red textures or no swizzle: the back end then makes its own RGBA texture.
bool CreateGuiObjectsWithAlphaFonts();

} // namespace Rastra
