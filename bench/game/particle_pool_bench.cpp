// The battle's particle machinery at full load: one frame's slot tick, particle update and both draw passes with
// 300 live particles and 300 waiting emitter slots (goal: under 50 µs, beside BM_ParticleMatrixFramePush of the
// same run, the matrix pushes such a frame makes); a particle taken from a pool with 299 records taken (goal: under
// 1 µs); one step of the impact framing (goal: under 1 µs, beside the two polar placements it makes).

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_matrix.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/anim/particle_textures.h"
#include "game/battle/camera/scene_camera_framing.h"
#include "game/battle/participants.h"
#include "game/runtime/memory/memory_main.h"

#include "fakes/FrameArena.h"
#include "fakes/TrigTables.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// A spark: drifts, spins and fades like most move particles.
void BenchSparkBehaviour(Particle* p) {
    if (p->lifecycle == 1) {
        p->lifecycle = 2;
    }
    p->motionOffset.x += p->motionStep.x;
    p->motionOffset.y += p->motionStep.y;
    p->rotation.z = static_cast<s16>(p->rotation.z + 700);
    p->prim_a = static_cast<u8>(p->prim_a - 1);
}

std::vector<u8>& BenchTexels() {
    static std::vector<u8> texels(8 * 1024);
    return texels;
}

uintptr_t sBenchTextureArg = 0;
ParticleDescriptorChild sBenchChild = {0, 2, ParticleGfx_LoadTexCallbackI4FrameC3_32x32,
                                       ParticleGfx_DrawBillboardPrimEnvRotatedQuad, &sBenchTextureArg};
ParticleDescriptor sBenchDescriptor = {PARTICLE_DESCRIPTOR_CHILD, 1, {&sBenchChild}};

// 250 world particles in chains of five and 50 screen particles, all running, and 300 slots that wait.
void BenchFillPools() {
    sBenchTextureArg = reinterpret_cast<uintptr_t>(BenchTexels().data());
    BattleAnim_InitParticleSystem();
    for (int c = 0; c < 50; c++) {
        Particle* head = Particle_AllocChain(5);
        for (Particle* p = head; p != nullptr; p = p->next) {
            p->updateCallback = BenchSparkBehaviour;
            p->descriptor = &sBenchDescriptor;
            p->origin = Vec3f{c * 10.0f - 250.0f, 40.0f, c * 4.0f};
            p->motionStep = Vec3f{0.5f, 0.25f, 0.0f};
            p->textureFrame = static_cast<s8>(c & 3);
        }
    }
    for (int i = 0; i < 50; i++) {
        Particle* p = Particle_Alloc();
        p->updateCallback = BenchSparkBehaviour;
        p->descriptor = &sBenchDescriptor;
        p->flags |= PARTICLE_FLAG_SCREEN | PARTICLE_FLAG_UNIT_SCALE;
        p->positionOffset = Vec3f{i * 6.0f, 120.0f, 0.0f};
    }
    for (int i = 0; i < BATTLE_ANIM_EFFECT_SLOT_COUNT; i++) {
        BattleAnim_CreateEffectSlot(30000, 4, 127, BenchSparkBehaviour, &sBenchDescriptor, nullptr, 0, 1, 28, 0, 0, 0);
    }
}

void BM_ParticleFrameFullPools(benchmark::State& state) {
    TrigTables::Fill();
    std::vector<u8> area(size_t{1} << 20);
    MainPool_Init(area.data(), area.data() + area.size());
    BenchFillPools();
    Fakes::FrameArena arena(16384);
    CameraNode camera{};
    camera.view.eyePosition = Vec3f{0.0f, 80.0f, 600.0f};
    for (auto _ : state) {
        arena.Rewind();
        ParticleGfx_AllocMatrixPool();
        BattleAnim_TickEffectSlots();
        BattleAnim_UpdateParticlePool();
        BattleAnim_DrawWorldParticleChains(&camera);
        BattleAnim_DrawScreenParticles(&camera);
        benchmark::DoNotOptimize(gGfxBuffer.displayListHead);
        // Keep every slot waiting and every particle alive however long the run.
        for (int i = 0; i < BATTLE_ANIM_EFFECT_SLOT_COUNT; i++) {
            gParticleSystem.battleAnimEffectSlots[i].delayTimer = 30000;
        }
    }
    state.counters["particles"] = Particle_CountActive();
    gParticleSystem.particlePool = nullptr;
    gParticleSystem.battleAnimEffectSlots = nullptr;
    gParticleMatrices.particleMatrixPool = nullptr;
    gMemoryPools.memPool = {};
    TrigTables::Clear();
}
BENCHMARK(BM_ParticleFrameFullPools);

// The worst ring search: the one free record lies just behind the cursor.
void BM_ParticleAllocWith299Taken(benchmark::State& state) {
    std::vector<u8> area(size_t{1} << 20);
    MainPool_Init(area.data(), area.data() + area.size());
    BattleAnim_InitParticleSystem();
    for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
        Particle_Alloc();
    }
    Particle* hole = &gParticleSystem.particlePool[150];
    Particle_Free(hole);
    for (auto _ : state) {
        Particle* p = Particle_Alloc();
        benchmark::DoNotOptimize(p);
        Particle_Free(p);
    }
    gParticleSystem.particlePool = nullptr;
    gParticleSystem.battleAnimEffectSlots = nullptr;
    gMemoryPools.memPool = {};
}
BENCHMARK(BM_ParticleAllocWith299Taken);

struct BenchCameraSubject {
    BenchCameraSubject() {
        sSpeciesModelDimensions[25] = SpeciesModelDimensions{12.0f, 30.0f, 0.0f, 8.0f};
        participant->displayObject.objectType = 25;
        participant->displayObject.scale = Vec3f{1.0f, 1.0f, 1.0f};
        participant->displayObject.position = Vec3f{-120.0f, 0.0f, 160.0f};
        participant->facingDirection = -1;
        gBattleSceneRecord.battleScene = scene.get();
    }
    ~BenchCameraSubject() {
        gBattleSceneRecord.battleScene = nullptr;
        sSpeciesModelDimensions[25] = {};
    }
    std::unique_ptr<BattleScene> scene = std::make_unique<BattleScene>();
    std::unique_ptr<ActiveVorplin> participant = std::make_unique<ActiveVorplin>();
    CameraNode camera{};
};

void BM_ImpactFramingStep(benchmark::State& state) {
    TrigTables::Fill();
    BenchCameraSubject subject;
    BattleScene_ClearCameraOffsetVectors();
    BattleScene_FrameParticipantImpact(&subject.camera, subject.participant.get(), 30.0f);
    for (auto _ : state) {
        BattleScene_StepImpactFraming(&subject.camera, subject.participant.get(), 30.0f);
        benchmark::DoNotOptimize(subject.camera.view);
        subject.scene->orbitDistance = 42.0f; // the slide starts over
    }
    TrigTables::Clear();
}
BENCHMARK(BM_ImpactFramingStep);

// The reference: the two polar placements an impact step makes.
void BM_TwoPolarPlacements(benchmark::State& state) {
    TrigTables::Fill();
    Vec3f from{-120.0f, 30.0f, 160.0f};
    Vec3f eye{};
    Vec3f target{};
    s16 yaw = 0;
    for (auto _ : state) {
        Camera_ComputeEyeFromAngles(&from, &target, 42.0f, 0, yaw);
        Camera_ComputeEyeFromAngles(&from, &eye, 60.0f, 0, static_cast<s16>(yaw - 5461));
        benchmark::DoNotOptimize(eye);
        benchmark::DoNotOptimize(target);
        yaw = static_cast<s16>(yaw + 97);
    }
    TrigTables::Clear();
}
BENCHMARK(BM_TwoPolarPlacements);

} // namespace
