// The background model loader (console thread 7, priority 10) and the load contexts of the scenes that ask it
// for models and battle-animation files. The loader runs only while the asking thread (priority 20) blocks, and
// writes only into the request's memory and its own staging buffer.

#include "game/models/model_loader.h"

#include "game/records/session_context.h"
#include "game/runtime/memory/memory_main.h"
#include "liblumo/libhexos/os_compare.h"
#include "lumo/utils/StateRecords.h"
#include "port/gfx/memmap.h"
#include "port/lift/addrmap.h"
#include "port/os/port_os.h"
#include "port/os/sdk/sdk_surface.h"

#include <spdlog/spdlog.h>

#include <cstring>

namespace {

constexpr u32 kLoaderFpcCsr = 0x01000F00u;
constexpr s32 kArenaHeader = 32;
// Must differ from both load kinds, so that the loader runs no load for the fence and only answers
// it.
constexpr s16 kFenceKind = 0;

// Field by field, for the record below: the request has no comparison of its own, and its colour shift is a union.
bool operator==(const ModelLoadRequest& a, const ModelLoadRequest& b) {
    // Pointers are compared by address, not by what they point to, so two requests with equal
    // contents but different list links are unequal.
    return a.kind == b.kind && a.fileIndex == b.fileIndex && a.queue == b.queue && a.result == b.result &&
           a.fileList == b.fileList && a.pool == b.pool && a.size == b.size &&
           a.colorVariant.raw == b.colorVariant.raw && a.prevLive == b.prevLive && a.nextLive == b.nextLive;
}

// The module's state, reset whole with the rest of the game's. Console threads run one at a time, so the asking
// threads and the loader share this without a lock.
struct ModelLoaderState {
    OSThread thread{};
    // Makes VorpIcon_StartThread act once until the next reset, and keeps a drain from waiting on
    // a thread that does not run.
    bool started = false;
    // Carries every request to the loader, fences included. The order of this queue is what lets a
    // fence prove that earlier work is done.
    OSMesgQueue requestQueue{};
    OSMesg requestMessages[MODEL_LOADER_QUEUE_SIZE] = {};
    // A drain's marker request and its reply queue: the loader answers requests in order.
    ModelLoadRequest fence{};
    OSMesgQueue fenceQueue{};
    OSMesg fenceMessage[1] = {};
    BinArchive* modelArchive = nullptr;
    BinArchive* battleAnimArchive = nullptr;
    void* staging = nullptr;
    // The fence is not counted here: it is sent without SendToLoader, and the loader skips the
    // decrement for it.
    s32 inFlight = 0;                 // sent to the loader and not yet answered
    // Head of a doubly linked list threaded through prevLive and nextLive, newest first. It lets a
    // pop find requests whose reply will never be received.
    ModelLoadRequest* live = nullptr; // allocated and not yet applied
    // The defaulted comparison needs an equality operator for each member's type, which is why
    // ModelLoadRequest is given one above.
    bool operator==(const ModelLoaderState&) const = default;
};
ModelLoaderState sModelLoader;
// The constant exists for its initialiser, which registers the state when the program's static
// objects are set up.
[[maybe_unused]] const bool kModelLoaderRegistered = Lumo::StateRecords::Register("model loader", sModelLoader);

void LinkLiveRequest(ModelLoadRequest* r) {
    ModelLoaderState& s = sModelLoader;
    r->prevLive = nullptr;
    r->nextLive = s.live;
    if (s.live != nullptr) {
        s.live->prevLive = r;
    }
    s.live = r;
}

// A request without a predecessor moves the head only if it is the head, so a request that is not
// on the list leaves it unchanged. Clearing both links at the end makes a second call on the same
// request harmless to the list.
void UnlinkLiveRequest(ModelLoadRequest* r) {
    ModelLoaderState& s = sModelLoader;
    if (r->prevLive != nullptr) {
        r->prevLive->nextLive = r->nextLive;
    } else if (s.live == r) {
        s.live = r->nextLive;
    }
    if (r->nextLive != nullptr) {
        r->nextLive->prevLive = r->prevLive;
    }
    r->prevLive = nullptr;
    r->nextLive = nullptr;
}

void SendToLoader(ModelLoadRequest* r) {
    ModelLoaderState& s = sModelLoader;
    // Counted before the send, so the loader's decrement can never come ahead of it.
    s.inFlight++;
    OSMesg m{};
    m.ptr = r;
    port_osSendMesg(&s.requestQueue, m, 1);
}

// Returns a zeroed request already on the live list, or null when the heap has no room. The size
// is the buffer's capacity on the way out; the loader overwrites it with the bytes used. The
// request is freed by VorpIcon_ApplyLoadResult, or by ForgetReleasedLoads if its queue is popped
// first.
ModelLoadRequest* NewLoadRequest(s16 kind, OSMesgQueue* queue, void* pool, s32 size) {
    auto* r = static_cast<ModelLoadRequest*>(Util_Malloc(sizeof(ModelLoadRequest)));
    if (r == nullptr) {
        return nullptr;
    }
    std::memset(r, 0, sizeof *r);
    r->kind = kind;
    r->queue = queue;
    r->pool = pool;
    r->size = size;
    LinkLiveRequest(r);
    return r;
}

// Takes the numeric value of listHeadL as a byte count and adds the header: a value of 4096 gives
// 4128. Without an arena the size is 0.
s32 LoadArenaBytes(MainPoolState* arena) {
    return arena != nullptr ? static_cast<s32>(reinterpret_cast<uintptr_t>(arena->listHeadL)) + kArenaHeader : 0;
}

// The end is exclusive, and a pool without a start contains nothing.
bool InMainPoolRange(const void* p) {
    const MainPool* pool = MainPool_GetPool();
    return pool->start != nullptr && p >= static_cast<const void*>(pool->start) &&
           p < static_cast<const void*>(pool->end);
}

// Memory of the main pool that no live block holds any more: the pop just released it.
bool ReleasedByPop(const void* p) {
    // The range test comes first, so a pointer from outside the main pool is never reported as
    // released. The answer is meaningful only once the pop has happened.
    return p != nullptr && InMainPoolRange(p) && MainPool_Search(const_cast<void*>(p), nullptr) == nullptr;
}

// With flag 0 an empty queue gives 0 at once; with flag 1 the caller blocks until a reply comes. A
// received request is applied and freed here, so the caller must not keep a pointer to it.
s32 ReceiveLoadReply(OSMesgQueue* queue, ModelLoadContext* ctx, s32 flag) {
    OSMesg m{};
    if (port_osRecvMesg(queue, &m, flag) == -1) {
        return 0;
    }
    return VorpIcon_ApplyLoadResult(ctx, static_cast<ModelLoadRequest*>(m.ptr));
}

// After a pop: requests whose reply queue went with it are never applied, and loaded fragments whose memory went
// with it must no longer resolve console addresses.
void ForgetReleasedLoads() {
    ModelLoaderState& s = sModelLoader;
    for (ModelLoadRequest* r = s.live; r != nullptr;) {
        // Read before the request may be freed, since the link lives inside it.
        ModelLoadRequest* next = r->nextLive;
        // The reply queue is a member of the load context, so a released queue means that the
        // context is gone and nobody can receive this reply.
        if (ReleasedByPop(r->queue)) {
            UnlinkLiveRequest(r);
            Util_Free(r);
        }
        r = next;
    }
    // The archives and the staging buffer are dropped one by one, because a pop may release some
    // and leave others. VorpIcon_OpenModelArchives has to run again before the loader can use
    // those dropped.
    if (ReleasedByPop(s.modelArchive)) {
        s.modelArchive = nullptr;
    }
    if (ReleasedByPop(s.battleAnimArchive)) {
        s.battleAnimArchive = nullptr;
    }
    if (ReleasedByPop(s.staging)) {
        s.staging = nullptr;
    }
    const PortVBlob* blobs = Port::AddressMap::VBlobs();
    for (int n = 0; n < PORT_VBLOB_COUNT; n++) {
        if (ReleasedByPop(blobs[n].host)) {
            Port_VFree(blobs[n].host);
        }
    }
    for (u32 slot = 0; slot < MEMMAP_FRAGMENT_SLOTS; slot++) {
        if (ReleasedByPop(reinterpret_cast<const void*>(Memmap_GetFragmentBaseVaddr(slot)))) {
            Memmap_ClearFragmentMemmap(slot);
        }
    }
}

// With 0 the memory still exists, so the loader is made to finish writing into it. With any other
// value the blocks are gone and the references to them are cleared. Swapping the two would let a
// load write into released memory.
void ModelLoaderPopHook(s32 popped) {
    if (popped == 0) {
        VorpIcon_DrainPendingLoads();
    } else {
        ForgetReleasedLoads();
    }
}

} // namespace

namespace ModelLoader {

void Reset() {
    // The hook goes first, so that no later pop works on the cleared state. VorpIcon_StartThread
    // installs it again, as the reset also clears the started mark.
    MainPool_SetPopHook(nullptr);
    Lumo::StateRecords::Reset(sModelLoader);
}

} // namespace ModelLoader

extern "C" {

void VorpIcon_StartThread(void) {
    ModelLoaderState& s = sModelLoader;
    if (s.started) {
        return;
    }
    // Both queues must exist before the thread starts, because its first act is to receive from
    // the request queue.
    port_osCreateMesgQueue(&s.requestQueue, s.requestMessages, MODEL_LOADER_QUEUE_SIZE);
    port_osCreateMesgQueue(&s.fenceQueue, s.fenceMessage, 1);
    osCreateThread(&s.thread, MODEL_LOADER_THREAD_ID, VorpIcon_ThreadMain, nullptr, nullptr, MODEL_LOADER_PRIORITY);
    osStartThread(&s.thread);
    s.started = true;
    MainPool_SetPopHook(ModelLoaderPopHook);
}

void* VorpIcon_ThreadMain(void* /*arg*/) {
    __osSetFpcCsr(kLoaderFpcCsr);
    ModelLoaderState& s = sModelLoader;
    for (;;) {
        OSMesg m{};
        port_osRecvMesg(&s.requestQueue, &m, 1);
        auto* r = static_cast<ModelLoadRequest*>(m.ptr);
        if (r == nullptr) {
            continue;
        }
        // A fence matches neither branch and falls through to the reply, which is all it is for.
        if (r->kind == MODEL_LOAD_FILE_LIST) {
            VorpIcon_LoadMultipleModels(r);
        } else if (r->kind == MODEL_LOAD_ONE_MODEL) {
            VorpIcon_LoadModelArchive(r);
        }
        if (r != &s.fence) {
            // Lowered before the reply goes out, so an asking thread woken by the reply no longer
            // sees this request counted.
            s.inFlight--;
        }
        if (r->queue != nullptr) {
            OSMesg reply{};
            reply.ptr = r;
            // From this send on, the request belongs to the receiver, which frees it when applying
            // it. Nothing after this may touch it.
            port_osSendMesg(r->queue, reply, 1);
        }
    }
    return nullptr;
}

// Builds an arena inside the request's own buffer, loads the file there and processes it into the
// result. A missing buffer or file leaves the result null, yet the request is still answered, so
// the asker's pending flag gets cleared.
s32 VorpIcon_LoadModelArchive(ModelLoadRequest* request) {
    ModelLoaderState& s = sModelLoader;
    MainPoolState* arena =
        request->pool != nullptr ? MainPool_InitState(request->pool, static_cast<u32>(request->size)) : nullptr;
    void* file = arena != nullptr ? BinArchive_LoadFileToPool(arena, s.modelArchive, request->fileIndex, s.staging,
                                                              s.staging != nullptr ? MODEL_STAGING_SIZE : 0)
                                  : nullptr;
    request->result = file != nullptr
                          ? Fragment_ProcessGeoLayout(arena, static_cast<Fragment*>(file), request->colorVariant)
                          : nullptr;
    request->size = LoadArenaBytes(arena);
    return request->size;
}

s32 VorpIcon_LoadMultipleModels(ModelLoadRequest* request) {
    ModelLoaderState& s = sModelLoader;
    MainPoolState* arena =
        request->pool != nullptr ? MainPool_InitState(request->pool, static_cast<u32>(request->size)) : nullptr;
    // The result field is also an input: it brings the caller's array, which needs room for one
    // entry per file plus the closing null.
    auto* tables = static_cast<ResourceTableEntry**>(request->result);
    if (tables == nullptr) {
        request->size = LoadArenaBytes(arena);
        return request->size;
    }
    s32 i = 0;
    // The file list ends at -1. For {4, 9, -1} entries 0 and 1 receive tables and entry 2 the
    // null. Without an arena or a list the loop does not run and entry 0 becomes the null.
    for (; arena != nullptr && request->fileList != nullptr && request->fileList[i] != -1; i++) {
        auto* file =
            static_cast<u8*>(BinArchive_LoadFileToPool(arena, s.battleAnimArchive, request->fileList[i], s.staging,
                                                       s.staging != nullptr ? MODEL_STAGING_SIZE : 0));
        if (file == nullptr) {
            // A file that fails to load ends the list early: if the second of three fails, entry 0
            // is kept, entry 1 becomes the null and the third is not tried.
            break;
        }
        // The table starts right behind the fragment header.
        ResourceTableEntry* table = Port_ConvertResourceTable(arena, file + sizeof(Fragment));
        if (table != nullptr) {
            Fragment_ProcessGeoLayoutList(arena, table);
        }
        tables[i] = table;
    }
    tables[i] = nullptr;
    request->size = LoadArenaBytes(arena);
    return request->size;
}

// Blocks until the loader has answered everything sent so far, by queueing a fence behind it and
// waiting for that to return. The replies stay in their own queues, unapplied. It must not be
// called on the loader thread, which would wait for itself.
void VorpIcon_DrainPendingLoads(void) {
    ModelLoaderState& s = sModelLoader;
    if (!s.started || s.inFlight <= 0) {
        return;
    }
    s.fence = ModelLoadRequest{};
    s.fence.kind = kFenceKind;
    s.fence.queue = &s.fenceQueue;
    OSMesg m{};
    m.ptr = &s.fence;
    port_osSendMesg(&s.requestQueue, m, 1);
    // Only the arrival matters, so the message itself is discarded.
    port_osRecvMesg(&s.fenceQueue, nullptr, 1);
}

void VorpIcon_OpenModelArchives(void) {
    ModelLoaderState& s = sModelLoader;
    s.modelArchive = BinArchive_Open(MODEL_ARCHIVE_ROM, MODEL_ARCHIVE_ROM, 1, 1);
    s.battleAnimArchive = BinArchive_Open(BATTLE_ANIM_ARCHIVE_ROM, BATTLE_ANIM_ARCHIVE_ROM, 1, 1);
    // Comes from the main pool, so a pop can release it; ForgetReleasedLoads then clears the
    // pointer, and loads pass a staging size of 0.
    s.staging = MainPool_Alloc(MODEL_STAGING_SIZE, MAIN_POOL_SIDE_RIGHT);
}

BinArchive* VorpIcon_ModelArchive(void) {
    return sModelLoader.modelArchive;
}

BinArchive* VorpIcon_BattleAnimArchive(void) {
    return sModelLoader.battleAnimArchive;
}

// Takes the context and its buffers from the main pool and returns null only when the context
// itself does not fit. Callers learn from the remaining flags which loads it can serve.
ModelLoadContext* VorpIcon_AllocFramebuffers(s32 flags) {
    auto* ctx = static_cast<ModelLoadContext*>(MainPool_Alloc(sizeof(ModelLoadContext), MAIN_POOL_SIDE_RIGHT));
    if (ctx == nullptr) {
        return nullptr;
    }
    std::memset(ctx, 0, sizeof *ctx);
    ctx->flags = static_cast<u8>(flags);
    // A buffer the pool has no room for takes its flag with it, so that requests for it are refused.
    if ((flags & MODEL_CONTEXT_MODELS) != 0) {
        ctx->modelBuffers[0] = MainPool_Alloc(MODEL_BUFFER_SIZE, MAIN_POOL_SIDE_RIGHT);
        if ((flags & MODEL_CONTEXT_DOUBLE_BUFFERED) != 0) {
            ctx->modelBuffers[1] = MainPool_Alloc(MODEL_BUFFER_SIZE, MAIN_POOL_SIDE_RIGHT);
        }
        const bool missing = ctx->modelBuffers[0] == nullptr ||
                             ((flags & MODEL_CONTEXT_DOUBLE_BUFFERED) != 0 && ctx->modelBuffers[1] == nullptr);
        if (missing) {
            SPDLOG_WARN("model loader: no room for a context's model buffers");
            // Both flags go even when only the second buffer is missing: the context does not fall
            // back to a single buffer.
            ctx->flags &= static_cast<u8>(~(MODEL_CONTEXT_MODELS | MODEL_CONTEXT_DOUBLE_BUFFERED));
        }
    }
    if ((flags & MODEL_CONTEXT_BACKGROUND) != 0) {
        ctx->backgroundBuffer = MainPool_Alloc(BACKGROUND_BUFFER_SIZE, MAIN_POOL_SIDE_RIGHT);
        if (ctx->backgroundBuffer == nullptr) {
            SPDLOG_WARN("model loader: no room for a context's background buffer");
            ctx->flags &= static_cast<u8>(~MODEL_CONTEXT_BACKGROUND);
        }
    }
    // The pending flags allow one outstanding request per queue, so a reply always finds room. The
    // queues are created even for refused kinds, so a poll finds an empty queue and reports 0.
    port_osCreateMesgQueue(&ctx->modelQueue, ctx->modelMessages, 2);
    port_osCreateMesgQueue(&ctx->backgroundQueue, ctx->backgroundMessages, 2);
    return ctx;
}

s32 VorpIcon_RequestFrameLoad(ModelLoadContext* ctx, s32 species, ModelColorVariant colorVariant) {
    if (ctx == nullptr || (ctx->flags & MODEL_CONTEXT_MODELS) == 0 || (ctx->pendingLoads & MODEL_PENDING_MODEL) != 0) {
        return 0;
    }
    // Picks the buffer that does not hold the current model. Double buffered, index 0 loads into
    // buffer 1 and index 1 into buffer 0; single buffered, the index stays 0 and buffer 0 is
    // reused.
    const u32 buffer = ((ctx->flags & MODEL_CONTEXT_DOUBLE_BUFFERED) != 0 ? 1u : 0u) ^ (ctx->bufferIndex & 1u);
    ModelLoadRequest* r =
        NewLoadRequest(MODEL_LOAD_ONE_MODEL, &ctx->modelQueue, ctx->modelBuffers[buffer], MODEL_BUFFER_SIZE);
    if (r == nullptr) {
        return 0;
    }
    // Species count from 1 and archive files from 0, so species 25 is file 24.
    r->fileIndex = static_cast<s16>(species - 1);
    r->colorVariant = colorVariant;
    const bool shown = ctx->loadedModel != nullptr && ctx->loadedModel->modelId == species &&
                       ctx->colorVariant.raw == colorVariant.raw;
    if (shown) {
        OSMesg m{};
        m.ptr = r;
        // The model is already loaded, so the request goes straight to the reply queue, bypassing
        // the loader and its count. Its result is still null, which makes VorpIcon_ApplyLoadResult
        // keep the current model and buffer, while the caller polls or waits as usual.
        port_osSendMesg(&ctx->modelQueue, m, 1);
    } else {
        SendToLoader(r);
    }
    ctx->pendingLoads |= MODEL_PENDING_MODEL;
    return 1;
}

// Both arrays are passed by pointer and used later on the loader thread, so they must stay valid
// until the reply is applied. Unlike a model request, this one always loads, even if the same list
// is loaded already.
s32 VorpIcon_RequestBackgroundLoad(ModelLoadContext* ctx, s16* fileList, ResourceTableEntry** resultArray) {
    if (ctx == nullptr || (ctx->flags & MODEL_CONTEXT_BACKGROUND) == 0 ||
        (ctx->pendingLoads & MODEL_PENDING_BACKGROUND) != 0) {
        return 0;
    }
    ModelLoadRequest* r =
        NewLoadRequest(MODEL_LOAD_FILE_LIST, &ctx->backgroundQueue, ctx->backgroundBuffer, BACKGROUND_BUFFER_SIZE);
    if (r == nullptr) {
        return 0;
    }
    r->fileList = fileList;
    r->result = resultArray;
    SendToLoader(r);
    ctx->pendingLoads |= MODEL_PENDING_BACKGROUND;
    return 1;
}

s32 VorpIcon_PollFrameLoad(ModelLoadContext* ctx) {
    return ctx != nullptr ? ReceiveLoadReply(&ctx->modelQueue, ctx, 0) : 0;
}

s32 VorpIcon_PollBackgroundLoad(ModelLoadContext* ctx) {
    return ctx != nullptr ? ReceiveLoadReply(&ctx->backgroundQueue, ctx, 0) : 0;
}

// Waiting with nothing in flight would block for good: it reports 0 at once.
s32 VorpIcon_WaitFrameLoad(ModelLoadContext* ctx) {
    // A reply that has arrived but not been applied still counts as pending, so the wait then
    // returns without blocking.
    if (ctx == nullptr || (ctx->pendingLoads & MODEL_PENDING_MODEL) == 0) {
        return 0;
    }
    return ReceiveLoadReply(&ctx->modelQueue, ctx, 1);
}

s32 VorpIcon_WaitBackgroundLoad(ModelLoadContext* ctx) {
    if (ctx == nullptr || (ctx->pendingLoads & MODEL_PENDING_BACKGROUND) == 0) {
        return 0;
    }
    return ReceiveLoadReply(&ctx->backgroundQueue, ctx, 1);
}

// Ends a request's life: copies its outcome into the context, clears the pending flag, then
// unlinks and frees it. A return of 1 means that the request is finished, not that a model was
// loaded.
s32 VorpIcon_ApplyLoadResult(ModelLoadContext* ctx, ModelLoadRequest* request) {
    if (request == nullptr) {
        return 0;
    }
    s32 applied = 0;
    if (request->kind == MODEL_LOAD_FILE_LIST) {
        ctx->pendingLoads &= static_cast<u8>(~MODEL_PENDING_BACKGROUND);
        ctx->loadedBackground = static_cast<ResourceTableEntry**>(request->result);
        ctx->backgroundSize = request->size;
        applied = 1;
    } else if (request->kind == MODEL_LOAD_ONE_MODEL) {
        ctx->pendingLoads &= static_cast<u8>(~MODEL_PENDING_MODEL);
        // A null result is a failed load or a model that was already shown. Either way the current
        // model, its size and its colour stay.
        if (request->result != nullptr) {
            if ((ctx->flags & MODEL_CONTEXT_DOUBLE_BUFFERED) != 0) {
                // Flipped only on success, so the index keeps naming the buffer in use and the
                // next request goes to the other one.
                ctx->bufferIndex ^= 1;
            }
            ctx->loadedModel = static_cast<ModelLoadResult*>(request->result);
            ctx->modelSize = request->size;
            ctx->colorVariant = request->colorVariant;
        }
        applied = 1;
    }
    // Must precede the free, or the live list would keep a pointer to freed memory.
    UnlinkLiveRequest(request);
    Util_Free(request);
    return applied;
}

void VorpIcon_PollFrameLoadForObject(BattleSide* side) {
    ModelLoadContext* ctx = side->modelLoadContext;
    // A non-zero answer also proves that the context is not null, since the poll gives 0 for a
    // null one.
    if (VorpIcon_PollFrameLoad(ctx) != 0) {
        side->loadedModel = ctx->loadedModel;
        // The low four bits are kept; the high four are replaced by the done mark.
        side->modelFlags = static_cast<u8>((side->modelFlags & 0x0F) | SIDE_LOAD_DONE);
    }
}

void VorpIcon_WaitFrameLoadForObject(BattleSide* side) {
    if ((side->modelFlags & SIDE_LOAD_IN_FLIGHT) == 0) {
        return;
    }
    ModelLoadContext* ctx = side->modelLoadContext;
    // The return value is ignored on purpose of the steps below: if the reply was already applied
    // through the context, the wait gives 0, and the model is still copied to the side.
    VorpIcon_WaitFrameLoad(ctx);
    if (ctx != nullptr) {
        side->loadedModel = ctx->loadedModel;
    }
    side->modelFlags = static_cast<u8>((side->modelFlags & 0x0F) | SIDE_LOAD_DONE);
}

void VorpIcon_RequestBackgroundForObject(BattleSide* side) {
    const u8 flags = side->backgroundLoadFlags;
    // Goes on only when a load is wanted and none is in flight, so calling this every frame sends
    // a single request.
    if ((flags & (SIDE_LOAD_WANTED | SIDE_LOAD_IN_FLIGHT)) != SIDE_LOAD_WANTED) {
        return;
    }
    ModelLoadContext* ctx = side->modelLoadContext;
    VorpIcon_RequestBackgroundLoad(ctx, side->backgroundFileList, side->background);
    side->backgroundLoadFlags = static_cast<u8>((flags & 0xAF) | SIDE_LOAD_IN_FLIGHT);
    // Tests the copy taken on entry, because the stored flags have just been rewritten.
    if ((flags & SIDE_LOAD_WAIT) != 0) {
        VorpIcon_WaitBackgroundLoad(ctx);
        if (ctx != nullptr) {
            side->background = ctx->loadedBackground;
        }
        // Keeps the low five bits and clears the top three, which ends the request within this
        // same call.
        side->backgroundLoadFlags &= 0x1F;
    }
}

void VorpIcon_PollBackgroundForObject(BattleSide* side) {
    ModelLoadContext* ctx = side->modelLoadContext;
    if (VorpIcon_PollBackgroundLoad(ctx) != 0) {
        side->background = ctx->loadedBackground;
        side->backgroundLoadFlags = static_cast<u8>((side->backgroundLoadFlags & 0x0F) | SIDE_LOAD_DONE);
    }
}

} // extern "C"
