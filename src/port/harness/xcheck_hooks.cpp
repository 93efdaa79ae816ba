/*
 * Feeds the game repeatable random numbers, writes a battle event log, and decides which frames
 * are pictured and when a frame starts. All of it works on one record, g: the first hook that
 * calls Init fills it from the switches and case files, and later hooks read it and move its
 * counters. Port_XcheckGameFrame advances the frame number that log lines, picture names and
 * pacing count from. Port_XcheckMoveAnim and Port_BattleBootPhase open the two kinds of picture
 * run, and the path hooks then hand out one file per wanted frame. SetGameSeams has to come before
 * the first Init, because parsing a case needs its field table.
 */
#include "port/harness/xcheck_hooks.h"

#include "lumo/utils/RegularFile.h"
#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"
#include "port/os/os_hooks.h"
#include "port/os/port_os.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

// The game's random-number trace switch, read when the harness starts; a C name the game's library reads, so beside
// the record, and the reset clears it.
s32 gPortXcheckTraceGuRandom = 0;

namespace Port::Xcheck {
namespace {

// Writes the cross-check event log into this file.
constinit Lumo::EnvSwitch sXcheckSwitch("PORT_XCHECK");
// Forces the game's random numbers from this seed (decimal, 0x hexadecimal or 0 octal).
constinit Lumo::EnvSwitch sXcheckRngSwitch("PORT_XCHECK_RNG");
// Reads this cross-check case file.
constinit Lumo::EnvSwitch sXcheckCaseSwitch("PORT_XCHECK_CASE");
// Plays the booted battle's intro (a number other than 0) or skips it (0), in place of the case file.
constinit Lumo::EnvSwitch sBattleIntroSwitch("PORT_BATTLE_INTRO");
// Turns the cross-check on, and Port_XcheckCom answers 1 to the battle code that asks.
constinit Lumo::EnvSwitch sXcheckComSwitch("PORT_XCHECK_COM");
// Reports every call of the graphics utilities' random function.
constinit Lumo::EnvSwitch sXcheckGuRandomSwitch("PORT_XCHECK_GURANDOM");
// Logs every sound effect in the event log.
constinit Lumo::EnvSwitch sXcheckSfxSwitch("PORT_XCHECK_SFX");
// Writes pictures of the first frames of every move animation into this folder.
constinit Lumo::EnvSwitch sXcheckAnimSwitch("PORT_XCHECK_ANIM");
// Frames captured per move animation (unset: 300).
constinit Lumo::EnvSwitch sXcheckAnimFramesSwitch("PORT_XCHECK_ANIM_FRAMES");
// Delays game frames to start at the retraces of this reference schedule file.
constinit Lumo::EnvSwitch sXcheckViTimingSwitch("PORT_XCHECK_VI_TIMING");
// Extra load waits to grant, per animation: numbers separated by commas.
constinit Lumo::EnvSwitch sXcheckLoadWaitSwitch("PORT_XCHECK_LOAD_WAIT");

constexpr uint32_t kGuRandomBattleSeed = 174823885;
// The random streams use keys 0 and 65536 (fn * 65536), so this key shares a stream with neither.
constexpr uint32_t kOsTimeStreamKey = 0x40;
// Stands for "no picture taken yet"; a real frame number here, even 0, could make the first
// picture look already taken.
constexpr unsigned long long kXcheckNone = ~0ull;
// A schedule that goes past this frame is refused as a whole, not cut short.
constexpr long long kMaxReferenceFrame = 1'000'000;

// Console threads call the hooks one at a time, and the first call comes during the game's start-up, before the
// main thread asks for capture paths: no lock.
struct XcheckState {
    bool read = false;
    bool force = false;
    bool com = false;
    uint32_t seed = 0;
    std::FILE* out = nullptr;
    // Not constant after parsing: the rules and each side's action list keep their read positions
    // in here, so playing a case again from its start needs Reset.
    CaseFile kase;
    int turns = 0;
    bool traceSfx = false;
    // Index of the next forced clock value; it goes back to 0 at game frame 1 and at each move
    // animation.
    uint32_t osTimeCalls = 0;
    // Stream key to the index of its next draw.
    std::map<uint32_t, uint32_t> calls;
    unsigned events = 0;
    std::string animDir;
    std::string animCur;
    int animFrames = 300;
    // Animations started so far, which is also the index of the next one.
    int animCount = 0;
    // Entry 0 is filler, so that the retrace of game frame n sits at index n.
    std::vector<uint64_t> referenceVi{0};
    uint64_t referencePortStart = 0;
    std::vector<int> loadWait;
    unsigned long long gameFrame = 0;
    unsigned long long animStart = 0;
    unsigned long long animLast = 0;
    bool animOn = false;
    bool boot = false;
    // Picture size asked for; a width of 0 leaves the picture at its own size.
    int dumpW = 0;
    int dumpH = 0;
    bool dumpStarted = false;
    bool dumpDone = false;
    unsigned long long dumpStart = 0;
    unsigned long long dumpLast = kXcheckNone;
    // Owns the text whose pointer Port_XcheckFramePath returns; the pointer holds until the next
    // path is built or Reset runs.
    std::string framePath;
    std::string battlePath;
    bool operator==(const XcheckState&) const = default;
};

XcheckState g;
[[maybe_unused]] const bool kXcheckRegistered = Lumo::StateRecords::Register("cross-check harness", g);

// Installed once at composition; kept across resets, so outside the record.
GameSeams sGameSeams;

// Case files and reference schedules: text of a few kilobytes.
constexpr uint64_t kMaxHarnessFileBytes = uint64_t{16} << 20;

// A missing file is passed over in silence; other failures print their reason, and the run goes on
// in both cases.
std::string ReadWhole(const char* path) {
    Lumo::RegularFile::Contents text = Lumo::RegularFile::Read(path, kMaxHarnessFileBytes);
    if (!text.Ok() && text.Result != Lumo::RegularFile::Problem::Missing) {
        std::fprintf(stderr, "[xcheck] not reading %s: it %s\n", path, text.Reason().c_str());
    }
    return std::move(text.Bytes);
}

// A seed in the file replaces the one already in g and turns forcing on, so a case file wins over
// PORT_XCHECK_RNG, which Init reads earlier.
void ReadCaseFile(const char* path) {
    ReadCase(ReadWhole(path), sGameSeams.crinFields, g.kase);
    if (g.kase.seed) {
        g.force = true;
        g.seed = *g.kase.seed;
        g.kase.seed.reset();
    }
}

// The format must hold exactly one %s, for the path. The process ends with status 2.
[[noreturn]] void BadSchedule(const char* format, const char* path) {
    std::fprintf(stderr, format, path);
    ExitProcessNow(2);
}

// Each line is "frame retrace", with frames counting 1, 2, 3 without gaps and retraces that may
// repeat but not fall. "1 10", "2 12", "3 12" is accepted; "3 11" as the last line ends the run,
// as does a blank line or a third field. Unlike a case file, a schedule that cannot be read also
// stops the run.
void ReadReferenceSchedule(const char* path) {
    const Lumo::RegularFile::Contents text = Lumo::RegularFile::Read(path, kMaxHarnessFileBytes);
    if (!text.Ok()) {
        std::fprintf(stderr, "[xcheck] cannot read reference VI schedule: %s (it %s)\n", path, text.Reason().c_str());
        ExitProcessNow(2);
    }
    std::istringstream in(text.Bytes);
    long long expected = 1;
    for (std::string line; std::getline(in, line); expected++) {
        std::istringstream fields(line);
        long long frame = 0;
        long long vi = 0;
        std::string extra;
        if (!(fields >> frame >> vi) || (fields >> extra) || frame != expected || frame > kMaxReferenceFrame ||
            vi < 0 || (frame >= 2 && static_cast<uint64_t>(vi) < g.referenceVi.back())) {
            BadSchedule("[xcheck] invalid reference VI schedule: %s\n", path);
        }
        g.referenceVi.push_back(static_cast<uint64_t>(vi));
    }
    // Only the filler entry is there, so the file had no lines.
    if (g.referenceVi.size() < 2) {
        BadSchedule("[xcheck] cannot read reference VI schedule: %s\n", path);
    }
}

// The PORT_BATTLE switches are applied after the case file, so they win over its values. A booted
// battle always runs with forced random numbers: with no seed from a switch or a case, it uses
// seed 1.
void ReadBattleBoot() {
    g.boot = true;
    ReadCaseFile(sBattleSwitch.CString());
    if (!g.force) {
        g.force = true;
        g.seed = 1;
    }
    CaseFile& c = g.kase;
    if (sBattleFramesSwitch.IsSet()) {
        c.dumpDir = sBattleFramesSwitch.Text();
    }
    if (sBattleEverySwitch.IsSet()) {
        c.dumpEvery = static_cast<int>(sBattleEverySwitch.Integer(1));
    }
    if (sBattleResSwitch.IsSet()) {
        c.dumpRes = sBattleResSwitch.Text();
    }
    if (sBattleMaxFramesSwitch.IsSet()) {
        c.maxFrames = static_cast<int>(sBattleMaxFramesSwitch.Integer(0));
    }
    if (sBattleIntroSwitch.IsSet()) {
        c.bootIntro = sBattleIntroSwitch.Integer(0) != 0;
    }
    // Port_XcheckWantDraw and Port_BattleFramePath divide by this, so it must not stay at 0.
    if (c.dumpEvery <= 0) {
        c.dumpEvery = 1;
    }
    // "640x480" fills both numbers. "640" alone would leave only a width, so anything short of two
    // numbers falls back to the picture's own size.
    if (std::sscanf(c.dumpRes.c_str(), "%dx%d", &g.dumpW, &g.dumpH) != 2) {
        g.dumpW = 0;
    }
    if (!c.dumpDir.empty()) {
        // Makes only the last folder of the path, so its parents must exist; a folder that is
        // already there is no problem, as the result is ignored.
        mkdir(c.dumpDir.c_str(), 0755);
    }
}

// Runs once until Reset clears the flag. The order settles which seed wins: with PORT_XCHECK_RNG
// at 5 and a case file seed of 7, the run uses 7, and a seed in the PORT_BATTLE file would replace
// that too.
void Init() {
    if (g.read) {
        return;
    }
    g.read = true;
    if (sXcheckSwitch.IsSet()) {
        std::string why;
        g.out = Lumo::RegularFile::OpenAnew(sXcheckSwitch.Text(), &why);
        if (g.out == nullptr) {
            std::fprintf(stderr, "[xcheck] cannot write the event log %s (%s)\n", sXcheckSwitch.CString(), why.c_str());
        }
    }
    if (sXcheckRngSwitch.IsSet()) {
        g.force = true;
        g.seed = static_cast<uint32_t>(std::strtoul(sXcheckRngSwitch.CString(), nullptr, 0));
    }
    if (sXcheckCaseSwitch.IsSet()) {
        ReadCaseFile(sXcheckCaseSwitch.CString());
    }
    // An empty PORT_BATTLE counts as not set.
    if (sBattleSwitch.IsSet() && !sBattleSwitch.Text().empty()) {
        ReadBattleBoot();
    }
    g.com = sXcheckComSwitch.IsSet();
    gPortXcheckTraceGuRandom = sXcheckGuRandomSwitch.IsSet() ? 1 : 0;
    g.traceSfx = sXcheckSfxSwitch.IsSet();
    if (sXcheckAnimSwitch.IsSet()) {
        g.animDir = sXcheckAnimSwitch.Text();
    }
    if (sXcheckAnimFramesSwitch.IsSet()) {
        g.animFrames = static_cast<int>(sXcheckAnimFramesSwitch.Integer(300));
    }
    if (sXcheckViTimingSwitch.IsSet()) {
        ReadReferenceSchedule(sXcheckViTimingSwitch.CString());
    }
    if (sXcheckLoadWaitSwitch.IsSet()) {
        std::istringstream waits(sXcheckLoadWaitSwitch.Text());
        for (std::string wait; std::getline(waits, wait, ',');) {
            // An item without a number reads as 0, so "2,,3" grants the second animation no waits
            // and keeps 3 for the third.
            g.loadWait.push_back(static_cast<int>(std::strtol(wait.c_str(), nullptr, 10)));
        }
    }
}

// The seed is the same each time, so the numbers drawn after a battle, move or animation starts do
// not depend on how many were drawn before. Without the installed function nothing happens.
void Reseed() {
    if (sGameSeams.guRandomSeed != nullptr) {
        sGameSeams.guRandomSeed(kGuRandomBattleSeed);
    }
}

// Names the symbol that dladdr finds for the address, or "?" when there is none. One leading
// underscore is dropped, so case rules must name the caller without it.
std::string CallerName(const void* caller) {
    Dl_info info{};
    if (caller == nullptr || dladdr(caller, &info) == 0 || info.dli_sname == nullptr) {
        return "?";
    }
    const char* name = info.dli_sname;
    return name[0] == '_' ? name + 1 : name;
}

unsigned long long Vi() {
    return static_cast<unsigned long long>(Port_ViTick());
}

// Appends two digits per byte, high half first: 0x3A becomes "3a". Null data appends nothing,
// which leaves that log field empty.
void Hex(std::string& out, const void* data, size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    if (data == nullptr) {
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; i++) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
}

// Several log lines (V, U, G, B and S) are written without a flush of their own, so the log is
// flushed before the process ends.
[[noreturn]] void EndRun() {
    if (g.out != nullptr) {
        std::fflush(g.out);
    }
    ExitProcessNow(0);
}

// A line with slot -1 speaks for every slot of its side.
bool CrinApplies(const CrinLine& line, int side, int slot) {
    return line.side == side && (line.slot == -1 || line.slot == slot);
}

} // namespace

void SetGameSeams(GameSeams seams) {
    sGameSeams = std::move(seams);
}

uint32_t StreamValue(uint32_t seed, uint32_t key, uint32_t k) {
    // The seed takes the high half, the index the low half, and the key is mixed in from bit 24
    // up. Key 0x40 lands on bit 30, so the clock stream stays apart from key 0 for indexes below
    // 2^30. As no earlier value enters, draws on one stream cannot shift another.
    uint64_t z = ((static_cast<uint64_t>(seed) << 32) | k) ^ (static_cast<uint64_t>(key) << 24);
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<uint32_t>(z);
}

// The log is closed first because the assignment drops the only pointer to it.
void Reset() {
    if (g.out != nullptr) {
        std::fclose(g.out);
    }
    g = {};
    gPortXcheckTraceGuRandom = 0;
}

// The hooks are the global C functions of the header, defined here beside the state they read.
extern "C" {

// A log that could not be opened does not count. Neither do load waits, a reference schedule or
// the no-music setting on their own, although their hooks still act.
int Port_XcheckEnabled(void) {
    Init();
    return g.out != nullptr || g.force || g.com || !g.animDir.empty() || !g.kase.crins.empty() || g.boot ? 1 : 0;
}

int Port_XcheckForcingRandom(void) {
    Init();
    return g.force ? 1 : 0;
}

int Port_XcheckCom(void) {
    Init();
    return g.com ? 1 : 0;
}

int Port_XcheckNoMusic(void) {
    Init();
    return g.kase.noMusic ? 1 : 0;
}

int Port_XcheckHasCase(void) {
    Init();
    return g.kase.crins.empty() ? 0 : 1;
}

int Port_XcheckRandom(int fn, int arg, int* out, const void* caller) {
    Init();
    if (!g.force || (fn != 0 && fn != 1)) {
        return 0;
    }
    const std::string name = CallerName(caller);
    const uint32_t key = static_cast<uint32_t>(fn) * 65536;
    // The index moves on even when a rule supplies the number below, so adding a rule leaves the
    // stream values of the other draws as they were.
    const uint32_t k = g.calls[key]++;
    uint32_t value = StreamValue(g.seed, key, k);
    Rule* chosen = nullptr;
    for (Rule& rule : g.kase.rules) {
        if (rule.fn != fn) {
            continue;
        }
        // A rule naming this caller beats one without a caller, wherever they stand. Among several
        // that name it the last wins; among those without a caller, the first.
        if (rule.caller == name || (rule.caller.empty() && chosen == nullptr)) {
            chosen = &rule;
        }
    }
    if (chosen != nullptr) {
        // A rule's values go round: 4 and 9 give 4, 9, 4, 9.
        value = chosen->values[chosen->next];
        chosen->next = (chosen->next + 1) % chosen->values.size();
    }
    if (g.out != nullptr) {
        std::fprintf(g.out, "R %s %u %d %u frame=%llu gf=%llu caller=%s\n", kRandomNames[fn], k, arg, value, Vi(),
                     g.gameFrame, name.c_str());
        std::fflush(g.out);
    }
    if (out != nullptr) {
        *out = static_cast<int>(value);
    }
    return 1;
}

// When forced, the result is a stream value below 2^32 that jumps up and down, not a time that
// rises from call to call.
u64 Port_XcheckOsGetTime(void) {
    Init();
    if (!g.force) {
        return port_osGetTime();
    }
    return StreamValue(g.seed, kOsTimeStreamKey, g.osTimeCalls++);
}

int Port_XcheckBattleStart(void) {
    Init();
    if (!g.force) {
        return 0;
    }
    // Both streams start again at index 0 in each battle; the rules keep their place in their
    // value lists.
    g.calls.clear();
    Reseed();
    return 1;
}

void Port_XcheckMoveStart(void) {
    Init();
    if (g.force) {
        Reseed();
    }
}

// Starts each animation from the same state, with the random function reseeded and the clock
// stream at index 0, whatever ran before it. With a picture folder set, it also opens a capture
// whose frame 0 is the current game frame.
void Port_XcheckMoveAnim(int side, int move) {
    Init();
    if (g.out != nullptr) {
        std::fprintf(g.out, "A %d move=%d side=%d frame=%llu gf=%llu\n", g.animCount, move, side, Vi(), g.gameFrame);
        std::fflush(g.out);
    }
    if (g.force) {
        Reseed();
    }
    g.osTimeCalls = 0;
    if (!g.animDir.empty()) {
        char name[32];
        // The fourth animation, playing move 57, gets "/m03_057".
        std::snprintf(name, sizeof(name), "/m%02d_%03d", g.animCount, move);
        g.animCur = g.animDir + name;
        mkdir(g.animDir.c_str(), 0755);
        mkdir(g.animCur.c_str(), 0755);
        g.animStart = g.gameFrame;
        g.animLast = kXcheckNone;
        g.animOn = true;
    }
    // Counted last, so that the log line and the folder name carry this animation's own index, and
    // also counted when no pictures are taken.
    g.animCount++;
}

// Uses up the waits of the animation that has not started yet. With "2,0,1", the calls before the
// first Port_XcheckMoveAnim answer 1, 1, then 0; calls after it look at the second entry.
int Port_XcheckLoadWait(void) {
    Init();
    if (g.animCount < 0 || static_cast<size_t>(g.animCount) >= g.loadWait.size() || g.loadWait[g.animCount] <= 0) {
        return 0;
    }
    g.loadWait[g.animCount]--;
    return 1;
}

void Port_XcheckPatchCrin(int side, int slot, void* battleCrin) {
    Init();
    if (battleCrin == nullptr) {
        return;
    }
    auto* bytes = static_cast<uint8_t*>(battleCrin);
    // Lines apply in case order, so a later one overwrites the same field, even when it covers the
    // whole side and the earlier one named the slot.
    for (const CrinLine& line : g.kase.crins) {
        if (!CrinApplies(line, side, slot)) {
            continue;
        }
        for (const auto& [field, value] : line.set) {
            // Fields of any other size are written as one byte, which keeps the low 8 bits: 300 is
            // stored as 44. The copy of two bytes works at odd offsets too.
            if (field->size == 2) {
                const auto v = static_cast<uint16_t>(value);
                std::memcpy(bytes + field->offset, &v, 2);
            } else {
                bytes[field->offset] = static_cast<uint8_t>(value);
            }
        }
    }
}

void Port_XcheckWriteEvent(const char* name, const void* state0, const void* state1, const void* scene, unsigned damage,
                           const void* messageQueues) {
    Init();
    // Any event ends the running animation capture, with or without a log.
    g.animOn = false;
    if (name != nullptr && std::strcmp(name, "turn") == 0 && g.kase.stopTurns > 0) {
        // With stopTurns at 3, three "turn" events pass and the fourth ends the run before it is
        // logged as an event.
        if (g.turns++ >= g.kase.stopTurns) {
            if (g.out != nullptr) {
                std::fprintf(g.out, "S turns=%d frame=%llu gf=%llu\n", g.kase.stopTurns, Vi(), g.gameFrame);
            }
            std::fprintf(stderr, "[xcheck] %d turns done, stopping at frame %llu\n", g.kase.stopTurns, Vi());
            EndRun();
        }
    }
    if (g.out == nullptr) {
        return;
    }
    std::string st0;
    std::string st1;
    std::string sc;
    std::string mq;
    Hex(st0, state0, 200);
    Hex(st1, state1, 200);
    Hex(sc, scene, 220);
    Hex(mq, messageQueues, 1152);
    std::fprintf(g.out, "E %u %s frame=%llu gf=%llu st0=%s st1=%s scene=%s dmg=%u mq=%s\n", g.events++,
                 name != nullptr ? name : "", Vi(), g.gameFrame, st0.c_str(), st1.c_str(), sc.c_str(), damage,
                 mq.c_str());
    std::fflush(g.out);
}

void Port_XcheckSfx(int kind, unsigned a, int b, int c) {
    Init();
    if (g.out != nullptr && g.traceSfx) {
        std::fprintf(g.out, "U %llu %d %x %d %d\n", g.gameFrame, kind, a, b, c);
    }
}

void Port_XcheckGameFrame(void) {
    Init();
    g.gameFrame++;
    if (g.gameFrame == 1) {
        // Clock reads made during start-up would otherwise shift the values that the first frames
        // get.
        g.osTimeCalls = 0;
        g.referencePortStart = Port_ViTick();
    }
    if (g.gameFrame < g.referenceVi.size()) {
        // Moves the reference schedule to this run's first frame. If reference frame 1 was at
        // retrace 10 and frame 3 at 16, and frame 1 came at 100 here, frame 3 is due at 106; at
        // 104 it waits 2 retraces. A late frame goes ahead at once, and frames past the schedule's
        // end are not paced.
        const uint64_t target = g.referenceVi[g.gameFrame] + g.referencePortStart - g.referenceVi[1];
        const uint64_t now = Port_ViTick();
        if (now < target) {
            Port_XcheckWaitRetraces(target - now);
        }
    }
    if (g.out != nullptr) {
        std::fprintf(g.out, "V %llu %llu\n", g.gameFrame, Vi());
    }
}

void Port_XcheckGuRandomCalled(const void* caller) {
    if (g.animOn && g.out != nullptr) {
        std::fprintf(g.out, "G %llu %s\n", g.gameFrame - g.animStart, CallerName(caller).c_str());
    }
}

int Port_XcheckAnimActive(void) {
    Init();
    return g.animDir.empty() ? 0 : 1;
}

// Asking takes the picture: a second call in the same game frame gets null. With 300 frames
// wanted, frames 0 to 299 get paths, and the call at frame 300 or later closes the capture.
const char* Port_XcheckFramePath(void) {
    if (!g.animOn) {
        return nullptr;
    }
    const unsigned long long n = g.gameFrame - g.animStart;
    if (n >= static_cast<unsigned long long>(g.animFrames)) {
        g.animOn = false;
        return nullptr;
    }
    if (g.gameFrame == g.animLast) {
        return nullptr;
    }
    g.animLast = g.gameFrame;
    char name[32];
    std::snprintf(name, sizeof(name), "/f_%03llu.ppm", n);
    g.framePath = g.animCur + name;
    return g.framePath.c_str();
}

int Port_XcheckWantDraw(void) {
    if (g.animOn) {
        return 1;
    }
    if (g.boot && g.dumpStarted && !g.dumpDone) {
        // The same stride as in Port_BattleFramePath: with a start at frame 100 and a step of 4,
        // frames 100, 104 and 108 are drawn.
        return (g.gameFrame - g.dumpStart) % static_cast<unsigned long long>(g.kase.dumpEvery) == 0 ? 1 : 0;
    }
    return 0;
}

unsigned long long Port_CamlogGameFrameNo(void) {
    return g.gameFrame;
}

unsigned long long Port_CamlogAnimFrame(void) {
    return g.gameFrame - g.animStart;
}

int Port_BattleBootActive(void) {
    Init();
    return g.boot ? 1 : 0;
}

int Port_BattleBootArena(void) {
    return g.boot ? g.kase.bootArena : -1;
}

int Port_BattleBootMode(int* rule, int* ai) {
    if (rule != nullptr) {
        *rule = g.kase.bootRule;
    }
    if (ai != nullptr) {
        *ai = g.kase.bootAi;
    }
    return g.kase.bootMode;
}

int Port_BattleBootThink(void) {
    return g.kase.bootThink;
}

// Only the lowest bit of the side counts, here and in the other side lookups. A name from the case
// stays valid as long as the case does.
const char* Port_BattleBootTrainer(int side) {
    const BootSide& s = g.kase.sides[side & 1];
    if (!s.name.empty()) {
        return s.name.c_str();
    }
    return (side & 1) == 0 ? "1P" : "COM";
}

int Port_BattleBootScripted(int side) {
    return g.kase.sides[side & 1].scripted ? 1 : 0;
}

// Without consume the action is only looked at, and the next call returns it again. Answers 0 when
// the list is used up, leaving *arg alone; otherwise 2 for kind 's' and 1 for other kinds.
int Port_BattleBootNextAction(int side, int consume, int* arg) {
    BootSide& s = g.kase.sides[side & 1];
    if (s.next >= s.acts.size()) {
        return 0;
    }
    const BootAction& action = s.acts[s.next];
    if (arg != nullptr) {
        *arg = action.arg;
    }
    if (consume != 0) {
        s.next++;
    }
    return action.kind == 's' ? 2 : 1;
}

int Port_BattleBootCrin(int side, int slot, int* species, int* level, char* nick) {
    *species = 0;
    *level = 0;
    nick[0] = '\0';
    bool named = false;
    // The slot is filled only if a line for exactly this slot sets a species; lines for the whole
    // side cannot create one.
    for (const CrinLine& line : g.kase.crins) {
        if (line.side != side || line.slot != slot) {
            continue;
        }
        for (const auto& [field, value] : line.set) {
            named = named || std::strcmp(field->name, "species") == 0;
        }
    }
    if (!named) {
        return 0;
    }
    *level = 50;
    // Now the side's general lines join in, in case order with the later value winning. The level
    // stays 50 if none of them sets it.
    for (const CrinLine& line : g.kase.crins) {
        if (!CrinApplies(line, side, slot)) {
            continue;
        }
        for (const auto& [field, value] : line.set) {
            if (std::strcmp(field->name, "species") == 0) {
                *species = static_cast<int>(value);
            } else if (std::strcmp(field->name, "level") == 0) {
                *level = static_cast<int>(value);
            }
        }
        if (!line.nick.empty()) {
            // The caller's buffer needs 12 bytes: longer names are cut to 11 characters and the
            // closing zero.
            std::snprintf(nick, 12, "%s", line.nick.c_str());
        }
    }
    return 1;
}

// Lines for the whole side count too, so this can answer 1 for a slot that Port_BattleBootCrin
// reports as empty.
int Port_BattleBootHasField(int side, int slot, const char* name) {
    for (const CrinLine& line : g.kase.crins) {
        if (!CrinApplies(line, side, slot)) {
            continue;
        }
        for (const auto& [field, value] : line.set) {
            if (std::strcmp(field->name, name) == 0) {
                return 1;
            }
        }
    }
    return 0;
}

// The first phase that qualifies fixes frame 0 of the battle pictures, and later calls change
// nothing. With the intro playing any phase will do; without it only phases 1 and 2 do.
void Port_BattleBootPhase(int phase) {
    if (!g.boot || g.dumpStarted || (!g.kase.bootIntro && phase != 1 && phase != 2)) {
        return;
    }
    g.dumpStarted = true;
    g.dumpStart = g.gameFrame;
    if (g.out != nullptr) {
        std::fprintf(g.out, "B start gf=%llu intro=%d\n", g.gameFrame, g.kase.bootIntro ? 1 : 0);
    }
}

void Port_BattleBootFinished(void) {
    if (g.out != nullptr) {
        std::fprintf(g.out, "S end gf=%llu\n", g.gameFrame);
    }
    std::fprintf(stderr, "[battle] battle over after %llu game frames\n", g.gameFrame);
    EndRun();
}

// Gives one path per wanted game frame and null otherwise; width and height are set only along
// with a path. The limit counts game frames, not pictures: a step of 4 and a limit of 10 give
// frames 0, 4 and 8.
const char* Port_BattleFramePath(int* width, int* height) {
    if (!g.boot || g.kase.dumpDir.empty() || !g.dumpStarted || g.dumpDone) {
        return nullptr;
    }
    const unsigned long long n = g.gameFrame - g.dumpStart;
    if (n % static_cast<unsigned long long>(g.kase.dumpEvery) != 0 || g.gameFrame == g.dumpLast ||
        (g.kase.maxFrames > 0 && n >= static_cast<unsigned long long>(g.kase.maxFrames))) {
        return nullptr;
    }
    g.dumpLast = g.gameFrame;
    *width = g.dumpW;
    *height = g.dumpH;
    char name[32];
    std::snprintf(name, sizeof(name), "/f_%05llu.ppm", n);
    g.battlePath = g.kase.dumpDir + name;
    return g.battlePath.c_str();
}

void Port_BattleFrameWritten(void) {
    const unsigned long long n = g.gameFrame - g.dumpStart;
    // Ends the run once the next picture would reach the limit. With a step of 4 and a limit of
    // 10, frame 4 goes on (8 is below 10) and frame 8 stops (12 is not). The test belongs here,
    // after the write, so the last picture is finished before the process ends.
    if (g.kase.maxFrames > 0 &&
        n + static_cast<unsigned long long>(g.kase.dumpEvery) >= static_cast<unsigned long long>(g.kase.maxFrames)) {
        g.dumpDone = true;
        if (g.out != nullptr) {
            std::fprintf(g.out, "S frames=%d gf=%llu\n", g.kase.maxFrames, g.gameFrame);
        }
        std::fprintf(stderr, "[battle] %d frames dumped, stopping\n", g.kase.maxFrames);
        EndRun();
    }
}

} // extern "C"

} // namespace Port::Xcheck
