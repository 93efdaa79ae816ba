#ifndef GAME_BATTLE_BATTLE_FAULTS_H
#define GAME_BATTLE_BATTLE_FAULTS_H

/* What the battle does with game, save or case data that would make it read outside a table, divide by zero or
 * draw random numbers without end: it bounds the value, goes on with a fallback and says so in the log, once for
 * each kind of fault until the battle's state is reset. */

#include <spdlog/spdlog.h>

#include <cstddef>
#include <utility>

enum class BattleFault {
    EndlessDraw,      // a draw repeated until a value that may never come
    EndlessHandOver,  // a move handing over to moves that hand over again
    MoveId,           // a move id outside 1 to 165 used as an index
    Species,          // a species or model number outside its table
    SleepTurnsIndex,  // a team member x 3 + roster index past the six sleep counters
    StatStage,        // a stat stage outside 1 to 13
    MoveSlot,         // a move slot outside 0 to 3
    RosterIndex,      // a roster index or team member past the rosters
    TypeChartEnd,     // a type chart without its end mark
    ZeroDivisor,      // a divisor of 0 from a roster, the ROM or the case
    LongText,         // a message text or name longer than its room
    MissingText,      // a message template or move name the ROM data does not give
    FormatArguments,  // a message template asking for other arguments than the texts it is given
    Handler,          // an effect handler the data names but the game does not know
    EffectList,       // an effect list entry past its table
    EffectRow,        // an effect id past its function table, or a row that names no known function
    ResourceList,     // a merged resource list longer than its 15 slots, or a source list without its end
    AssetId,          // an asset id outside 1 to 255 in a resource table
    MissingAsset,     // an effect asking for an asset that no loaded table gave
    SparkleEffect,    // a sparkle effect index outside the pool, as the -1 of a full pool
    NoBehaviour,      // a particle updated before any behaviour was given to it
    NoAnchorOwner,    // a particle anchored to its owner every frame but given none
    ZeroChain,        // a chain of 0 particles asked for, which takes 256
    TextureSize,      // a mirrored or wrapped texture smaller than 2 texels, which has no mask size
    BatchStep,        // a batched emission with a step below 1
    PaletteIndex,     // a palette colour, set entry or pair past the palette
    NoTintOwner,      // a tint of the owner's model spawned while no participant owned the effects
    StageBackdrop,    // a backdrop asked for with a viewport under 2 rows or a stage without a backdrop texture
    DisplayListFull,  // a frame's display-list buffer without room for an effect's matrices or vertices
    UnmappedCall,     // a callback named by console address that the lifted function table does not map
    StateRow,         // a state row number past the row table
    CueIndex,         // a cue index past the 184 cues of a species' record
    CueRecord,        // a species' cue, placement or asset record outside its table or the ROM
    StaleWait,        // a one-frame wait polled after its frame has passed, which can no longer end
    NoFighter,        // a computer decision asked for while none of its creatures can fight
    ShotList,         // an idle-camera shot list read to its room without its end mark
    NoIdleShot,       // an idle-camera shot list with no shot while both participants are unavailable
    ControllerPort,   // a roster's controller port outside 0 to 3, which commands with no pad
    ComDecision,      // a computer or script decision naming a slot without a move or a creature
    RosterCount,      // a roster's creature count past its six places
    DifficultyIndex,  // a rule category or mode selection past its difficulty table
    PhaseFreeze,      // a turn phase with no presentation (19, 24, past 35), which never moves the turn on
    DemoStepEntry,    // a demo script entry past its step tables or without a step record
    SettlingCamera,   // an intro camera whose predicted motion does not come to rest within its frame limit
    EndlessTurn,      // a turn whose actions hand over to a side that already had its pass
    NeedleKind,       // a needle particle asked for with a kind other than 1 or 2, which has no behaviour
    DescriptorNumber, // a particle descriptor number past the battle data's 86 records
    TextureAddress,   // an effect model's console texture address that no loaded data holds
    FragmentData,     // battle-fragment data (descriptors, palette, quads, camera constants) the lifting does not give
    NoEffectCamera,   // a model held in front of the camera before the effects have a camera
    DemoScript,       // a demo or attract script pointer or record outside its data, or a script without its end
    DemoCredits,      // a credits page past the last end marker, or a credits colour index past its table
    ShowcaseSlot,     // a showcase roster slot without a creature, which no model load would ever answer
    kCount
};

namespace BattleFaults {
// True the first time `kind` is claimed since the last reset.
bool Claim(BattleFault kind);
// Every kind may be logged again.
void Reset();
} // namespace BattleFaults

template <typename... Args>
void Battle_ReportFault(BattleFault kind, spdlog::format_string_t<Args...> format, Args&&... args) {
    if (BattleFaults::Claim(kind)) {
        SPDLOG_WARN(format, std::forward<Args>(args)...);
    }
}

#endif
