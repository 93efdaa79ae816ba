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

    // The pixel slots, or empty when a step refuses the stream.
    std::vector<uint8_t> Run(const std::vector<uint8_t>& file) {
        if (Jpeg_ParseStreamMarkers(&info, file.data(), static_cast<u32>(file.size())) != 0) {
            return {};
        }
        u8 lengths[272];
        u16 codes[264];
        if (JpegUtils_ProcessQuantizationTable(info.quantization_table, quant, 2, info.end) != 0 ||
            JpegUtils_ProcessHuffmanTable(info.huffman_table, huffman, lengths, codes, 4, info.end) != 0) {
            return {};
        }
        Jpeg_BuildDspInput(&decoder, huffman, &info);
        Jpeg_BuildDspOutput(&params, quant, &info);
        const int bandLines = info.mode == 0 ? 8 : 16;
        const int slot = info.mode == 0 ? 256 : 512;
        // Sized once for the whole picture, as the program's destination block is.
        const size_t bands = static_cast<size_t>((info.height + bandLines - 1) / bandLines);
        const size_t columns = static_cast<size_t>((info.width + 15) / 16);
        std::vector<uint8_t> out(bands * columns * static_cast<size_t>(slot));
        size_t written = 0;
        std::vector<uint8_t> buffer(JPEG_COEFFICIENT_ROOM);
        int following = 0;
        for (int line = 0; line < info.height; line += bandLines) {
            for (int column = 0; column < info.width; column += 16) {
                if (Jpeg_DecodeMcus(&decoder, reinterpret_cast<s16*>(buffer.data()), 1, following, &state) != 0) {
                    return {};
                }
                following = 1;
                params.address = reinterpret_cast<uintptr_t>(buffer.data());
                Port_RunJpegTask(&params);
                std::memcpy(out.data() + written, buffer.data(), static_cast<size_t>(slot));
                written += static_cast<size_t>(slot);
            }
        }
        return out;
    }
};

} // namespace JpegFiles
