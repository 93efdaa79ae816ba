#include "lumo/window/gui/resource/GuiTexture.h"

#include <stb_image.h>

namespace Lumo {

GuiTexture::~GuiTexture() {
    // The pixels come from the image decoder's allocator.
    stbi_image_free(Data);
}

} // namespace Lumo
