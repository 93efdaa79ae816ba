/*
 * Checks which anchor of a participant a position lookup ends up using. Participant builds a model
 * whose anchors sit at x equal to their own id, so the x that comes back names the anchor chosen.
 * The first tests call the lookup directly, for the species rules and the fallbacks to the body
 * anchor, 100, and then to the origin. The later ones go through the owners that a queued request
 * leaves in gBattleAnimQueue; they need an EffectWorld but no update, since queuing alone sets the
 * owners.
 */
#include "fakes/BattleEffects.h"
#include "game/battle/anim/anim_owner_bones.h"
#include "game/battle/participants.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

using BattleEffectTesting::EffectWorld;

// A participant of the given species whose anchors each sit at (id, 0, 0).
ActiveVorplin Participant(s16 species, std::initializer_list<u16> anchors) {
    ActiveVorplin p{};
    p.displayObject.objectType = species;
    for (u16 id : anchors) {
        p.displayObject.anchors[p.displayObject.anchorCount++] = {id, {static_cast<f32>(id), 0.0f, 0.0f}};
    }
    return p;
}

f32 BoneX(ActiveVorplin* p, s16 anchor) {
    // Starts at -1, so a lookup that leaves the output untouched cannot pass for the origin.
    Vec3f out = {-1, -1, -1};
    BattleAnim_GetOwnerBonePosition(p, anchor, &out);
    return out.x;
}

TEST(OwnerBones, SpeciesRulesPickAnchorNine) {
    struct Case {
        s16 species;
        s16 anchor;
        f32 expected;
    };
    // For 95, 115 and 82 a request for the body gives anchor 9, while 95 and 82 keep an explicit
    // 5. Species 25 has no rule and gets what it asks for.
    const Case cases[] = {{95, 100, 9}, {95, 5, 5},     {115, 100, 9}, {82, 9, 9},   {82, 100, 9},
                          {82, 5, 5},   {25, 100, 100}, {25, 9, 9},    {25, 7, 100}, {95, 7, 9}};
    for (const Case& c : cases) {
        ActiveVorplin p = Participant(c.species, {5, 9, 100});
        // The species rule looks at the anchor asked for, before any fallback. Species 95 asking
        // for 7 matches no rule, finds no such anchor and lands on 100, so the 9 in its row is not
        // used.
        if (c.anchor == 7) {
            // A missing anchor falls back to the body; for species 95 that is no longer the body anchor asked.
            EXPECT_EQ(BoneX(&p, c.anchor), c.species == 95 ? 100.0f : c.expected) << c.species;
            continue;
        }
        EXPECT_EQ(BoneX(&p, c.anchor), c.expected) << c.species << " anchor " << c.anchor;
    }
}

TEST(OwnerBones, NoParticipantOrNoAnchorGivesTheOrigin) {
    EXPECT_EQ(BoneX(nullptr, 100), 0.0f);
    ActiveVorplin bare = Participant(25, {3});
    // Anchor 5 is missing and so is the body, and the one anchor present, 3, is not taken instead.
    EXPECT_EQ(BoneX(&bare, 5), 0.0f);
}

TEST(OwnerBones, SecondaryAnchorWithoutARequestAnchorIsTheAimPoint) {
    EffectWorld world;
    ActiveVorplin user = Participant(25, {4, 100});
    ActiveVorplin other = Participant(25, {100});
    BattleAnim_QueueMoveEffectScript(1, &user, &other, 4, BATTLE_ANIM_NO_ANCHOR);
    // No update runs here, so the test sets the current anchor itself.
    gBattleAnimQueue.battleAnimCurrentAnchor = 4;
    Vec3f at;
    BattleAnim_GetSecondaryOwnerAnchorPosition(&at);
    EXPECT_EQ(at.x, 4.0f);
    BattleAnim_QueueMoveEffectScript(1, &user, &other, BATTLE_ANIM_NO_ANCHOR, BATTLE_ANIM_NO_ANCHOR);
    Vec3f aim;
    BattleScene_GetParticipantAimPoint(&user, &aim);
    BattleAnim_GetSecondaryOwnerAnchorPosition(&at);
    EXPECT_EQ(at.x, aim.x);
    EXPECT_EQ(at.y, aim.y);
    EXPECT_EQ(at.z, aim.z);
}

TEST(OwnerBones, TertiaryBoneNineFallsBackToTheBody) {
    EffectWorld world;
    ActiveVorplin user = Participant(25, {100});
    ActiveVorplin other = Participant(25, {100});
    BattleAnim_QueueMoveEffectScript(1, &user, &other, 0, 0);
    Vec3f at;
    BattleAnim_GetTertiaryOwnerBone9Position(&at);
    EXPECT_EQ(at.x, 100.0f);
    // Overwrites the participant in place. The queue refers to it by address, so the next lookup
    // sees the new anchors without another request.
    other = Participant(25, {9, 100});
    BattleAnim_GetTertiaryOwnerBone9Position(&at);
    EXPECT_EQ(at.x, 9.0f);
}

TEST(OwnerBones, RequestOwnersBodiesFollowTheSpeciesRule) {
    EffectWorld world;
    ActiveVorplin user = Participant(115, {9, 100});
    ActiveVorplin other = Participant(30, {9, 100});
    // An end request makes the second participant the current owner, so species 30 keeps its body
    // at 100 while the user, species 115, is moved to 9.
    BattleAnim_QueueMoveEffectEnd(1, &user, &other, 0, 0);
    Vec3f current, secondary;
    BattleAnim_GetCurrentOwnerBonePosition(&current);
    BattleAnim_GetSecondaryOwnerBonePosition(&secondary);
    EXPECT_EQ(current.x, 100.0f);
    EXPECT_EQ(secondary.x, 9.0f);
    EXPECT_EQ(BattleAnim_IsCurrentOwnerSpecies(30), 1);
    EXPECT_EQ(BattleAnim_IsCurrentOwnerSpecies(115), 0);
}

} // namespace
