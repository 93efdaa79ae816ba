/*
 * Answers geometry-node callbacks during a render by writing a short display list into the frame's
 * arena and hanging it on the node. A typical callback turns the table behind node->callbackArg
 * into host-order words, takes memory with TakeNodeList and hands both to its Build function,
 * which fills and closes the list. The frame counter, the object's texture mode or its animation
 * picks the texture or segment. Converted tables sit in static buffers that later calls overwrite,
 * so a callback uses them up before it returns.
 */
#include "game/models/model_renderer_callbacks.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "game/models/model_renderer.h"
#include "game/scene/geo_render.h"
#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/StateRecords.h"
#include "port/app/host_routines.h"
#include "port/gfx/gfx_translate.h"
#include "port/gfx/memmap.h"
#include "port/lift/addrmap.h"
#include "port/lift/frist_lift.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

struct ModelCallbackState {
    // A ring: a table handed out by ModelCallback_HostAddresses stays intact through the next
    // three conversions and is overwritten by the fourth.
    std::array<std::array<u32, MODEL_CALLBACK_WORDS>, 4> addressBuffers{};
    s32 nextBuffer = 0;
    ModelScrollStrip strip{};
    bool reportedArenaShort = false;
    bool reportedSelectedIndex = false;
    bool operator==(const ModelCallbackState&) const = default;
};

ModelCallbackState sModelCallbackState;
[[maybe_unused]] const bool kModelCallbackRegistered =
    Lumo::StateRecords::Register("model callback tables", sModelCallbackState);

// The selected-texture callback's first texture is word 1: the last of the 16 words is index 14.
constexpr s32 kLastSelectedTexture = MODEL_CALLBACK_WORDS - 2;
// Type 88's texture follows its animation from this whole frame on.
constexpr s32 kSelectedTextureFirstFrame = 66;

struct TextureBlockWords {
    uintptr_t image, loadTile, loadTileArg, loadBlockArg, renderTile, renderTileArg, tileSizeArg;
};

// A ModelTextures::Block value is the row index, so the rows must keep that order. The load count
// is in 16-bit units less one: I4 32x32 is 512 bytes, hence 256 units and the 0x0FF in 0x070FF400.
// A tile size holds the last texel times 4: 31 gives 0x07C and 63 gives 0x0FC.
constexpr TextureBlockWords kModelTextureBlocks[] = {
    {0xFD900000, 0xF5900000, 0x07080200, 0x073FF200, 0xF5880800, 0x00080200, 0x0007C0FC}, // I8 32x64
    {0xFD700000, 0xF5700000, 0x07080200, 0x073FF200, 0xF5680800, 0x00080200, 0x0007C0FC}, // IA8 32x64
    {0xFD100000, 0xF5100000, 0x07080200, 0x073FF100, 0xF5101000, 0x00080200, 0x0007C07C}, // RGBA16 32x32
    {0xFD100000, 0xF5100000, 0x07094060, 0x077FF080, 0xF5102000, 0x00094060, 0x000FC07C}, // RGBA16 64x32, wraps in s
    {0xFD900000, 0xF5900000, 0x07080200, 0x070FF400, 0xF5800400, 0x00080200, 0x0007C07C}, // I4 32x32
    {0xFD700000, 0xF5700000, 0x07080200, 0x073FF100, 0xF5701000, 0x00080200, 0x0007C07C}, // IA16 32x32
};

bool IsRawTable(const void* p) {
    return Port_VIsRaw(p) != 0 || FLift_IsRaw(p) != 0;
}

// A value that fits in 32 bits is taken for a console address and translated; a larger one is
// already a host pointer. If the result still fits in 32 bits, there is no host memory to read and
// the answer is null, as it is for a null table.
const u8* HostTable(const void* table) {
    auto address = reinterpret_cast<uintptr_t>(table);
    if (address != 0 && address <= 0xFFFFFFFFu) {
        address = reinterpret_cast<uintptr_t>(Util_ConvertAddrToVirtAddr(address));
    }
    return address > 0xFFFFFFFFu ? reinterpret_cast<const u8*>(address) : nullptr;
}

// Raw words are big-endian; lifted ones are in host order, little-endian on every supported host.
u32 ReadWord(const u8* p, bool raw) {
    return raw ? Lumo::LoadBe32(p) : Lumo::LoadLe32(p);
}

s32 CurrentTextureMode() {
    return gGeoRender.D_8006049C != nullptr ? gGeoRender.D_8006049C->textureMode : 0;
}

// Answering 0 for a null table or an index outside it lets the Build functions run on whatever
// NodeWords returned and still close their list.
u32 Word(const u32* words, s32 index) {
    return words != nullptr && index >= 0 && index < MODEL_CALLBACK_WORDS ? words[index] : 0;
}

u32* NodeWords(GraphNode* node) {
    return ModelCallback_HostAddresses(node->callbackArg, MODEL_CALLBACK_WORDS);
}

} // namespace

namespace ModelTextures {

// The order matters to the graphics hardware: the load sync holds the load back until earlier
// drawing is done with texture memory, and the pipe sync comes before the change to the tile being
// drawn with. This adds seven commands, which the size given to TakeNodeList has to cover.
Gfx* AppendWithTiles(Gfx* gfx, Block block, u32 texture, uintptr_t loadTile, uintptr_t renderTile) {
    const TextureBlockWords& w = kModelTextureBlocks[static_cast<int>(block)];
    Gfx_Append(&gfx, w.image, texture);
    Gfx_Append(&gfx, w.loadTile, loadTile);
    Gfx_Append(&gfx, TextureWords::kLoadSync, 0);
    Gfx_Append(&gfx, 0xF3000000, w.loadBlockArg);
    Gfx_Append(&gfx, GfxWords::kPipeSync, 0);
    Gfx_Append(&gfx, w.renderTile, renderTile);
    Gfx_Append(&gfx, TextureWords::kTileSize, w.tileSizeArg);
    return gfx;
}

Gfx* Append(Gfx* gfx, Block block, u32 texture) {
    const TextureBlockWords& w = kModelTextureBlocks[static_cast<int>(block)];
    return AppendWithTiles(gfx, block, texture, w.loadTileArg, w.renderTileArg);
}

Gfx* Call(Gfx* gfx, uintptr_t list) {
    Gfx_Append(&gfx, GfxWords::kCallList, reinterpret_cast<uintptr_t>(Port_GfxPrepareDL(list)));
    return gfx;
}

Gfx* End(Gfx* gfx) {
    Gfx_Append(&gfx, GfxWords::kEndList, 0);
    return gfx;
}

// The node's list is replaced even when the arena is full: null goes in, so the node does not keep
// a list from an earlier frame. Callers build nothing on null. The cast needs the node to be a
// GeoDisplayListNode.
Gfx* TakeNodeList(GraphNode* node, s32 bytes) {
    auto* list = static_cast<Gfx*>(Gfx_AllocDisplayList(bytes));
    if (list == nullptr && !sModelCallbackState.reportedArenaShort) {
        sModelCallbackState.reportedArenaShort = true;
        std::fprintf(stderr, "[geo] model callback: the frame's arena has no room for a %d-byte list\n", bytes);
    }
    reinterpret_cast<GeoDisplayListNode*>(node)->displayList = list;
    return list;
}

void Reset() {
    sModelCallbackState = {};
}

} // namespace ModelTextures

extern "C" {

u32* ModelCallback_HostAddresses(const void* table, s32 count) {
    const u8* host = HostTable(table);
    if (host == nullptr) {
        return nullptr;
    }
    ModelCallbackState& s = sModelCallbackState;
    std::array<u32, MODEL_CALLBACK_WORDS>& buffer = s.addressBuffers[static_cast<size_t>(s.nextBuffer)];
    s.nextBuffer = (s.nextBuffer + 1) % static_cast<s32>(s.addressBuffers.size());
    // Words beyond count read as 0 and not as leftovers of the table last held here. A count above
    // MODEL_CALLBACK_WORDS is cut to it, and one of 0 or less copies nothing.
    buffer.fill(0);
    const bool raw = IsRawTable(host);
    const s32 n = count < MODEL_CALLBACK_WORDS ? count : MODEL_CALLBACK_WORDS;
    for (s32 i = 0; i < n; i++) {
        buffer[static_cast<size_t>(i)] = ReadWord(host + 4 * i, raw);
    }
    return buffer.data();
}

ModelScrollStrip* ModelCallback_HostScrollStrip(const void* strip) {
    const u8* host = HostTable(strip);
    if (host == nullptr) {
        return nullptr;
    }
    ModelScrollStrip& out = sModelCallbackState.strip;
    std::memcpy(&out, host, sizeof out);
    // The 16-bit fields are swapped one by one, since swapping them as a single 32-bit word would
    // also exchange their places. Raw bytes 00 20 load as 0x2000 and swap to 0x0020, a speed of
    // 32.
    if (IsRawTable(host)) {
        out.scrollSpeed = static_cast<s16>(__builtin_bswap16(static_cast<u16>(out.scrollSpeed)));
        out.unused = static_cast<s16>(__builtin_bswap16(static_cast<u16>(out.unused)));
        for (s32& t : out.textures) {
            t = static_cast<s32>(__builtin_bswap32(static_cast<u32>(t)));
        }
    }
    return &out;
}

// Textures 0 to 7 are words 2 to 9; words 0 and 1 are the lists called before and after the
// texture load. With the end that makes ten commands, which the caller's 160 bytes have to hold.
Gfx* ModelCallback_BuildIndexedTextureList(Gfx* gfx, const u32* words, s32 texture) {
    gfx = ModelTextures::Call(gfx, Word(words, 0));
    gfx = ModelTextures::Append(gfx, ModelTextures::Block::kI8x64, Word(words, 2 + texture));
    gfx = ModelTextures::Call(gfx, Word(words, 1));
    return ModelTextures::End(gfx);
}

s32 ModelCallback_IndexedTexture(s32 code, GraphNode* node) {
    if (code == GEO_CALLBACK_RENDER) {
        const u32* words = NodeWords(node);
        if (Gfx* list = ModelTextures::TakeNodeList(node, 160)) {
            ModelCallback_BuildIndexedTextureList(list, words, gGeoRender.D_80060484 & 7);
        }
    }
    return 0;
}

Gfx* ModelCallback_BuildFlameTextureList(Gfx* gfx, const u32* words, s32 texture) {
    gfx = ModelTextures::Append(gfx, ModelTextures::Block::kIA8x64, Word(words, 2 + texture));
    // The vertices are updated first, because drawing moves D_800AFB28 on to the next model.
    ModelRenderer_UpdateSlotVertices();
    gfx = ModelRenderer_DrawSlotModel(gfx);
    return ModelTextures::End(gfx);
}

s32 ModelCallback_FlameTexture(s32 code, GraphNode* node) {
    if (code == GEO_CALLBACK_RENDER) {
        const u32* words = NodeWords(node);
        if (Gfx* list = ModelTextures::TakeNodeList(node, 640)) {
            // The slot's models run three textures apart: in frame 10 model 0 shows texture 2,
            // model 1 shows 5 and model 2 shows 16 % 8 = 0. The index is read ahead of the Build
            // call, which advances it. A negative remainder such as -3 would become 5.
            const s32 texture = (gModelRenderer.D_800AFB28 * 3 + gGeoRender.D_80060484) % 8;
            ModelCallback_BuildFlameTextureList(list, words, texture < 0 ? texture + 8 : texture);
        }
    }
    return 0;
}

Gfx* ModelCallback_BuildTwoSegmentList(Gfx* gfx, const u32* words) {
    gfx = ModelTextures::Call(gfx, Word(words, 0));
    gfx = ModelTextures::Call(gfx, Word(words, 1));
    return ModelTextures::End(gfx);
}

s32 ModelCallback_TwoSegments(s32 code, GraphNode* node) {
    if (code == GEO_CALLBACK_RENDER) {
        const u32* words = NodeWords(node);
        if (Gfx* list = ModelTextures::TakeNodeList(node, 48)) {
            ModelCallback_BuildTwoSegmentList(list, words);
        }
    }
    return 0;
}

// In a nonzero mode the list holds its end alone, so the node draws nothing.
Gfx* ModelCallback_BuildDefaultModeList(Gfx* gfx, const u32* words, s32 textureMode) {
    if (textureMode == 0) {
        gfx = ModelTextures::Call(gfx, Word(words, 0));
    }
    return ModelTextures::End(gfx);
}

s32 ModelCallback_DefaultModeSegment(s32 code, GraphNode* node) {
    if (code == GEO_CALLBACK_RENDER) {
        const u32* words = NodeWords(node);
        if (Gfx* list = ModelTextures::TakeNodeList(node, 160)) {
            ModelCallback_BuildDefaultModeList(list, words, CurrentTextureMode());
        }
    }
    return 0;
}

Gfx* ModelCallback_BuildBaseAndDefaultModeList(Gfx* gfx, const u32* words, s32 textureMode) {
    if (textureMode == 0) {
        gfx = ModelTextures::Call(gfx, Word(words, 0));
    }
    gfx = ModelTextures::Call(gfx, Word(words, 1));
    return ModelTextures::End(gfx);
}

s32 ModelCallback_BaseAndDefaultModeSegments(s32 code, GraphNode* node) {
    if (code == GEO_CALLBACK_RENDER) {
        const u32* words = NodeWords(node);
        if (Gfx* list = ModelTextures::TakeNodeList(node, 160)) {
            ModelCallback_BuildBaseAndDefaultModeList(list, words, CurrentTextureMode());
        }
    }
    return 0;
}

Gfx* ModelCallback_BuildScrollStripList(Gfx* gfx, const ModelScrollStrip* strip, s32 textureMode) {
    if (textureMode == 0 && strip != nullptr) {
        gfx = ModelTextures::Append(gfx, ModelTextures::Block::kRGBA16Wide,
                                    static_cast<u32>(strip->textures[gModelRenderer.D_800AFB26 & 7]));
        // The position falls by scrollSpeed with each hooked render and starts over at a slot
        // reset: after 10 renders at speed 32 it is 16384 - 320 = 16064. The cast lets it wrap in
        // 16 bits, and the masks below keep a negative value out of the neighbouring command bits.
        // The tile size built from it must follow Append, whose own tile size it replaces.
        const auto v = static_cast<s16>(0x4000 - gModelRenderer.D_800AFB26 * strip->scrollSpeed);
        const auto sv = static_cast<uintptr_t>(static_cast<s32>(v));
        Gfx_Append(&gfx, TextureWords::kTileSize | ((sv << 12) & 0xFFF000),
                   ((((sv << 2) + 0xFC) << 12) & 0xFFC000) | 0x7C);
    }
    return ModelTextures::End(gfx);
}

s32 ModelCallback_ScrollStrip(s32 code, GraphNode* node) {
    if (code == GEO_CALLBACK_RENDER) {
        const ModelScrollStrip* strip = ModelCallback_HostScrollStrip(node->callbackArg);
        if (Gfx* list = ModelTextures::TakeNodeList(node, 160)) {
            ModelCallback_BuildScrollStripList(list, strip, CurrentTextureMode());
        }
    }
    return 0;
}

Gfx* ModelCallback_BuildSelectedTextureList(Gfx* gfx, const u32* words, s32 texture) {
    gfx = ModelTextures::Append(gfx, ModelTextures::Block::kRGBA16x32, Word(words, 1 + texture));
    return ModelTextures::End(gfx);
}

s32 ModelCallback_SelectedTexture(s32 code, GraphNode* node) {
    if (code != GEO_CALLBACK_RENDER) {
        return 0;
    }
    const u32* words = NodeWords(node);
    s32 texture = gGeoRender.D_80060484 & 7;
    if (gGeoRender.D_8006049C != nullptr && gGeoRender.D_8006049C->objectType == 88) {
        // The low 16 bits are the fraction of a frame. Frames up to 66 give texture 0, frame 70
        // gives 4, which is word 5, and frame 80 gives 14, the last. Frame 81 is held at 14,
        // because Word answers 0 past the table and the load would then take address 0.
        const s32 frame = gGeoRender.D_8006049C->transformAnim.frameFixed >> 16;
        texture = frame < kSelectedTextureFirstFrame ? 0 : frame - kSelectedTextureFirstFrame;
        if (texture > kLastSelectedTexture) {
            // The animation runs past the textures the table holds: keep the last one.
            if (!sModelCallbackState.reportedSelectedIndex) {
                sModelCallbackState.reportedSelectedIndex = true;
                std::fprintf(stderr,
                             "[geo] model callback: texture %d of a 16-word table is past its end; "
                             "the last is kept\n",
                             1 + texture);
            }
            texture = kLastSelectedTexture;
        }
    }
    if (Gfx* list = ModelTextures::TakeNodeList(node, 160)) {
        ModelCallback_BuildSelectedTextureList(list, words, texture);
    }
    return 0;
}

s32 ModelCallback_DualScrollTexture(s32 code, GraphNode* node) {
    if (code == GEO_CALLBACK_RENDER) {
        // The helper that fills this list writes nothing here: the list ends where it starts.
        if (Gfx* list = ModelTextures::TakeNodeList(node, 480)) {
            ModelTextures::End(list);
        }
        // Runs after the node's list is set, and also when the arena had no room for one.
        func_81001CE0(code, node);
    }
    return 0;
}

} // extern "C"
