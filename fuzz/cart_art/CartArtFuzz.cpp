// Handheld cartridge ROMs, which the user chooses, as the player cards decode their cover picture. The first byte
// picks the form: even, the rest is placed as the picture data of a made-up ROM that holds every table the decoder
// looks for, so the mutations reach the decompression; odd, the rest is the whole ROM image. The decoder may find no
// picture; it may never read outside the image or give a picture of another size than its shades.
#include "program/launcher/cart_art.h"

#include "fakes/TobikCartArt.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // The made-up ROM is built once; each input only changes the picture and its size byte, as building it with
    // that picture would.
    static const Fakes::CartArtRom kSpec = [] {
        Fakes::CartArtRom spec;
        spec.picture = {0x55};
        return spec;
    }();
    static const std::vector<uint8_t> kTemplate = kSpec.Build();
    static std::vector<uint8_t> sCartArtPlaced = kTemplate;
    std::vector<uint8_t> whole;
    const std::vector<uint8_t>* rom = &whole;
    if ((data[0] & 1) == 0) {
        const size_t pictureBytes = std::min<size_t>(size, 0x3000) - 1;
        std::copy(kTemplate.begin(), kTemplate.end(), sCartArtPlaced.begin());
        const size_t record = Fakes::CartArtRom::kRecords + static_cast<size_t>(kSpec.catalon - 1) * 28;
        sCartArtPlaced[record + 10] = pictureBytes == 0 ? 0x55 : data[1];
        if (pictureBytes > 0) {
            std::copy(data + 1, data + 1 + pictureBytes,
                      sCartArtPlaced.begin() + static_cast<std::ptrdiff_t>(kSpec.PictureOffset()));
        }
        rom = &sCartArtPlaced;
    } else {
        // A whole image of its own size, so that a read past its end is caught.
        whole.assign(data + 1, data + size);
    }
    Port::TobikCartArt art;
    const bool decoded = Port::DecodeTobikCartArt(*rom, art);
    if (decoded && (art.width <= 0 || art.height <= 0 ||
                    art.shade.size() != static_cast<size_t>(art.width) * static_cast<size_t>(art.height))) {
        std::abort();
    }
    return 0;
}
