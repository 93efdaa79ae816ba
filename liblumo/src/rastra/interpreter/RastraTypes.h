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

// A command handler: returns true when it positioned the display-list stack itself.
using GfxHandler = bool (*)(RastraGfx** cmd);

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

// The 2D command set's background record, in host order; imagePtr is a host pointer.
struct RastrauObjBg_t {
    uint16_t imageX;
    uint16_t imageW;
    int16_t frameX;
    uint16_t frameW;
    uint16_t imageY;
    uint16_t imageH;
    int16_t frameY;
    uint16_t frameH;
    uint64_t* imagePtr;
    uint16_t imageLoad;
    uint8_t imageFmt;
    uint8_t imageSiz;
    uint16_t imagePal;
    uint16_t imageFlip;
    uint16_t tmemW;
    uint16_t tmemH;
    uint16_t tmemLoadSH;
    uint16_t tmemLoadTH;
    uint16_t tmemSizeW;
    uint16_t tmemSize;
};

// The scaled-background layout of the same record.
struct RastrauObjScaleBg_t {
    uint16_t imageX;
    uint16_t imageW;
    int16_t frameX;
    uint16_t frameW;
    uint16_t imageY;
    uint16_t imageH;
    int16_t frameY;
    uint16_t frameH;
    uint64_t* imagePtr;
    uint16_t imageLoad;
    uint8_t imageFmt;
    uint8_t imageSiz;
    uint16_t imagePal;
    uint16_t imageFlip;
    uint16_t scaleW;
    uint16_t scaleH;
    int32_t imageYorig;
    uint8_t padding[4];
};

union RastrauObjBg {
    RastrauObjBg_t b;
    RastrauObjScaleBg_t s;
};

// The object rectangle record of the 2D command set, in host order.
struct RastrauObjSprite {
    int16_t objX;
    uint16_t scaleW;
    uint16_t imageW;
    uint16_t paddingX;
    int16_t objY;
    uint16_t scaleH;
    uint16_t imageH;
    uint16_t paddingY;
    uint16_t imageStride;
    uint16_t imageAdrs;
    uint8_t imageFmt;
    uint8_t imageSiz;
    uint8_t imagePal;
    uint8_t imageFlags;
};

} // namespace Rastra
