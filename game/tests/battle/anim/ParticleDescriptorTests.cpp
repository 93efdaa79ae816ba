/*
 * Checks how the draw pass picks its work from each particle's descriptor. The fixture gives the
 * particle system memory of its own and fills the default descriptor and the table with five kinds
 * in rotation; the tests then allocate particles, point them at descriptors and run the pass. The
 * setup and draw callbacks count their calls by pool index in one shared record, which has to be
 * cleared before a pass whose counts are checked. The last test takes no particle from the pool
 * and reads the display list words that one setup call leaves.
 */
#include "fakes/DisplayListWords.h"
#include "fakes/FrameArena.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_pool.h"
#include "game/gfx/gfx_words.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

namespace {

// How often each particle was set up and drawn, by pool index.
struct DescriptorCalls {
    // Filled and read with operator[], so an index that was never counted reads as 0 and needs no
    // special case.
    std::map<long, int> setups;
    std::map<long, int> draws;
};

DescriptorCalls& Calls() {
    static DescriptorCalls calls;
    return calls;
}

long PoolIndex(const Particle* p) {
    return static_cast<long>(p - gParticleSystem.particlePool);
}

void CountSetup(Particle* p, uintptr_t arg) {
    // The child record holds the address of kDescriptorTexture, so getting 0xC0FFEE here shows
    // that the value behind the pointer was passed and not the pointer.
    EXPECT_EQ(arg, 0xC0FFEEu);
    Calls().setups[PoolIndex(p)]++;
}

void CountDraw(Particle* p, CameraNode* /*camera*/) {
    Calls().draws[PoolIndex(p)]++;
}

const uintptr_t kDescriptorTexture = 0xC0FFEE;
// The two records differ in their first value alone: 0 asks for one setup by the head of a chain,
// 2 for a setup by every drawn particle. The 5 is renderSetup, and is neither of the values that
// name a render mode list in the last test.
ParticleDescriptorChild sOncePerHead = {0, 5, CountSetup, CountDraw, &kDescriptorTexture};
ParticleDescriptorChild sEveryParticle = {2, 5, CountSetup, CountDraw, &kDescriptorTexture};

class ParticleDescriptors : public ::testing::Test {
protected:
    void SetUp() override {
        MainPool_Init(mArea.data(), mArea.data() + mArea.size());
        BattleAnim_InitParticleSystem();
        Calls() = {};
        // The loop below overwrites this global at i == 0, so it is copied here for TearDown to
        // put back.
        mSavedDefault = gParticleDescriptors.defaultParticleDescriptor;
        // Kinds in turn: nothing, a child set up once per head, a child set up per particle, a draw function, and
        // a kind no descriptor draws.
        for (int i = 0; i <= BATTLE_ANIM_PARTICLE_DESCRIPTORS; i++) {
            ParticleDescriptor& d = Entry(i);
            d = {};
            switch (i % 5) {
            case 1:
                // Braces fill the payload's first member, the child pointer, which is why the draw
                // cases below assign payload.draw by name.
                d = {PARTICLE_DESCRIPTOR_CHILD, 0, {&sOncePerHead}};
                break;
            case 2:
                d = {PARTICLE_DESCRIPTOR_CHILD, 0, {&sEveryParticle}};
                break;
            case 3:
                d.kind = PARTICLE_DESCRIPTOR_DRAW;
                d.payload.draw = CountDraw;
                break;
            case 4:
                d.kind = 2;
                // The draw pointer is set although the kind is not drawn: a pass that ignored the
                // kind would call it and break the expected count of 0.
                d.payload.draw = CountDraw;
                break;
            default:
                break;
            }
        }
    }
    void TearDown() override {
        gParticleDescriptors.defaultParticleDescriptor = mSavedDefault;
        for (ParticleDescriptor& d : gParticleDescriptors.battleAnimParticleDescriptors) {
            d = {};
        }
        // The pools were set up while mArea backed the main pool, and mArea dies with the fixture,
        // so the globals are cleared instead of being left for the next test.
        gParticleSystem.particlePool = nullptr;
        gParticleSystem.battleAnimEffectSlots = nullptr;
        gMemoryPools.memPool = {};
    }
    // 0 the default descriptor, then the table's 85.
    static ParticleDescriptor& Entry(int i) {
        return i == 0 ? gParticleDescriptors.defaultParticleDescriptor
                      : gParticleDescriptors.battleAnimParticleDescriptors[i - 1];
    }

    ParticleDescriptor mSavedDefault{};
    std::vector<u8> mArea = std::vector<u8>(size_t{1} << 20);
};

TEST_F(ParticleDescriptors, EachEntryOfTheTableDrawsByItsKind) {
    for (int i = 0; i <= BATTLE_ANIM_PARTICLE_DESCRIPTORS; i++) {
        // The checks below use the entry number as the pool index, so this relies on a fresh pool
        // handing out records 0, 1, 2 and so on in order.
        Particle* p = Particle_Alloc();
        p->descriptor = &Entry(i);
        // At lifecycle 2 a particle is drawn; the chain test below shows that one at 1 is passed
        // over.
        p->lifecycle = 2;
    }
    BattleAnim_DrawWorldParticleChains(nullptr);
    for (int i = 0; i <= BATTLE_ANIM_PARTICLE_DESCRIPTORS; i++) {
        const int kind = i % 5;
        const int setups = kind == 1 || kind == 2 ? 1 : 0;
        const int draws = kind >= 1 && kind <= 3 ? 1 : 0;
        EXPECT_EQ(Calls().setups[i], setups) << "entry " << i;
        EXPECT_EQ(Calls().draws[i], draws) << "entry " << i;
    }
}

TEST_F(ParticleDescriptors, AChainIsSetUpOnceByItsHeadUnlessItsChildAsksForEveryParticle) {
    for (ParticleDescriptorChild* child : {&sOncePerHead, &sEveryParticle}) {
        Calls() = {};
        // Lives for one pass of the loop, so the chain that points at it must be freed before the
        // pass ends.
        ParticleDescriptor descriptor = {PARTICLE_DESCRIPTOR_CHILD, 1, {child}};
        Particle* head = Particle_AllocChain(4);
        for (Particle* p = head; p != nullptr; p = p->next) {
            p->descriptor = &descriptor;
            p->lifecycle = 2;
        }
        head->next->lifecycle = 1; // fresh: not drawn yet
        BattleAnim_DrawWorldParticleChains(nullptr);
        int setups = 0;
        int draws = 0;
        for (auto [index, n] : Calls().setups) {
            setups += n;
        }
        for (auto [index, n] : Calls().draws) {
            draws += n;
        }
        // Four particles less the fresh one give 3 draws. Setups are 1 for the head alone, or 3
        // when each drawn particle asks for its own.
        EXPECT_EQ(draws, 3);
        EXPECT_EQ(setups, child == &sOncePerHead ? 1 : 3);
        for (Particle* p = head; p != nullptr;) {
            // Read before the free, so the walk does not depend on what Particle_Free does to the
            // link.
            Particle* next = p->next;
            Particle_Free(p);
            p = next;
        }
    }
}

TEST_F(ParticleDescriptors, RenderSetupCallsTheRenderModeListItNames) {
    // Two lists told apart by identity: the call must name the one the child record asks for.
    static const Gfx kModeList0[1] = {{GfxWords::kEndList, 0}};
    static const Gfx kModeList1[1] = {{GfxWords::kEndList, 1}};
    gParticleDescriptors.particleRenderModeDL0 = kModeList0;
    gParticleDescriptors.particleRenderModeDL1 = kModeList1;
    Fakes::FrameArena arena(256);
    // Besides the two values that name a list, one above them (2) and one below (-1) must add no
    // call.
    struct {
        s16 renderSetup;
        std::vector<uintptr_t> calls;
    } const cases[] = {{0, {reinterpret_cast<uintptr_t>(kModeList0)}},
                       {1, {reinterpret_cast<uintptr_t>(kModeList1)}},
                       {2, {}},
                       {-1, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.renderSetup);
        arena.Rewind();
        ParticleDescriptorChild child = {0, c.renderSetup, CountSetup, CountDraw, &kDescriptorTexture};
        ParticleDescriptor descriptor = {PARTICLE_DESCRIPTOR_CHILD, 0, {&child}};
        Particle particle{};
        particle.descriptor = &descriptor;
        BattleAnim_SetupParticleDraw(&particle);
        std::vector<uintptr_t> calls;
        // 0xDE is the opcode of a display list call, and its second word is the address of the
        // list called.
        for (const UiTesting::Word& w :
             UiTesting::OfOpcode(UiTesting::ListCapture::Between(arena.Start(), gGfxBuffer.displayListHead), 0xDE)) {
            calls.push_back(w.w1);
        }
        EXPECT_EQ(calls, c.calls);
    }
    gParticleDescriptors.particleRenderModeDL0 = nullptr;
    gParticleDescriptors.particleRenderModeDL1 = nullptr;
}

} // namespace
