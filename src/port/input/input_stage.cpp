#include "port/input/input_stage.h"

#include "lumo/core/Context.h"
#include "lumo/utils/RegularFile.h"
#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"
#include "port/os/env_switches.h"
#include "port/os/os_controller_bits.h"
#include "port/os/os_hooks.h"
#include "port/os/port_os.h"
#include "port/os/stop_frame.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace Port::Input {
namespace {

// The replay's sync points: TICK:EVENT entries separated by commas.
constinit Lumo::EnvSwitch sSyncPointsSwitch("PORT_SYNC");
// Writes one line per sync point reached into this file.
constinit Lumo::EnvSwitch sSyncLogSwitch("PORT_SYNC_LOG");
// The file or pipe the program writes the planner's questions to; needs PORT_PLANNER_IN.
constinit Lumo::EnvSwitch sPlannerOutSwitch("PORT_PLANNER_OUT");
// The file or pipe the outside planner's answers come from; needs PORT_PLANNER_OUT.
constinit Lumo::EnvSwitch sPlannerInSwitch("PORT_PLANNER_IN");
// Route ticks without contact after which the planner is asked anyway (unset: 1500).
constinit Lumo::EnvSwitch sPlannerIdleSwitch("PORT_PLANNER_IDLE");
// The game-sound feature on or off (0); unset, on unless a replayed recording predates it.
constinit Lumo::EnvSwitch sGameAudioSwitch("PORT_GAME_AUDIO");
// The emulated QZX load waits on or off (0); unset, on unless a replayed recording predates them.
constinit Lumo::EnvSwitch sLoadWaitsSwitch("PORT_LOAD_WAITS");
// The paced logo hold on or off (0); unset, on unless a replayed recording predates it.
constinit Lumo::EnvSwitch sPacedLogoHoldSwitch("PORT_PACED_LOGO_HOLD");
// The logo scene's one-second hold on or off (0); unset, on unless a replayed recording predates it.
constinit Lumo::EnvSwitch sFristLogoHoldSwitch("PORT_FRIST_LOGO_HOLD");
// The Dovel link's transfer waits on or off (0); unset, on unless a replayed recording predates them.
constinit Lumo::EnvSwitch sDovkTimingSwitch("PORT_DOVK_TIMING");

constexpr uint64_t kEndEvery = 600;
constexpr uint64_t kSyncTimeout = 6000;
constexpr uint64_t kReplayForever = std::numeric_limits<int64_t>::max();
constexpr size_t kStateBytes = 4096;
constexpr u16 kStart = 0x1000;
constexpr u16 kStartAndA = 0x9000;

struct SyncPoint {
    uint64_t at;
    std::string event;
    bool operator==(const SyncPoint&) const = default;
};

// A feature whose default follows the replayed recording: on unless the recording predates its tag.
struct Feature {
    Lumo::EnvSwitch& env;
    const char* tag;
    const char* what;
};

const Feature kFeatures[] = {
    {sGameAudioSwitch, "# game audio", "game sound"},
    {sLoadWaitsSwitch, "# load waits", "QZX load waits"},
    {sPacedLogoHoldSwitch, "# paced logo hold", "paced logo hold"},
    {sFristLogoHoldSwitch, "# frist logo hold", "the QZX logo's one-second hold"},
    {sDovkTimingSwitch, "# dovk timing", "Dovel timing"},
};
enum FeatureIndex { kGameAudio, kLoadWaits, kPacedLogoHold, kFristLogoHold, kDovkTiming, kFeatureCount };

// Switch readings, -1 until computed, then 0 or 1; asked on several threads, so atomics beside the record.
std::atomic<int> sFeatureOn[kFeatureCount] = {-1, -1, -1, -1, -1};

struct InputStageState {
    // Replay: the clock applies it, the planner inserts into it. Guarded by gReplayLock.
    std::vector<PadFrame> replay; // ascending tick
    size_t replayIdx = 0;
    OSContPad replayCur[MAXCONTROLLERS] = {};

    // Recording: written by the clock; the end line also comes from whichever thread ends the program, which waits
    // only so long for the lock (a crash may have left it held). Guarded by gRecordLock.
    std::FILE* record = nullptr;
    std::string recordPath;
    OSContPad recordLast[MAXCONTROLLERS] = {};
    bool recordAny = false;

    // Sync points: the list is fixed when the clock starts; game threads report events while the clock steps.
    std::vector<SyncPoint> sync;
    uint64_t syncWaitStart = 0;   // clock thread
    std::FILE* syncLog = nullptr; // clock thread

    // Planner: the clock polls it, game threads report events to it. Guarded by gPlanLock.
    bool planOpened = false;
    std::FILE* planOut = nullptr;
    std::FILE* planIn = nullptr;
    uint64_t planPollAt = 0;
    uint64_t planLastContact = 0;
    uint64_t planIdle = 1500;
    bool operator==(const InputStageState&) const = default;
};
InputStageState sInput;
[[maybe_unused]] const bool kInputStageRegistered =
    Lumo::StateRecords::Register("input recording, replay and planner", sInput);

// The locks and the atomics are not copyable and stay beside the record.
std::mutex gReplayLock;
std::mutex gRecordLock;
std::mutex gPlanLock;
std::atomic<uint64_t> gReplayEnd{0}; // 0: no replay
std::atomic<size_t> gSyncNext{0};
std::atomic<bool> gSyncSeen{false};
std::atomic<uint64_t> gSyncLag{0};
// A seam installed at composition, not run state; an atomic, since the game's threads read it.
std::atomic<BattleStateSource> sBattleState{nullptr};

std::string AppFile(const char* name) {
    return Lumo::Context::GetPathRelativeToAppDirectory(name, "");
}

bool FeatureOn(FeatureIndex index) {
    int on = sFeatureOn[index].load(std::memory_order_acquire);
    if (on >= 0) {
        return on != 0;
    }
    const Feature& feature = kFeatures[index];
    if (feature.env.IsSet()) {
        on = feature.env.Flag() ? 1 : 0;
    } else if (!sPortReplay.IsSet()) {
        on = 1;
    } else {
        const auto text = Lumo::RegularFile::ReadAll(sPortReplay.Text(), kMaxRecordingBytes);
        on = text && RecordingHasTag(*text, feature.tag) ? 1 : 0;
        if (on == 0) {
            std::fprintf(stderr, "[replay] %s off (the replayed recording predates it)\n", feature.what);
        }
    }
    sFeatureOn[index].store(on, std::memory_order_release);
    return on != 0;
}

uint64_t Route(uint64_t retrace) {
    return retrace - gSyncLag.load();
}

bool PadsDiffer(const OSContPad* a, const OSContPad* b) {
    for (int i = 0; i < MAXCONTROLLERS; i++) {
        if (a[i].button != b[i].button || a[i].stick_x != b[i].stick_x || a[i].stick_y != b[i].stick_y) {
            return true;
        }
    }
    return false;
}

// ---- Replay ----

// The number of input changes read, or nothing when the file cannot be read.
std::optional<size_t> LoadReplay(const char* path) {
    const Lumo::RegularFile::Contents text = Lumo::RegularFile::Read(path, kMaxRecordingBytes);
    if (!text.Ok()) {
        // A missing file needs no reason; a FIFO or a huge file does.
        const std::string why = text.Result == Lumo::RegularFile::Problem::Missing ? "" : " (it " + text.Reason() + ")";
        std::fprintf(stderr, "[input] cannot read replay file %s%s\n", path, why.c_str());
        return std::nullopt;
    }
    Recording recording = ParseRecording(text.Bytes);
    const size_t count = recording.frames.size();
    {
        std::lock_guard lock(gReplayLock);
        sInput.replay = std::move(recording.frames);
        sInput.replayIdx = 0;
    }
    gReplayEnd.store(recording.end);
    return count;
}

// Among the entries not applied yet, after every entry of the same tick.
void InsertPadLocked(uint64_t tick, u16 button) {
    PadFrame frame{tick, {}};
    frame.pads[0].button = button;
    const auto first = sInput.replay.begin() + static_cast<ptrdiff_t>(std::min(sInput.replayIdx, sInput.replay.size()));
    const auto at = std::upper_bound(first, sInput.replay.end(), tick,
                                     [](uint64_t t, const PadFrame& entry) { return t < entry.tick; });
    sInput.replay.insert(at, frame);
}

void ApplyReplay(uint64_t route, OSContPad* pads) {
    const uint64_t end = gReplayEnd.load();
    if (end < route) {
        return;
    }
    std::lock_guard lock(gReplayLock);
    if (end == 0 && sInput.replay.empty()) {
        return;
    }
    while (sInput.replayIdx < sInput.replay.size() && sInput.replay[sInput.replayIdx].tick <= route) {
        std::memcpy(sInput.replayCur, sInput.replay[sInput.replayIdx].pads, sizeof sInput.replayCur);
        sInput.replayIdx++;
    }
    std::memcpy(pads, sInput.replayCur, sizeof sInput.replayCur);
    if (route == end) {
        std::fprintf(stderr, "[input] replay finished at frame %llu, live input from here\n",
                     static_cast<unsigned long long>(route));
    }
}

// ---- Recording ----

// A recording that cannot be written is reported once; the run goes on without it.
void StopRecordingLocked(const char* why) {
    std::fprintf(stderr, "[input] cannot write recording %s (%s); recording stops\n", sInput.recordPath.c_str(), why);
    std::fclose(sInput.record);
    sInput.record = nullptr;
}

void WriteRecordLocked(const std::string& text) {
    if (sInput.record == nullptr) {
        return;
    }
    if (std::fputs(text.c_str(), sInput.record) < 0 || std::fflush(sInput.record) != 0) {
        StopRecordingLocked(std::strerror(errno));
    }
}

// Whether the two paths name one file, however they are spelled (relative, through links, hard links).
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

// Empty when nothing is to be recorded; `why` tells a refusal.
std::string RecordPath(std::string& why) {
    std::string path = sRecordPathSwitch.IsSet() ? sRecordPathSwitch.Text() : AppFile("last_input.rec");
    // A replay never writes over its own input: the new recording goes beside it.
    if (!path.empty() && sPortReplay.IsSet() && (path == sPortReplay.Text() || SameFile(path, sPortReplay.Text()))) {
        path = AppFile("last_input_continued.rec");
        if (SameFile(path, sPortReplay.Text())) {
            why = "it is the replayed recording " + sPortReplay.Text();
            return {};
        }
    }
    return path;
}

void StartRecording() {
    std::string why;
    const std::string path = RecordPath(why);
    if (path.empty()) {
        if (!why.empty()) {
            std::fprintf(stderr, "[input] not recording into %s: %s\n", AppFile("last_input_continued.rec").c_str(),
                         why.c_str());
        }
        return;
    }
    std::string header = "# vorptarvel input recording v1: frame, then button stick_x stick_y for pads 1-4\n";
    for (int i = 0; i < kFeatureCount; i++) {
        if (FeatureOn(static_cast<FeatureIndex>(i))) {
            header += kFeatures[i].tag;
            header += '\n';
        }
    }
    const int bits = Port_ControllerBits();
    if (bits != 1) {
        header += "# controllers";
        for (int port = 0; port < MAXCONTROLLERS; port++) {
            if ((bits & 1 << port) != 0) {
                header += " " + std::to_string(port + 1);
            }
        }
        header += '\n';
    }
    std::lock_guard lock(gRecordLock);
    sInput.recordPath = path;
    sInput.record = Lumo::RegularFile::OpenAnew(path, &why);
    if (sInput.record == nullptr) {
        std::fprintf(stderr, "[input] cannot write recording %s (%s); recording stops\n", path.c_str(), why.c_str());
        return;
    }
    sInput.recordAny = false;
    WriteRecordLocked(header);
}

void RecordPads(uint64_t route, const OSContPad* pads) {
    std::lock_guard lock(gRecordLock);
    if (sInput.record == nullptr) {
        return;
    }
    if (!sInput.recordAny || PadsDiffer(pads, sInput.recordLast)) {
        char line[160];
        int length = std::snprintf(line, sizeof line, "%llu", static_cast<unsigned long long>(route));
        for (int pad = 0; pad < MAXCONTROLLERS; pad++) {
            length += std::snprintf(line + length, sizeof line - static_cast<size_t>(length), " %d %d %d",
                                    pads[pad].button, pads[pad].stick_x, pads[pad].stick_y);
        }
        std::snprintf(line + length, sizeof line - static_cast<size_t>(length), "\n");
        std::memcpy(sInput.recordLast, pads, sizeof sInput.recordLast);
        sInput.recordAny = true;
        WriteRecordLocked(line);
    }
    if (route % kEndEvery == 0) {
        WriteRecordLocked("# end " + std::to_string(Port_ViTick()) + "\n");
    }
}

// ---- Sync points ----

void LoadSyncPoints() {
    std::vector<SyncPoint> points;
    const std::string& list = sSyncPointsSwitch.Text();
    size_t start = 0;
    while (start <= list.size() && sSyncPointsSwitch.IsSet()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) {
            comma = list.size();
        }
        const std::string item = list.substr(start, comma - start);
        if (const size_t colon = item.find(':'); colon != std::string::npos) {
            points.push_back({std::strtoull(item.c_str(), nullptr, 10), item.substr(colon + 1)});
        }
        start = comma + 1;
    }
    sInput.sync = std::move(points);
    if (sSyncLogSwitch.IsSet()) {
        std::string why;
        sInput.syncLog = Lumo::RegularFile::OpenAnew(sSyncLogSwitch.Text(), &why);
        if (sInput.syncLog == nullptr) {
            std::fprintf(stderr, "[sync] cannot write sync log %s (%s)\n", sSyncLogSwitch.CString(), why.c_str());
        }
    }
    std::fprintf(stderr, "[sync] %zu sync points\n", sInput.sync.size());
}

void SyncStep(uint64_t retrace) {
    const size_t next = gSyncNext.load();
    if (next >= sInput.sync.size()) {
        return;
    }
    const SyncPoint& point = sInput.sync[next];
    const uint64_t route = Route(retrace);
    if (route <= point.at) {
        sInput.syncWaitStart = retrace;
        return;
    }
    const bool seen = gSyncSeen.load();
    if (seen || retrace - sInput.syncWaitStart > kSyncTimeout) {
        if (sInput.syncLog != nullptr) {
            // The retraces for which the route stood still at this point.
            std::fprintf(sInput.syncLog, "sync %zu %s %llu waited %llu%s\n", next, point.event.c_str(),
                         static_cast<unsigned long long>(point.at),
                         static_cast<unsigned long long>(retrace - sInput.syncWaitStart - 1), seen ? "" : " timeout");
            std::fflush(sInput.syncLog);
        }
        gSyncSeen.store(false);
        gSyncNext.store(next + 1);
        return;
    }
    gSyncLag.fetch_add(1);
}

// ---- Planner ----

void ClosePlannerLocked() {
    if (sInput.planOut != nullptr) {
        std::fclose(sInput.planOut);
    }
    if (sInput.planIn != nullptr) {
        std::fclose(sInput.planIn);
    }
    sInput.planOut = nullptr;
    sInput.planIn = nullptr;
}

void OpenPlannerLocked() {
    if (sInput.planOpened) {
        return;
    }
    sInput.planOpened = true;
    if (!sPlannerOutSwitch.IsSet() || !sPlannerInSwitch.IsSet()) {
        return;
    }
    // These two are meant to be pipes of an outside script: opening them waits for it, unlike every other file.
    sInput.planOut = std::fopen(sPlannerOutSwitch.CString(), "w");
    sInput.planIn = sInput.planOut != nullptr ? std::fopen(sPlannerInSwitch.CString(), "r") : nullptr;
    if (sInput.planOut == nullptr || sInput.planIn == nullptr) {
        std::fprintf(stderr, "[planner] cannot open %s / %s\n", sPlannerOutSwitch.CString(),
                     sPlannerInSwitch.CString());
        ClosePlannerLocked();
        return;
    }
    if (sPlannerIdleSwitch.IsSet()) {
        sInput.planIdle = static_cast<uint64_t>(sPlannerIdleSwitch.Integer(1500));
    }
    // The planner's presses go through the replay, which then never ends, with or without a replayed file.
    gReplayEnd.store(kReplayForever);
    std::fprintf(stderr, "[planner] on\n");
}

void ExchangeLocked(const char* head, uint64_t route, bool withState) {
    std::fprintf(sInput.planOut, "%s %llu\n", head, static_cast<unsigned long long>(route));
    if (withState) {
        if (const BattleStateSource source = sBattleState.load()) {
            char state[kStateBytes];
            state[0] = '\0';
            source(state, static_cast<int>(sizeof state));
            state[sizeof state - 1] = '\0';
            std::fputs(state, sInput.planOut);
        }
    }
    std::fputs("?\n", sInput.planOut);
    std::fflush(sInput.planOut);
    sInput.planLastContact = route;
    char line[256];
    for (;;) {
        if (std::fgets(line, sizeof line, sInput.planIn) == nullptr) {
            std::fprintf(stderr, "[planner] the script closed its pipe\n");
            ClosePlannerLocked();
            return;
        }
        if (std::strncmp(line, "ok", 2) == 0) {
            return;
        }
        unsigned long long tick = 0;
        unsigned button = 0;
        unsigned hold = 0;
        if (std::sscanf(line, "poll %llu", &tick) == 1) {
            sInput.planPollAt = tick;
        } else if (std::sscanf(line, "stop %llu", &tick) == 1) {
            Port::SetStopFrame(tick);
        } else if (std::sscanf(line, "p %llu %u %u", &tick, &button, &hold) == 3) {
            if (tick <= route) {
                std::fprintf(stderr, "[planner] press at %llu is not after frame %llu\n", tick,
                             static_cast<unsigned long long>(route));
            }
            std::lock_guard lock(gReplayLock);
            InsertPadLocked(tick, static_cast<u16>(button & 0xFFFF));
            InsertPadLocked(tick + hold, 0);
        } else {
            std::fprintf(stderr, "[planner] unknown reply: %s", line);
        }
    }
}

void PlannerPoll(uint64_t retrace) {
    std::lock_guard lock(gPlanLock);
    if (sInput.planOut == nullptr) {
        return;
    }
    const uint64_t route = Route(retrace);
    if (sInput.planPollAt != 0 && route >= sInput.planPollAt) {
        sInput.planPollAt = 0;
        ExchangeLocked("poll", route, true);
    } else if (route >= sInput.planLastContact + sInput.planIdle) {
        ExchangeLocked("idle", route, false);
    }
}

void CloseFile(std::FILE*& file) {
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
}

// fgets with room for 255 characters: a longer line comes in several pieces.
template <typename Visit> void ForEachPiece(std::string_view text, Visit visit) {
    while (!text.empty()) {
        size_t length = std::min<size_t>(text.size(), 255);
        const size_t newline = text.substr(0, length).find('\n');
        if (newline != std::string_view::npos) {
            length = newline + 1;
        }
        visit(text.substr(0, length));
        text.remove_prefix(length);
    }
}

} // namespace

Recording ParseRecording(std::string_view text) {
    Recording recording;
    ForEachPiece(text, [&](std::string_view piece) {
        char line[256];
        std::memcpy(line, piece.data(), piece.size());
        line[piece.size()] = '\0';
        if (line[0] == '#') {
            unsigned long long value = 0;
            if (std::sscanf(line, "# end %llu", &value) == 1) {
                recording.end = value;
            }
            return;
        }
        unsigned long long tick = 0;
        int v[12];
        if (std::sscanf(line, "%llu %d %d %d %d %d %d %d %d %d %d %d %d", &tick, &v[0], &v[1], &v[2], &v[3], &v[4],
                        &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11]) != 13) {
            return;
        }
        PadFrame frame{tick, {}};
        for (int pad = 0; pad < MAXCONTROLLERS; pad++) {
            frame.pads[pad].button = static_cast<u16>(v[pad * 3]);
            frame.pads[pad].stick_x = static_cast<s8>(v[pad * 3 + 1]);
            frame.pads[pad].stick_y = static_cast<s8>(v[pad * 3 + 2]);
        }
        recording.frames.push_back(frame);
    });
    if (!recording.frames.empty()) {
        recording.end = std::max<uint64_t>(recording.end, recording.frames.back().tick);
    }
    return recording;
}

bool RecordingHasTag(std::string_view text, std::string_view tag) {
    bool found = false;
    ForEachPiece(text, [&](std::string_view piece) { found = found || piece.starts_with(tag); });
    return found;
}

void InstallHooks() {
    OsHooks hooks = Hooks();
    hooks.inputSetup = &Setup;
    hooks.routeTick = &Port_RouteTick;
    hooks.syncAndPlanner = &SyncAndPlanner;
    hooks.filterLatchedPads = &FilterLatchedPads;
    hooks.dovkTiming = [] { return Port_DovkTiming() != 0; };
    hooks.inputFinish = &Port_InputFinish;
    SetOsHooks(hooks);
}

void SetBattleStateSource(BattleStateSource source) {
    sBattleState.store(source);
}

void Setup() {
    if (sPortReplay.IsSet()) {
        const std::optional<size_t> count = LoadReplay(sPortReplay.CString());
        {
            std::lock_guard lock(gPlanLock);
            OpenPlannerLocked();
        }
        // After the planner: when it opens, the replay never ends, and the line says so.
        if (count.has_value()) {
            std::fprintf(stderr, "[input] replaying %zu input changes from %s (until frame %llu)\n", *count,
                         sPortReplay.CString(), static_cast<unsigned long long>(gReplayEnd.load()));
        }
    }
    StartRecording();
    if (sSyncPointsSwitch.IsSet()) {
        LoadSyncPoints();
    }
}

void SyncAndPlanner(uint64_t retrace) {
    SyncStep(retrace);
    PlannerPoll(retrace);
}

void FilterLatchedPads(uint64_t route, OSContPad pads[MAXCONTROLLERS]) {
    if (sAutoStartSwitch.IsSet()) {
        long long period = sAutoStartSwitch.Integer(0);
        if (period <= 0) {
            period = 5000;
        }
        const uint64_t ms = route * 1000 / 60;
        if (route * 1000 >= 480'060 && ms % static_cast<uint64_t>(period) <= 149) {
            pads[0].button = sAutoASwitch.IsSet() ? kStartAndA : kStart;
        }
    }
    ApplyReplay(route, pads);
    RecordPads(route, pads);
}

void Reset() {
    {
        const std::scoped_lock locks(gPlanLock, gRecordLock, gReplayLock);
        ClosePlannerLocked();
        CloseFile(sInput.record);
        CloseFile(sInput.syncLog);
        sInput = {};
    }
    gReplayEnd.store(0);
    gSyncNext.store(0);
    gSyncSeen.store(false);
    gSyncLag.store(0);
    for (std::atomic<int>& on : sFeatureOn) {
        on.store(-1);
    }
    sBattleState.store(nullptr);
}

} // namespace Port::Input

using namespace Port::Input;

extern "C" {

int Port_GameAudio(void) {
    return FeatureOn(kGameAudio) ? 1 : 0;
}

int Port_LoadWaits(void) {
    return FeatureOn(kLoadWaits) ? 1 : 0;
}

int Port_DovkTiming(void) {
    return FeatureOn(kDovkTiming) ? 1 : 0;
}

int Port_PacedLogoHold(void) {
    return FeatureOn(kPacedLogoHold) ? 1 : 0;
}

int Port_FristLogoHold(void) {
    return FeatureOn(kFristLogoHold) ? 1 : 0;
}

void Port_SyncEvent(const char* name) {
    if (name == nullptr) {
        return;
    }
    const size_t next = gSyncNext.load();
    if (next < sInput.sync.size() && sInput.sync[next].event == name) {
        gSyncSeen.store(true);
    }
    std::lock_guard lock(gPlanLock);
    OpenPlannerLocked();
    if (sInput.planOut == nullptr) {
        return;
    }
    const uint64_t route = Port_RouteTick();
    if (std::strcmp(name, "cmd") == 0) {
        ExchangeLocked("cmd", route, true);
    } else if (std::strcmp(name, "move") == 0) {
        std::fprintf(sInput.planOut, "move %llu\n", static_cast<unsigned long long>(route));
        std::fflush(sInput.planOut);
    }
}

void Port_PlannerEvent(const char* kind, int side, int move) {
    std::lock_guard lock(gPlanLock);
    OpenPlannerLocked();
    if (sInput.planOut == nullptr || kind == nullptr) {
        return;
    }
    std::fprintf(sInput.planOut, "%s %llu %d %d\n", kind, static_cast<unsigned long long>(Port_RouteTick()), side,
                 move);
    std::fflush(sInput.planOut);
}

uint64_t Port_RouteTick(void) {
    return Route(Port_ViTick());
}

void Port_InputFinish(void) {
    std::unique_lock lock(gRecordLock, std::defer_lock);
    for (int tries = 0; tries < 100 && !lock.try_lock(); tries++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!lock.owns_lock() || sInput.record == nullptr) {
        return;
    }
    WriteRecordLocked("# end " + std::to_string(Port_ViTick()) + "\n");
}

} // extern "C"
