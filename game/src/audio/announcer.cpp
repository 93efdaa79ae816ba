/*
 * Chooses spoken battle comments and plays them one at a time. Setters record HP, remaining counts
 * and marks in gAnnouncer; the comment functions turn these, the turn number and readings of the
 * console count into a line number for Announcer_QueueLine. Audio_UpdateBattleAudioFrame, called
 * once a frame, starts the next queued line when the last has ended and adds prompts when a turn
 * drags on. Announcer_CallMove starts its clips directly, past the queue. Shared switches and
 * sound banks live in gSoundData. HP must be set before the comment that depends on it.
 */
#include "game/audio/announcer.h"

#include "game/audio/audio_effects.h"
#include "game/audio/audio_sound_data.h"
#include "game/audio/block_relocate.h"
#include "game/audio/player/player_control.h"
#include "lumo/utils/StateRecords.h"
#include "port/os/port_os.h"

#include <algorithm>
#include <cstdlib>

AnnouncerState gAnnouncer;
[[maybe_unused]] const bool kAnnouncerRegistered = Lumo::StateRecords::Register("battle announcer", gAnnouncer);

namespace {

// Returned by func_800383DC when nothing was started. The frame update then keeps the line queued
// and tries again.
constexpr u32 kPlayerBusy = 0xFFFFFFFFu;
constexpr u32 kLastClipMove = 165;

// A seam with its own default, kept beside the record; the reset sets the default back.
BattleAnnouncer::DrawSource sAnnouncerDraw = port_osGetCount;

// A fresh reading of the console count.
u32 DrawCount() {
    return sAnnouncerDraw();
}

// Each call takes a new reading, so two tests of the same bit within one decision can give
// different answers.
bool DrawHasBit(u32 bit) {
    return (DrawCount() >> bit & 1) != 0;
}

// The queue may refuse the line without a sign to the caller, so marks set after this call change
// even when nothing will be heard.
void SayLine(s32 line) {
    Announcer_QueueLine(line, 0.0f, 128);
}

// Returns 0 while the effect bank is absent, the same value the handle fields use for no sound.
s32 StartBattleEffect(s32 index, s32 volume = 128) {
    if (gSoundData.D_800B41A4 == nullptr) {
        return 0;
    }
    return func_8003834C(gSoundData.D_800B4188, gSoundData.D_800B41A4, index, volume, 128, 0, -1);
}

// The maximum must not be zero, so callers run FixMaximumHp first. The result is cut off, not
// rounded: 1 of 300 gives 0 percent although HP is left, which is why callers also test the HP
// itself. A negative HP would turn into a huge unsigned value.
u32 HpPercent(s32 hp, s32 max) {
    return static_cast<u32>(hp) * 100u / static_cast<u32>(max);
}

// A side with no maximum counts as full at 100 of 100, which overwrites its HP as well.
void FixMaximumHp() {
    for (int side = 0; side < 2; side++) {
        if (gAnnouncer.D_800FD6A8[side] == 0) {
            gAnnouncer.D_800FD698[side] = 100;
            gAnnouncer.D_800FD6A8[side] = 100;
        }
    }
}

bool BothRemainAtLeast2() {
    return gAnnouncer.D_800FD6B4[0] >= 2 && gAnnouncer.D_800FD6B4[1] >= 2;
}

// The turn-start rule on remaining counts; `needDraw` asks for a further draw before line 93.
void RemainingCountRule(bool needDraw) {
    const s32 r0 = gAnnouncer.D_800FD6B4[0];
    const s32 r1 = gAnnouncer.D_800FD6B4[1];
    const bool bigTeams = gAnnouncer.D_800FD6B2[0] >= 3 && gAnnouncer.D_800FD6B2[1] >= 3;
    if (std::abs(r0 - r1) >= 4 && bigTeams) {
        SayLine(88);
    } else if (r0 <= 2 && r1 <= 2 && bigTeams) {
        SayLine(90);
    } else if (gAnnouncer.D_80077578 != 1) {
        SayLine(52);
        gAnnouncer.D_80077578 = 1;
    } else if (!needDraw || DrawHasBit(1)) {
        SayLine(93);
        gAnnouncer.D_80077578 = 2;
    }
}

void KnockedOutRule() {
    if (gAnnouncer.D_80077578 == 1) {
        SayLine(93);
        gAnnouncer.D_80077578 = 2;
    } else {
        SayLine(52);
        gAnnouncer.D_80077578 = 1;
    }
}

// The comment when a turn's command phase begins.
void TurnStartComment() {
    const u32 turn = gAnnouncer.D_80077548;
    // Must come before the percentages, which divide by the maximum.
    FixMaximumHp();
    const u32 p0 = HpPercent(gAnnouncer.D_800FD698[0], gAnnouncer.D_800FD6A8[0]);
    const u32 p1 = HpPercent(gAnnouncer.D_800FD698[1], gAnnouncer.D_800FD6A8[1]);
    const u32 d = p0 > p1 ? p0 - p1 : p1 - p0;
    const bool sideDown = gAnnouncer.D_800FD698[0] == 0 || gAnnouncer.D_800FD698[1] == 0;
    auto both = [&](u32 lo, u32 hi) { return p0 >= lo && p0 <= hi && p1 >= lo && p1 <= hi; };
    if (sideDown) {
        if (turn <= 3) {
            SayLine(89);
        } else if (turn >= 21 && gAnnouncer.D_800FD6B4[0] <= 2 && gAnnouncer.D_800FD6B4[1] <= 2 &&
                   gSoundData.D_80077540 == 8) {
            SayLine(108);
        } else {
            KnockedOutRule();
        }
        gAnnouncer.D_80077598 = 800;
        gAnnouncer.D_8007759C = 1;
        return;
    }
    if (DrawHasBit(0) && d >= 51) {
        SayLine(48);
        return;
    }
    if (turn <= 3) {
        if (DrawHasBit(2) && p0 <= 20 && p1 <= 20) {
            SayLine(DrawHasBit(0) ? 45 : 89);
        } else if (p0 >= 91 && p1 >= 91 && gAnnouncer.D_800FD6B6[0] == 0 && gAnnouncer.D_800FD6B6[1] == 0) {
            SayLine(51);
        }
        return;
    }
    if (DrawHasBit(2) && p0 <= 20 && p1 <= 20) {
        SayLine(45);
        return;
    }
    if (turn <= 20) {
        // The upper limit of 99 leaves out a side at full HP, so both must have lost a little.
        if (DrawHasBit(3) && both(81, 99)) {
            SayLine(gAnnouncer.D_800FD6B6[0] != 0 || gAnnouncer.D_800FD6B6[1] != 0 ? 44 : 94);
        } else if (DrawHasBit(1)) {
            RemainingCountRule(true);
        } else if (DrawHasBit(0) && gAnnouncer.D_80077578 != 2) {
            SayLine(93);
            gAnnouncer.D_80077578 = 2;
        } else if (DrawHasBit(1) && gAnnouncer.D_80077578 != 1) {
            // Bit 1 was clear in the earlier test, but this is a new reading, so the branch can
            // still be reached.
            SayLine(52);
            gAnnouncer.D_80077578 = 1;
        } else if (DrawHasBit(6)) {
            SayLine(53);
            gAnnouncer.D_80077578 = 0;
        }
        return;
    }
    // From turn 21 every path below picks a line: RemainingCountRule(false) needs no further draw
    // and the last branch has no condition. Turns 4 to 20 can stay silent.
    if (DrawHasBit(3) && both(61, 99)) {
        SayLine(d > 9 ? 44 : 87);
    } else if (DrawHasBit(1)) {
        RemainingCountRule(false);
    } else if (DrawHasBit(1) && gAnnouncer.D_80077578 != 1) {
        SayLine(52);
        gAnnouncer.D_80077578 = 1;
    } else if (DrawHasBit(0) && gAnnouncer.D_80077578 != 2) {
        SayLine(93);
        gAnnouncer.D_80077578 = 2;
    } else {
        SayLine(53);
        gAnnouncer.D_80077578 = 0;
    }
}

// Step 6 and 7 of a move comment: the mover is healthy or down.
void HealthyMoverComment(u32 side, bool first) {
    // Reached with the mover at 50 percent or more, or at 0 HP, where finishing is false. The
    // opponent's remaining count and team size choose the group of lines, and cases that find no
    // match there fall through to the choice by move order and turn at the end.
    const u32 other = side ^ 1;
    const s32 own = gAnnouncer.D_800FD698[side];
    const s32 foe = gAnnouncer.D_800FD698[other];
    const u32 foePct = HpPercent(foe, gAnnouncer.D_800FD6A8[other]);
    const bool finishing = own > 0 && foePct < 21;
    if (gAnnouncer.D_800FD6B4[other] > 2) {
        if (finishing) {
            SayLine(57);
            return;
        }
    } else if (gAnnouncer.D_800FD6B2[other] < 3) {
        if (finishing) {
            SayLine(64);
            return;
        }
    } else {
        if (foe <= 29) {
            SayLine(70);
        } else if (!DrawHasBit(0)) {
            SayLine(54);
        } else if (first) {
            SayLine(DrawHasBit(0) ? 66 : 67);
        } else {
            SayLine(68);
        }
        return;
    }
    if (!first) {
        SayLine(68);
    } else if (gAnnouncer.D_80077548 <= 1) {
        SayLine(65);
    } else if (gAnnouncer.D_80077548 == 2) {
        SayLine(67);
    } else {
        SayLine(DrawHasBit(0) ? 66 : 67);
    }
}

// The handle is cleared only if its sound still plays; otherwise it stays as it was.
void FadeVoiceClip(s32* handle, s32 frames) {
    if (Audio_SoundPlays(*handle)) {
        func_80037AC4(*handle, frames);
        *handle = 0;
    }
}

// Nothing is faded or stopped here. A sound still playing can no longer be reached through these
// fields.
void ForgetAnnouncerHandles() {
    std::fill(std::begin(gAnnouncer.D_800FD670), std::end(gAnnouncer.D_800FD670), 0);
    gAnnouncer.D_80077590 = 0;
    gAnnouncer.D_800775A4 = 0;
    gAnnouncer.D_800775A0 = 0;
    gAnnouncer.D_800FD6BC = 0;
    gAnnouncer.D_800775A8 = 0;
    gAnnouncer.D_800FD738 = 0;
    std::fill(std::begin(gAnnouncer.clipBufferHandles), std::end(gAnnouncer.clipBufferHandles), 0);
}

// Announcer_SetActive(0) clears only some of these marks. D_8007755C, D_80077560, D_80077578 and
// D_80077580 last from turn to turn until this runs or a comment changes them.
void ClearAnnouncerMarks() {
    gAnnouncer.D_8007755C = 0;
    gAnnouncer.D_80077560 = 0;
    gAnnouncer.D_80077564 = 0;
    gAnnouncer.D_80077568 = 0;
    gAnnouncer.D_8007756C = 0;
    gAnnouncer.D_80077570 = 0;
    gAnnouncer.D_80077574 = 0;
    gAnnouncer.D_80077578 = 0;
    gAnnouncer.D_8007757C = 0;
    gAnnouncer.D_80077580 = 0;
}

} // namespace

extern "C" {

void Announcer_Reset(s32 mode, u32 team_size) {
    // Comes first because it needs the old handles to fade their sounds. It also adds one to the
    // turn number, so D_80077548 has to be zeroed after it.
    Announcer_SetActive(0);
    gAnnouncer.D_80077590 = 0;
    gAnnouncer.D_800FD738 = 0;
    gSoundData.D_80077540 = static_cast<u8>(mode);
    gAnnouncer.D_80077548 = 0;
    gAnnouncer.D_80077550 = 0;
    Announcer_ClearQueue();
    for (int side = 0; side < 2; side++) {
        gAnnouncer.D_800FD6B0[side] = 0;
        gAnnouncer.D_800FD698[side] = 100;
        gAnnouncer.D_800FD6A0[side] = 100;
        gAnnouncer.D_800FD6A8[side] = 100;
        // A non-zero mode sets the remaining count alone and leaves D_800FD6B2 as it was. In mode
        // 0 a team size of 1 to 5 gives 6, and 0 or anything above 5 gives 12.
        if (mode != 0) {
            gAnnouncer.D_800FD6B4[side] = 6;
        } else {
            const u8 units = team_size >= 1 && team_size <= 5 ? 6 : 12;
            gAnnouncer.D_800FD6B2[side] = units;
            gAnnouncer.D_800FD6B4[side] = units;
        }
        gAnnouncer.D_800FD6B6[side] = 0;
    }
    gSoundData.D_8007754C = 0;
    gAnnouncer.D_80077598 = 0;
    gAnnouncer.D_8007759C = 0;
    gAnnouncer.D_800775A4 = 0;
    gAnnouncer.D_800775A0 = 0;
    gAnnouncer.D_800FD6BC = 0;
    gAnnouncer.D_800FD6B8 = 0;
    ClearAnnouncerMarks();
    gAnnouncer.D_80077554 = 0;
    gSoundData.D_8007753C = 0;
    gSoundData.D_80077530 = 0;
}

// Waiting lines are kept while disabled and can play once enabled again; new ones are refused.
void Announcer_SetEnabled(s32 enabled) {
    gSoundData.D_80077538 = enabled != 0 ? 1 : 0;
}

void Announcer_SetTeamSizes(s32 side0_count, s32 side1_count) {
    // Both fields hold twice the given count, so 3 is stored as 6. The limits in the comment rules
    // compare against these doubled numbers.
    gAnnouncer.D_800FD6B2[0] = gAnnouncer.D_800FD6B4[0] = static_cast<u8>(side0_count * 2);
    gAnnouncer.D_800FD6B2[1] = gAnnouncer.D_800FD6B4[1] = static_cast<u8>(side1_count * 2);
}

void Announcer_SetHp(u32 side, s32 hp, s32 max_hp) {
    if (side > 1) {
        return;
    }
    // The HP before this call is kept so that Announcer_CommentOnHpChange can work out the drop.
    gAnnouncer.D_800FD6A0[side] = gAnnouncer.D_800FD698[side];
    gAnnouncer.D_800FD698[side] = hp;
    gAnnouncer.D_800FD6A8[side] = max_hp;
    if (hp == 0) {
        gAnnouncer.D_80077560 = gAnnouncer.D_800FD6A0[side] == max_hp ? 1 : 0;
        // Each call with zero HP counts again, even if the side was already at zero, and the
        // remaining count stops at 0.
        if (gAnnouncer.D_800FD6B4[side] > 0) {
            gAnnouncer.D_800FD6B4[side]--;
        }
        gAnnouncer.D_800FD6B6[side]++;
        // Stays set until this side's next Announcer_CommentOnMove, which uses it up.
        gAnnouncer.D_800FD6B0[side] = 1;
    }
}

s32 Announcer_GetHp(u32 side) {
    return side > 1 ? -1 : gAnnouncer.D_800FD698[side];
}

s32 Announcer_GetMaxHp(u32 side) {
    return side > 1 ? -1 : gAnnouncer.D_800FD6A8[side];
}

s32 Announcer_GetRemainingCount(u32 side) {
    return side > 1 ? -1 : gAnnouncer.D_800FD6B4[side];
}

void Announcer_SetActive(u32 enable) {
    if (enable == 0) {
        gSoundData.D_8007754C = 0;
        func_80037AC4(gAnnouncer.D_800775A4, 120);
        func_80037AC4(gAnnouncer.D_800775A0, 120);
        for (s32& clip : gAnnouncer.D_800FD670) {
            if (Audio_SoundPlays(clip)) {
                func_800386E4(clip, 15);
                clip = 0;
            }
        }
        gAnnouncer.D_800775A4 = 0;
        gAnnouncer.D_800775A0 = 0;
        gAnnouncer.D_800FD6BC = 0;
        gAnnouncer.D_800FD6B8 = 0;
        gAnnouncer.D_8007759C = 0;
        gAnnouncer.D_80077564 = 0;
        gAnnouncer.D_80077568 = 0;
        gAnnouncer.D_8007756C = 0;
        gAnnouncer.D_80077570 = 0;
        gAnnouncer.D_80077574 = 0;
        gAnnouncer.D_8007757C = 0;
        gAnnouncer.D_80077550 = 0;
        // Every call with 0 counts a turn, even if the announcer was not active, so call it once
        // per turn.
        gAnnouncer.D_80077548++;
        return;
    }
    // A second enable during the same turn changes nothing, so the idle counter is not restarted.
    if (gSoundData.D_80077528 != 0 || gSoundData.D_8007754C != 0) {
        return;
    }
    gSoundData.D_8007754C = 1;
    gAnnouncer.D_80077598 = 0;
    gAnnouncer.D_800775A4 = 0;
    gAnnouncer.D_800775A0 = 0;
    gAnnouncer.D_800775A4 = StartBattleEffect(24);
    // The turn number is 0 until the first deactivation, so the opening turn gets no comment here.
    if (gAnnouncer.D_80077548 != 0) {
        TurnStartComment();
    }
}

void Announcer_QueueLine(s32 line_id, f32 delay, s32 volume) {
    // At most two lines wait at a time. Later ones are dropped, not postponed, so the earliest
    // comments win.
    if (gSoundData.D_80077528 != 0 || gSoundData.D_80077538 == 0 || gSoundData.D_8007753C != 0 ||
        gAnnouncer.D_80077558 >= 2) {
        return;
    }
    QueuedEntry80043CE8& entry = gAnnouncer.D_800FD6C0[gAnnouncer.D_8007758C];
    entry.id = line_id;
    entry.value = delay;
    // The usual volume of 128 gives 240, and 144 would give 256, which is held at 255. A sum below
    // zero wraps to a large unsigned value and ends at 255 too.
    const u32 level = static_cast<u32>(volume + 112);
    entry.level = level >= 256 ? 255 : level;
    gAnnouncer.D_80077558++;
    gAnnouncer.D_8007758C = (gAnnouncer.D_8007758C + 1) % ANNOUNCER_QUEUE;
}

void Announcer_CommentOnMove(u32 side) {
    if (side > 1) {
        return;
    }
    // Has to be read before the increment below. The count restarts when the turn is deactivated.
    const bool first = gAnnouncer.D_80077550 == 0;
    gAnnouncer.D_80077550++;
    // Announcer_CommentOnHpChange uses this to tell the mover's own HP changes from the
    // opponent's.
    gAnnouncer.D_80077554 = static_cast<u8>(side);
    gAnnouncer.D_80077564 = 0;
    gAnnouncer.D_8007756C = 0;
    gAnnouncer.D_80077574 = 0;
    gAnnouncer.D_80077580 = 0;
    gAnnouncer.D_80077570 = 1;
    FixMaximumHp();
    const u32 other = side ^ 1;
    const s32 own = gAnnouncer.D_800FD698[side];
    if (gAnnouncer.D_800FD6B0[side] != 0) {
        gAnnouncer.D_8007756C = 1;
        gAnnouncer.D_800FD6B0[side] = 0;
        if (gAnnouncer.D_800FD6B4[side] <= 2 && gAnnouncer.D_800FD6B2[side] >= 3) {
            SayLine(own > 49 ? 55 : 84);
            return;
        }
        if (gAnnouncer.D_800FD6B4[side] < gAnnouncer.D_800FD6B4[other] && gAnnouncer.D_800FD6B2[side] >= 3) {
            SayLine(109);
            return;
        }
    }
    const u32 ownPct = HpPercent(own, gAnnouncer.D_800FD6A8[side]);
    if (ownPct >= 21 && ownPct <= 49) {
        SayLine(!DrawHasBit(0) ? 32 : first ? 66 : 68);
    } else if (ownPct >= 6 && ownPct <= 20) {
        SayLine(!DrawHasBit(0) ? 33 : first ? 66 : 68);
    } else if (ownPct <= 5 && own > 0) {
        // Zero HP is kept out by own > 0 and goes to the last branch. The mask 0x11 passes if bit
        // 0 or bit 4 is set.
        if (gAnnouncer.D_800FD6B4[side] <= 2 && (DrawCount() & 0x11) != 0) {
            SayLine(84);
        } else {
            SayLine(DrawHasBit(4) ? 66 : 56);
        }
    } else {
        HealthyMoverComment(side, first);
    }
}

void Announcer_CommentOnHpChange(u32 side) {
    if (side > 1 || gAnnouncer.D_800FD698[side] == 0) {
        return;
    }
    const s32 hp = gAnnouncer.D_800FD698[side];
    if (side == gAnnouncer.D_80077554) {
        if (hp <= 29 && gAnnouncer.D_80077570 != 0) {
            SayLine(106);
        }
        gAnnouncer.D_80077570 = 0;
        return;
    }
    const s32 drop = gAnnouncer.D_800FD6A0[side] - hp;
    gAnnouncer.D_800FD6A0[side] = hp;
    if (drop <= 0) {
        return;
    }
    if (hp <= 9) {
        SayLine(34);
        StartBattleEffect(26);
    } else if (gAnnouncer.D_8007755C != 0) {
        // Side messages 29, 30, 41 and 42 set this mark. It silences one HP comment, unless HP is
        // at 9 or below.
        gAnnouncer.D_8007755C = 0;
    } else if (drop <= 14) {
        if ((DrawCount() & 0x11) != 0 || gAnnouncer.D_80077548 <= 1) {
            SayLine(63);
            gAnnouncer.D_80077564 = 1;
        }
    } else if (drop <= 59) {
        if (DrawHasBit(0) || gAnnouncer.D_80077548 <= 1) {
            SayLine(61);
            gAnnouncer.D_80077564 = 1;
        }
    } else {
        SayLine(62);
    }
}

void Announcer_CommentOnSideMessage(s32 kind) {
    switch (kind) {
    case 3:
        if (gAnnouncer.D_80077560 != 0 && gAnnouncer.D_8007757C == 0) {
            SayLine(69);
            gAnnouncer.D_80077560 = 0;
        } else {
            SayLine(29);
        }
        StartBattleEffect(26);
        break;
    case 5:
    case 7:
        if (gAnnouncer.D_8007756C != 0) {
            SayLine(86);
            gAnnouncer.D_8007756C = 0;
        } else if (gAnnouncer.D_80077568 == 0) {
            SayLine(58);
        }
        break;
    case 6:
        SayLine(38);
        StartBattleEffect(26, 112);
        break;
    case 8:
    case 9:
    case 10:
    case 16:
        SayLine(58);
        break;
    case 14:
        SayLine(73);
        break;
    case 15:
        SayLine(104);
        break;
    case 18:
        SayLine(77);
        break;
    case 19:
        SayLine(DrawHasBit(0) ? 80 : 103);
        break;
    case 25:
    case 27:
        SayLine(76);
        break;
    case 26:
        SayLine(59);
        gAnnouncer.D_80077580 = 1;
        break;
    case 29:
        SayLine(25);
        // The handle is kept so that message 42 can fade this effect. D_800FD6B8 tells message 41
        // not to start effect 26 a second time.
        gAnnouncer.D_800FD6BC = StartBattleEffect(26);
        gAnnouncer.D_800FD6B8 = 1;
        gAnnouncer.D_8007755C = 1;
        break;
    case 30:
        SayLine(26);
        StartBattleEffect(26);
        gAnnouncer.D_8007755C = 1;
        break;
    case 31:
        SayLine(81);
        gAnnouncer.D_80077574 = 1;
        break;
    case 32:
        SayLine(60);
        break;
    case 33:
    case 34:
    case 35:
    case 36:
        // Fades the earlier run of effect 15 so that repeated messages do not pile up.
        func_80037AC4(gAnnouncer.D_800775A8, 80);
        gAnnouncer.D_800775A8 = StartBattleEffect(15);
        break;
    case 37:
    case 38:
    case 39:
    case 40:
        if (BothRemainAtLeast2()) {
            SayLine(31);
        }
        break;
    case 41:
        SayLine(27);
        if (gAnnouncer.D_800FD6B8 == 0) {
            StartBattleEffect(26);
        }
        gAnnouncer.D_8007755C = 1;
        break;
    case 42:
        if (BothRemainAtLeast2()) {
            SayLine(28);
        }
        func_80037AC4(gAnnouncer.D_800FD6BC, 60);
        gAnnouncer.D_800FD6BC = 0;
        StartBattleEffect(28);
        gAnnouncer.D_8007755C = 1;
        gAnnouncer.D_80077564 = 1;
        break;
    case 43:
    case 44:
        // Message 26 sets this mark, which silences these two kinds until the next move.
        if (gAnnouncer.D_80077580 == 0) {
            SayLine(kind == 43 ? 105 : 91);
        }
        break;
    case 45:
        SayLine(30);
        break;
    case 46:
        SayLine(78);
        break;
    default:
        break;
    }
}

void Announcer_CommentOnMessage(s32 kind) {
    if (kind < 0 || kind > 87) {
        return;
    }
    switch (kind) {
    case 2:
    case 11:
        SayLine(kind == 2 ? 36 : 37);
        if (DrawHasBit(0)) {
            SayLine(47);
            gAnnouncer.D_80077568 = 1;
        }
        StartBattleEffect(26);
        return;
    case 9:
    case 74:
    case 77:
    case 79:
    case 87: {
        const s32 line = kind == 9 ? 39 : kind == 74 ? 43 : kind == 77 ? 42 : kind == 79 ? 40 : 41;
        SayLine(line);
        StartBattleEffect(26);
        return;
    }
    case 4:
    case 5:
    case 10:
    case 12:
    case 58:
    case 59:
    case 61:
    case 69:
        if (gAnnouncer.D_80077564 == 0) {
            SayLine(92);
        }
        return;
    case 66:
        if (gAnnouncer.D_80077564 == 0) {
            SayLine(71);
        }
        return;
    case 13:
    case 19:
        if (gAnnouncer.D_80077574 != 0) {
            // Side message 31 has already been spoken for, so one of these messages is swallowed
            // and the next speaks again.
            gAnnouncer.D_80077574 = 0;
        } else {
            SayLine(95);
        }
        return;
    case 14:
    case 20:
        SayLine(96);
        return;
    case 15:
    case 21:
        SayLine(97);
        return;
    case 16:
    case 22:
        SayLine(98);
        return;
    case 17:
    case 23:
        SayLine(99);
        return;
    case 18:
    case 24:
        SayLine(100);
        return;
    case 25:
    case 38:
    case 41:
    case 46:
    case 62:
    case 63:
    case 68:
        SayLine(76);
        return;
    case 54:
    case 81:
        SayLine(101);
        return;
    case 56:
        SayLine(72);
        return;
    case 64:
    case 72:
        SayLine(107);
        return;
    case 67:
        SayLine(59);
        return;
    case 83:
        SayLine(102);
        return;
    case 7:
    case 8:
    case 42:
    case 43:
    case 44:
    case 47:
    case 48:
    case 49:
    case 50:
    case 51:
    case 52:
    case 57:
    case 71:
    case 75:
    case 76:
        return;
    default:
        break;
    }
    if (kind >= 26 && kind <= 37) {
        if (gAnnouncer.D_80077564 == 0) {
            SayLine(92);
        }
        return;
    }
    // The fallback for kinds in range that no case names, such as 0 and 3.
    SayLine(60);
}

void Announcer_CommentOnBattleEnd(void) {
    if (gSoundData.D_80077540 == 8 && gAnnouncer.D_800FD6B4[0] >= 2) {
        SayLine(24);
        gSoundData.D_80077530 = 1;
        return;
    }
    SayLine(30);
    gSoundData.D_80077530 = 0;
    StartBattleEffect(26);
}

s32 Announcer_CallMove(u32 side, u32 move, u32 species, u32 event) {
    // The move number indexes the clip table below, so numbers above kLastClipMove must stop here.
    if (move > kLastClipMove || gSoundData.audioPortReady == 0 || gSoundData.D_80077528 != 0 ||
        gAnnouncer.D_80077534 != 0) {
        return 0;
    }
    if (species == 94 || species == 132) {
        return 0;
    }
    // Set before the remaining checks, so a call that fails further down still blocks later calls
    // until this is back at zero. Species 94 and 132 return before it.
    gAnnouncer.D_80077534 = 20;
    const u32 kind = event & 0xFF;
    const u32 detail = event >> 8 & 0xFF;
    if (species == 0 || species > SOUND_SPECIES || ((kind == 10 || kind == 11) && (detail == 16 || detail == 32)) ||
        side > 1) {
        return 0;
    }
    // Species numbers start at 1 and the table at 0. Zero was rejected above.
    const u8* clips = gSoundEffects.D_80077064[species - 1].clips;
    if (clips == nullptr) {
        return 0;
    }
    FadeVoiceClip(&gAnnouncer.D_800FD670[side], 10);
    // Kinds 1 and 5 silence both sides, not just the caller's.
    if (kind == 1 || kind == 5) {
        for (s32& clip : gAnnouncer.D_800FD670) {
            func_80037AC4(clip, 10);
            clip = 0;
        }
    }
    s32 clip = 0;
    // One byte per move packs three clip numbers. With 0x35, kinds 0, 2 and 3 take the upper four
    // bits and get 3, kind 4 takes bits 1 to 3 and gets 2, and kind 1 takes bit 0 and gets 1. Zero
    // means no clip.
    switch (kind) {
    case 0:
    case 2:
    case 3:
        clip = clips[move] >> 4;
        break;
    case 1:
        clip = clips[move] & 1;
        break;
    case 4:
        clip = clips[move] >> 1 & 7;
        break;
    case 11:
        FadeVoiceClip(&gAnnouncer.D_800FD670[side ^ 1], 10);
        // Kind 11 uses the entry of move 0 whatever move was passed.
        clip = clips[0] >> 4;
        break;
    default:
        // Kind 5 ends here: it has faded the clips and starts none.
        return 0;
    }
    if (clip == 0) {
        return 0;
    }
    gAnnouncer.D_800FD605 = static_cast<u8>((gAnnouncer.D_800FD605 + 1) % 5);
    // Five buffers are used in turn, each with the handle of the last clip played from it. That
    // handle goes to Audio_ReadBlockForReuse because the read replaces the data that clip was
    // using.
    s32& previous = gAnnouncer.clipBufferHandles[gAnnouncer.D_800FD605];
    AudioFxBlock* block = Audio_ReadBlockForReuse(&previous, gSoundData.D_800B417C, species, SOUND_DIR_CRY_DATA,
                                                  gSoundData.D_800B41D0[gAnnouncer.D_800FD605], SOUND_CLIP_BLOCK_BYTES);
    if (block == nullptr) {
        return 0;
    }
    const s32 handle = func_8003834C(gSoundData.D_800B4198, block, clip, 128, 128, 0, -1);
    // The same handle is stored twice: by buffer for reuse and by side for fading.
    previous = handle;
    gAnnouncer.D_800FD670[side] = handle;
    return handle;
}

void Audio_UpdateBattleAudioFrame(void) {
    if (gSoundData.audioPortReady == 0) {
        return;
    }
    // Equal read and write positions mean an empty queue. The next line waits until the last one
    // has ended.
    if (gSoundData.D_80077538 != 0 && gSoundData.D_8007753C == 0 && !Audio_SoundPlays(gAnnouncer.D_80077590) &&
        gAnnouncer.D_80077588 != gAnnouncer.D_8007758C && gPlayer.D_800B3CC8 == 0 && gSoundData.D_800B41A8 != nullptr) {
        const QueuedEntry80043CE8& entry = gAnnouncer.D_800FD6C0[gAnnouncer.D_80077588];
        const auto handle = static_cast<u32>(func_800383DC(gSoundData.D_800B418C, gSoundData.D_800B41A8, entry.id,
                                                           static_cast<s32>(entry.level), 128, 0, -1));
        // If the player is busy, the entry stays at the front and is tried again on the next
        // frame.
        if (handle != kPlayerBusy) {
            gAnnouncer.D_80077590 = static_cast<s32>(handle);
            gAnnouncer.D_80077588 = (gAnnouncer.D_80077588 + 1) % ANNOUNCER_QUEUE;
            gAnnouncer.D_80077558--;
        }
    }
    // Queued lines above still play while the announcer is inactive; only the idle prompts stop.
    if (gSoundData.D_8007754C == 0) {
        return;
    }
    const u32 t = gAnnouncer.D_80077598;
    const bool firstTurn = gAnnouncer.D_80077548 == 0;
    if (gAnnouncer.D_8007759C == 0 && t > (firstTurn ? 2600u : 1000u)) {
        SayLine(46);
        gAnnouncer.D_8007759C = 1;
    } else if (gAnnouncer.D_8007759C == 1 && t > (firstTurn ? 3200u : 1600u)) {
        SayLine(49);
        if (gAnnouncer.D_800775A0 == 0 && gSoundData.D_800B41A4 != nullptr) {
            const auto handle =
                static_cast<u32>(func_800383DC(gSoundData.D_800B4188, gSoundData.D_800B41A4, 25, 128, 128, 0, -1));
            gAnnouncer.D_800775A0 = handle == kPlayerBusy ? 0 : static_cast<s32>(handle);
        }
        gAnnouncer.D_8007759C = 2;
    } else if (!firstTurn && t > 2200) {
        SayLine(50);
        gAnnouncer.D_80077598 = 1000;
        gAnnouncer.D_8007759C = 1;
    } else if (firstTurn && t > 3800) {
        SayLine(50);
        gAnnouncer.D_80077598 = 2600;
        gAnnouncer.D_8007759C = 1;
    }
    gAnnouncer.D_80077598++;
}

// A line that is already playing goes on; only waiting ones are dropped.
void Announcer_ClearQueue(void) {
    gAnnouncer.D_80077558 = 0;
    gAnnouncer.D_80077588 = 0;
    gAnnouncer.D_8007758C = 0;
}

void Announcer_ClearState(void) {
    ForgetAnnouncerHandles();
    Announcer_ClearQueue();
    // The position moves on before it is used, so the next clip goes into buffer 1.
    gAnnouncer.D_800FD605 = 0;
}

} // extern "C"

void BattleAnnouncer::SetDrawSourceForTesting(DrawSource source) {
    // Passing null puts the console count back.
    sAnnouncerDraw = source != nullptr ? source : port_osGetCount;
}

void BattleAnnouncer::Reset() {
    // The draw source lies outside gAnnouncer, so clearing the record would not restore it. The
    // fields in gSoundData are left as they are.
    sAnnouncerDraw = port_osGetCount;
    gAnnouncer = {};
}
