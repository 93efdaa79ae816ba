// "PRESJPEG" pictures from the ROM: the stream's markers, its tables, then its macroblocks decoded and turned into
// pixels one at a time as the game does, into a destination of the size the asset loader gives.
#include "game/gfx/jpeg/jpeg_decoder.h"
#include "port/os/jpeg_task.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// A few hundred macroblocks: the largest pictures of the game, and a bound on the time one input takes.
constexpr size_t kCapacity = 128 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exact-size copy: a read one byte past the stream is a fault the sanitizer reports.
    const std::vector<uint8_t> stream(data, data + size);
    JpegStreamInfo info{};
    if (Jpeg_ParseStreamMarkers(&info, stream.data(), static_cast<u32>(stream.size())) != 0) {
        return 0;
    }
    JpegQuantizationTable quant[2]{};
    JpegHuffmanTable huffman[4]{};
    u8 lengths[272];
    u16 codes[264];
    if (JpegUtils_ProcessQuantizationTable(info.quantization_table, quant, 2, info.end) != 0 ||
        JpegUtils_ProcessHuffmanTable(info.huffman_table, huffman, lengths, codes, 4, info.end) != 0) {
        return 0;
    }
    JpegDecoder decoder{};
    JpegDecoderState state{};
    JpegTaskParams params{};
    Jpeg_BuildDspInput(&decoder, huffman, &info);
    Jpeg_BuildDspOutput(&params, quant, &info);
    // One destination for every input: clearing a fresh one cost more than a short stream's decoding. Each block
    // is cleared before it is decoded and the task reads only decoded slots, so a stale byte is never read; a write
    // past its end is still a fault the sanitizer reports.
    static const std::unique_ptr<uint8_t[]> sOut = std::make_unique<uint8_t[]>(kCapacity);
    uint8_t* const out = sOut.get();
    const size_t bandLines = info.mode == 0 ? 8 : 16;
    size_t written = 0;
    int following = 0;
    for (int line = 0; line < info.height; line += static_cast<int>(bandLines)) {
        for (int column = 0; column < info.width; column += 16) {
            if (written + JPEG_COEFFICIENT_ROOM > kCapacity) {
                return 0;
            }
            if (Jpeg_DecodeMcus(&decoder, reinterpret_cast<s16*>(out + written), 1, following, &state) != 0) {
                return 0;
            }
            following = 1;
            params.address = reinterpret_cast<uintptr_t>(out + written);
            Port_RunJpegTask(&params);
            written += info.mode == 0 ? JPEG_SLOT_BYTES / 2 : JPEG_SLOT_BYTES;
        }
    }
    return 0;
}
