#ifndef GAME_MODEL_LOADER_H
#define GAME_MODEL_LOADER_H

/* The background model loader: console thread 7 at priority 10 loads creature models and battle-animation files
 * into memory that the asking scene owns, so that the scene can keep drawing and pick the result up later. A scene
 * object holds a load context (its buffers and two reply queues); requests and replies cross between threads only
 * through message queues, and a request belongs to the loader from its send until its reply. Everything here lives
 * in the scene's main-pool state: VorpIcon_DrainPendingLoads must run before that state is popped. */

#include "game/math/color.h"
#include "game/models/fragment_loader.h"
#include "liblumo/libhexos/hexos_types.h"
#include "liblumo/libhexos/os_types.h"

struct BattleSide;

#ifdef __cplusplus
extern "C" {
#endif

#define MODEL_LOADER_THREAD_ID 7
#define MODEL_LOADER_PRIORITY 10
#define MODEL_LOADER_QUEUE_SIZE 8
#define MODEL_BUFFER_SIZE 0x78000
#define BACKGROUND_BUFFER_SIZE 0x18000

enum { MODEL_LOAD_ONE_MODEL = 1, MODEL_LOAD_FILE_LIST = 2 };

/* ModelLoadContext.flags */
#define MODEL_CONTEXT_MODELS 0x01
#define MODEL_CONTEXT_BACKGROUND 0x02
#define MODEL_CONTEXT_DOUBLE_BUFFERED 0x04

/* ModelLoadContext.pendingLoads */
#define MODEL_PENDING_MODEL 0x01
#define MODEL_PENDING_BACKGROUND 0x02

/* BattleSide.modelFlags and .backgroundLoadFlags */
#define SIDE_LOAD_WANTED 0x80
#define SIDE_LOAD_IN_FLIGHT 0x40
#define SIDE_LOAD_WAIT 0x20
#define SIDE_LOAD_DONE 0x10

typedef struct ModelLoadRequest {
    s16 kind;           /* MODEL_LOAD_* */
    s16 fileIndex;      /* MODEL_LOAD_ONE_MODEL: species - 1 */
    OSMesgQueue* queue; /* the reply queue; null: no reply */
    /* MODEL_LOAD_ONE_MODEL: the built ModelLoadResult or null; MODEL_LOAD_FILE_LIST: the caller's table array */
    void* result;
    s16* fileList; /* MODEL_LOAD_FILE_LIST: battle-animation file numbers ended by -1 */
    void* pool;    /* the memory to load into */
    s32 size;      /* in: the memory's size; out: the bytes used, arena header included */
    ModelColorVariant colorVariant;
    struct ModelLoadRequest* prevLive; /* the requests not yet applied, for draining */
    struct ModelLoadRequest* nextLive;
} ModelLoadRequest;

typedef struct ModelLoadContext {
    u8 flags;        /* MODEL_CONTEXT_* */
    u8 pendingLoads; /* MODEL_PENDING_* */
    u8 bufferIndex;  /* the model buffer that holds the current model */
    void* modelBuffers[2];
    void* backgroundBuffer;
    s32 modelSize;
    s32 backgroundSize;
    ModelLoadResult* loadedModel;
    ResourceTableEntry** loadedBackground;
    ModelColorVariant colorVariant;
    OSMesgQueue modelQueue;
    OSMesg modelMessages[2];
    OSMesgQueue backgroundQueue;
    OSMesg backgroundMessages[2];
} ModelLoadContext;

/* ---- The loader thread ---- */

void VorpIcon_StartThread(void);
void* VorpIcon_ThreadMain(void* arg);
s32 VorpIcon_LoadModelArchive(ModelLoadRequest* request);
s32 VorpIcon_LoadMultipleModels(ModelLoadRequest* request);
/* Blocks until every request sent so far is done, then frees those whose replies were never applied: their
 * memory and reply queues belong to the pool state about to be popped. */
void VorpIcon_DrainPendingLoads(void);

/* ---- Scenes ---- */

void VorpIcon_OpenModelArchives(void);
/* The archives that VorpIcon_OpenModelArchives opened, or null. */
BinArchive* VorpIcon_ModelArchive(void);
BinArchive* VorpIcon_BattleAnimArchive(void);
ModelLoadContext* VorpIcon_AllocFramebuffers(s32 flags);
s32 VorpIcon_RequestFrameLoad(ModelLoadContext* ctx, s32 species, ModelColorVariant colorVariant);
s32 VorpIcon_RequestBackgroundLoad(ModelLoadContext* ctx, s16* fileList, ResourceTableEntry** resultArray);
s32 VorpIcon_PollFrameLoad(ModelLoadContext* ctx);
s32 VorpIcon_PollBackgroundLoad(ModelLoadContext* ctx);
s32 VorpIcon_WaitFrameLoad(ModelLoadContext* ctx);
s32 VorpIcon_WaitBackgroundLoad(ModelLoadContext* ctx);
s32 VorpIcon_ApplyLoadResult(ModelLoadContext* ctx, ModelLoadRequest* request);

/* ---- Battle sides ---- */

void VorpIcon_PollFrameLoadForObject(struct BattleSide* side);
void VorpIcon_WaitFrameLoadForObject(struct BattleSide* side);
void VorpIcon_RequestBackgroundForObject(struct BattleSide* side);
void VorpIcon_PollBackgroundForObject(struct BattleSide* side);

#ifdef __cplusplus
}

namespace ModelLoader {

// Stops the loader thread and forgets its queues, archives and staging buffer, as at program start.
void Reset();

} // namespace ModelLoader
#endif

#endif
