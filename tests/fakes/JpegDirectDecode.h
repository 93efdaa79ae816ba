#pragma once

// The game's JPEG decoding without the scheduler: the stream half decodes each macroblock and hands it to the task
// at once, as the task queue does for a JPEG task submitted alone.

#include "game/gfx/jpeg/jpeg_decoder.h"
#include "port/os/jpeg_task.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace JpegFiles {

// The pixel slots of a picture, decoded macroblock by macroblock.
struct DirectDecode {
    JpegStreamInfo info{};
    JpegQuantizationTable quant[2]{};
    JpegHuffmanTable huffman[4]{};
    JpegDecoder decoder{};
    JpegDecoderState state{};
    JpegTaskParams params{};

    // Parses the stream and builds its tables; false when a step refuses the stream.
    bool Prepare(const std::vector<uint8_t>& file) {
        if (Jpeg_ParseStreamMarkers(&info, file.data(), static_cast<u32>(file.size())) != 0) {
            return false;
        }
        u8 lengths[272];
        u16 codes[264];
        if (JpegUtils_ProcessQuantizationTable(info.quantization_table, quant, 2, info.end) != 0 ||
            JpegUtils_ProcessHuffmanTable(info.huffman_table, huffman, lengths, codes, 4, info.end) != 0) {
            return false;
        }
        Jpeg_BuildDspInput(&decoder, huffman, &info);
        Jpeg_BuildDspOutput(&params, quant, &info);
        return true;
    }

    int BandLines() const { return info.mode == 0 ? 8 : 16; }
    size_t SlotBytes() const { return info.mode == 0 ? 256 : 512; }

    // The pixel slots, or empty when a step refuses the stream.
    std::vector<uint8_t> Run(const std::vector<uint8_t>& file) {
        if (!Prepare(file)) {
            return {};
        }
        // Sized once for the whole picture, as the program's destination block is.
        const size_t bands = static_cast<size_t>((info.height + BandLines() - 1) / BandLines());
        const size_t columns = static_cast<size_t>((info.width + 15) / 16);
        std::vector<uint8_t> out(bands * columns * SlotBytes());
        size_t written = 0;
        std::vector<uint8_t> buffer(JPEG_COEFFICIENT_ROOM);
        int following = 0;
        for (int line = 0; line < info.height; line += BandLines()) {
            for (int column = 0; column < info.width; column += 16) {
                if (Jpeg_DecodeMcus(&decoder, reinterpret_cast<s16*>(buffer.data()), 1, following, &state) != 0) {
                    return {};
                }
                following = 1;
                params.address = reinterpret_cast<uintptr_t>(buffer.data());
                Port_RunJpegTask(&params);
                std::memcpy(out.data() + written, buffer.data(), SlotBytes());
                written += SlotBytes();
            }
        }
        return out;
    }

    // A destination of `capacity` bytes, all `fill` at first, as decoding and converting each macroblock where its
    // slot starts leaves it: the slots, then what is left of the last macroblock's coefficients. Empty when a step
    // refuses the stream or the room runs out.
    std::vector<uint8_t> InPlace(const std::vector<uint8_t>& file, size_t capacity, uint8_t fill) {
        if (!Prepare(file)) {
            return {};
        }
        std::vector<uint8_t> out(capacity, fill);
        const size_t room = info.mode == 0 ? JPEG_COEFFICIENT_ROOM - 256 : JPEG_COEFFICIENT_ROOM;
        size_t written = 0;
        int following = 0;
        for (int line = 0; line < info.height; line += BandLines()) {
            for (int column = 0; column < info.width; column += 16) {
                if (written + room > capacity || Jpeg_DecodeMcus(&decoder, reinterpret_cast<s16*>(out.data() + written),
                                                                 1, following, &state) != 0) {
                    return {};
                }
                following = 1;
                params.address = reinterpret_cast<uintptr_t>(out.data() + written);
                Port_RunJpegTask(&params);
                written += SlotBytes();
            }
        }
        return out;
    }
};

} // namespace JpegFiles
