// Handheld cartridge ROMs, which the user chooses, as the player cards decode their cover picture. The first byte
// picks the form: even, the rest is placed as the picture data of a made-up ROM that holds every table the decoder
// looks for, so the mutations reach the decompression; odd, the rest is the whole ROM image. The decoder may find no
// picture; it may never read outside the image or give a picture of another size than its shades.
#include "program/launcher/cart_art.h"

#include "fakes/TobikCartArt.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    static const Fakes::CartArtRom kTemplate = [] {
        Fakes::CartArtRom spec;
        spec.picture = {0x55};
        return spec;
    }();
    std::vector<uint8_t> rom;
    if ((data[0] & 1) == 0) {
        Fakes::CartArtRom spec = kTemplate;
        spec.picture.assign(data + 1, data + std::min<size_t>(size, 0x3000));
        if (spec.picture.empty()) {
            spec.picture = {0x55};
        }
        rom = spec.Build();
    } else {
        rom.assign(data + 1, data + size);
    }
    Port::TobikCartArt art;
    const bool decoded = Port::DecodeTobikCartArt(rom, art);
    if (decoded && (art.width <= 0 || art.height <= 0 ||
                    art.shade.size() != static_cast<size_t>(art.width) * static_cast<size_t>(art.height))) {
        std::abort();
    }
    return 0;
}
