#pragma once

// Baseline JPEG files made by libjpeg from synthetic pictures, and libjpeg's own decoding of them, for comparing
// the game's decoder with a reference.

#include "fakes/ByteVectors.h"

// jpeglib.h uses FILE without including its header.
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace JpegFiles {

// A picture with smooth gradients, edges and a little noise in every channel, 8-bit RGB, row-major.
inline std::vector<uint8_t> SyntheticRgb(int width, int height, uint32_t seed = 1) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    uint32_t state = seed;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            state = state * 1664525u + 1013904223u;
            const int noise = static_cast<int>(state >> 28) - 8;
            const bool stripe = ((x / 11) + (y / 7)) % 3 == 0;
            uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = static_cast<uint8_t>(std::clamp(x * 255 / (width > 1 ? width - 1 : 1) + noise, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(y * 255 / (height > 1 ? height - 1 : 1) - noise, 0, 255));
            p[2] = static_cast<uint8_t>(stripe ? 230 : 40 + noise * 2);
        }
    }
    return rgb;
}

inline std::vector<uint8_t> GameLayout(const std::vector<uint8_t>& file);

// Encodes rgb as a baseline JPEG, in the game's layout (GameLayout): 2 x 2 chroma subsampling (four luminance blocks a
// macroblock) or, with horizontalOnly, 2 x 1 (two luminance blocks).
inline std::vector<uint8_t> Encode(const std::vector<uint8_t>& rgb, int width, int height, int quality,
                                   bool horizontalOnly = false) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    c.comp_info[0].h_samp_factor = 2;
    c.comp_info[0].v_samp_factor = horizontalOnly ? 1 : 2;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        auto* row = const_cast<JSAMPLE*>(&rgb[static_cast<size_t>(c.next_scanline) * width * 3]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> file(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return GameLayout(file);
}

// The file laid out as the game's pictures are: both quantisation tables in one segment and the four Huffman
// tables in one segment ordered luminance DC, chrominance DC, luminance AC, chrominance AC. libjpeg writes a
// segment per table; the decoders read the same pictures from either layout.
inline std::vector<uint8_t> GameLayout(const std::vector<uint8_t>& file) {
    std::vector<std::vector<uint8_t>> quant;
    std::vector<std::vector<uint8_t>> huffman;
    std::vector<uint8_t> frame;
    size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF && file[at + 1] != 0xDA) {
        const uint8_t marker = file[at + 1];
        const size_t length = Fakes::GetBe16(file, at + 2);
        const size_t body = at + 4;
        const size_t end = at + 2 + length;
        if (marker == 0xDB) {
            for (size_t t = body; t + 65 <= end; t += 65) {
                quant.emplace_back(file.begin() + static_cast<long>(t), file.begin() + static_cast<long>(t + 65));
            }
        } else if (marker == 0xC4) {
            for (size_t t = body; t < end;) {
                size_t count = 0;
                for (size_t i = 1; i <= 16; i++) {
                    count += file[t + i];
                }
                huffman.emplace_back(file.begin() + static_cast<long>(t),
                                     file.begin() + static_cast<long>(t + 17 + count));
                t += 17 + count;
            }
        } else if (marker == 0xC0) {
            frame.assign(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(end));
        }
        at = end;
    }
    std::sort(quant.begin(), quant.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
    // Class in the top nibble (0 DC, 1 AC), table number in the low one.
    std::sort(huffman.begin(), huffman.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
    std::vector<uint8_t> out = {0xFF, 0xD8};
    auto segment = [&out](uint8_t marker, const std::vector<std::vector<uint8_t>>& parts) {
        size_t length = 2;
        for (const auto& p : parts) {
            length += p.size();
        }
        out.insert(out.end(), {0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
        for (const auto& p : parts) {
            out.insert(out.end(), p.begin(), p.end());
        }
    };
    segment(0xDB, quant);
    out.insert(out.end(), frame.begin(), frame.end());
    segment(0xC4, huffman);
    out.insert(out.end(), file.begin() + static_cast<long>(at), file.end());
    return out;
}

// libjpeg's decoding with the float transform and plain (replicating) chroma upsampling, the method the
// game's task uses; 8-bit RGB, row-major, or with sixteenBit 5-6-5 pixels (not dithered), two bytes each.
inline std::vector<uint8_t> Decode(const std::vector<uint8_t>& file, int* width = nullptr, int* height = nullptr,
                                   bool sixteenBit = false) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&d, TRUE);
    d.out_color_space = sixteenBit ? JCS_RGB565 : JCS_RGB;
    d.dither_mode = JDITHER_NONE;
    d.dct_method = JDCT_FLOAT;
    d.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&d);
    const size_t pixelBytes = sixteenBit ? 2 : 3;
    std::vector<uint8_t> rgb(static_cast<size_t>(d.output_width) * d.output_height * pixelBytes);
    while (d.output_scanline < d.output_height) {
        JSAMPLE* row = &rgb[static_cast<size_t>(d.output_scanline) * d.output_width * pixelBytes];
        jpeg_read_scanlines(&d, &row, 1);
    }
    if (width != nullptr) {
        *width = static_cast<int>(d.output_width);
    }
    if (height != nullptr) {
        *height = static_cast<int>(d.output_height);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return rgb;
}

} // namespace JpegFiles
