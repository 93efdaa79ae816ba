#pragma once

#include <cstddef>
#include <cstdint>

// Console-side records as the interpreter reads them, in host byte order.
namespace Rastra {

union RastraGfxWords {
    struct {
        uintptr_t w0;
        uintptr_t w1;
    } words;
    int64_t force_structure_alignment;
};

struct RastraGfx {
    struct {
        uintptr_t w0;
        uintptr_t w1;
    } words;
};
static_assert(sizeof(RastraGfx) == 16);

struct RastraVtx_t {
    int16_t ob[3];
    uint16_t flag;
    int16_t tc[2];
    uint8_t cn[4];
};

struct RastraVtx_tn {
    int16_t ob[3];
    uint16_t flag;
    int16_t tc[2];
    int8_t n[3];
    uint8_t a;
};

union RastraVtx {
    RastraVtx_t v;
    RastraVtx_tn n;
};
static_assert(sizeof(RastraVtx) == 16);

struct RastraLight_t {
    uint8_t col[3];
    int8_t pad1;
    uint8_t colc[3];
    int8_t pad2;
    int8_t dir[3];
    int8_t pad3;
};
static_assert(sizeof(RastraLight_t) == 12);

struct RastraPointLight_t {
    uint8_t col[3];
    uint8_t unk3;
    uint8_t colc[3];
    uint8_t unk7;
    int16_t pos[3];
    uint8_t unkE;
    uint8_t pad;
};
static_assert(sizeof(RastraPointLight_t) == 16);

union RastraLight {
    RastraLight_t l;
    RastraPointLight_t p;
};
static_assert(sizeof(RastraLight) == 16);

struct RastraVp_t {
    int16_t vscale[4];
    int16_t vtrans[4];
};
static_assert(sizeof(RastraVp_t) == 16);

// The console's s15.16 matrix: sixteen integer halves, then sixteen fraction halves.
struct MtxS {
    int32_t m[16];
};
static_assert(sizeof(MtxS) == 64);

struct MtxF {
    float mf[4][4];
};

struct RGBA {
    uint8_t r, g, b, a;
};

struct XYWidthHeight {
    int16_t x = 0;
    int16_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const XYWidthHeight&) const = default;
};

struct GfxDimensions {
    float internal_mul = 0.0f;
    uint32_t width = 0;
    uint32_t height = 0;
    float aspect_ratio = 0.0f;
};

} // namespace Rastra
