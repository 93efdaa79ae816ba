/*
 * Builds known shader programs before the game needs them, behind a progress screen, and remembers
 * new ones for the next run. BeginShaderWarmup reads the built-in list and then the user's list,
 * installs the recording hook, queues the keys with the interpreter and opens the screen;
 * PumpShaderWarmup then draws a frame per call until the queue is done or the window closes. Parse
 * and Record share one set of known keys, which keeps a program from being queued or written
 * twice. The window and GUI are reached through the host's functions, so SetShaderWarmupHost has
 * to come before BeginShaderWarmup for a screen to appear.
 */
#include "port/engine/shader_warmup.h"

#include "lumo/utils/StateRecords.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"

#include "liblumo/bridge/resourcebridge.h"
#include "lumo/core/Context.h"
#include "lumo/resource/File.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/utils/Clock.h"
#include "lumo/utils/RegularFile.h"
#include "lumo_box/Env.h"
#include "port/os/env_switches.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace Port {

namespace {

constexpr const char* kBuiltinList = "port/shader_warmup.txt";

// Main thread only.
struct ShaderWarmupState {
    // Keys from both lists and those recorded during this run.
    std::set<ShaderKey> known;
    std::string listPath;
    // Non-null exactly while the warm-up is going on; PumpShaderWarmup stops at once when it is
    // null.
    std::shared_ptr<ShaderWarmupWindow> screen;
    // The screen is compared by pointer, so a change in its progress alone does not make two
    // states differ.
    bool operator==(const ShaderWarmupState&) const = default;
};

// A function-local static exists from its first use, which matters because the registration below
// runs during static initialisation.
ShaderWarmupState& TheShaderWarmupState() {
    static ShaderWarmupState sState;
    return sState;
}

[[maybe_unused]] const bool kShaderWarmupRegistered =
    Lumo::StateRecords::Register("shader warm-up", TheShaderWarmupState());

// Set at composition; functions are not comparable, so it stays beside the record (the reset drops it too).
ShaderWarmupHost& TheShaderWarmupHost() {
    static ShaderWarmupHost sHost;
    return sHost;
}

// Builds no shader programs ahead of use at start-up.
constinit Lumo::EnvSwitch sNoWarmup("PORT_NO_SHADER_WARMUP");
// The list of shader programs to warm up, which new ones join (unset: shaders.txt in the application folder).
constinit Lumo::EnvSwitch sShaderList("PORT_SHADER_LIST");

bool Tracing() {
    return Rastra::BackendEnv::sTraceShaders.IsSet() || Port::sPortTracePacing.IsSet();
}

std::shared_ptr<Lumo::ResourceManager> Resources() {
    return TheShaderWarmupHost().resourceManager ? TheShaderWarmupHost().resourceManager()
                                                 : ResourceGetResourceManager();
}

std::shared_ptr<Rastra::Interpreter> WarmupInterpreter() {
    return TheShaderWarmupHost().interpreter ? TheShaderWarmupHost().interpreter() : nullptr;
}

// Without a host the window counts as closed, so PumpShaderWarmup ends on its first call and
// RunShaderWarmup returns false.
bool WindowRunning() {
    return TheShaderWarmupHost().isRunning ? TheShaderWarmupHost().isRunning() : false;
}

void RecordHook(uint64_t id0, uint64_t id1) {
    Record(id0, id1);
}

} // namespace

void SetShaderWarmupHost(ShaderWarmupHost host) {
    TheShaderWarmupHost() = std::move(host);
}

void ShaderWarmup::Reset() {
    TheShaderWarmupState() = {};
    TheShaderWarmupHost() = {};
}

std::shared_ptr<ShaderWarmupWindow> ShaderWarmupScreen() {
    return TheShaderWarmupState().screen;
}

const std::string& ShaderListPath() {
    return TheShaderWarmupState().listPath;
}

// A file that can't be read gives the same result as an empty one, so a first run without a list
// is no error.
std::string ReadText(const std::string& path) {
    return Lumo::RegularFile::ReadAll(path).value_or(std::string());
}

// Each line holds two hexadecimal numbers: "ff 1" gives the key {255, 1}. Blank lines and lines
// with fewer than two numbers are skipped, and text after the second number is ignored. `out` is
// not cleared, so a second call adds to it.
void Parse(const std::string& text, std::vector<ShaderKey>& out) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line, '\n')) {
        unsigned long long id0 = 0;
        unsigned long long id1 = 0;
        if (std::sscanf(line.c_str(), "%llx %llx", &id0, &id1) != 2) {
            continue;
        }
        const ShaderKey key{id0, id1};
        // A key counts as new only if no earlier line or list had it, so duplicates in the user's
        // list of built-in keys are dropped here.
        if (TheShaderWarmupState().known.insert(key).second) {
            out.push_back(key);
        }
    }
}

void Record(uint64_t id0, uint64_t id1) {
    // The key is marked before the file is opened, so if the append fails it is not tried again in
    // this run. Keys that came from a list are already known and leave here.
    if (!TheShaderWarmupState().known.insert({id0, id1}).second) {
        return;
    }
    if (std::FILE* file = Lumo::RegularFile::OpenForAppend(TheShaderWarmupState().listPath)) {
        // Padded to 16 digits, in the form Parse reads back: {255, 1} becomes "00000000000000ff
        // 0000000000000001".
        std::fprintf(file, "%016" PRIx64 " %016" PRIx64 "\n", id0, id1);
        std::fclose(file);
    }
}

void BeginShaderWarmup() {
    TheShaderWarmupState().listPath =
        sShaderList.IsSet() ? sShaderList.Text() : Lumo::Context::GetPathRelativeToAppDirectory("shaders.txt");
    // Its reads and appends pass over anything but a regular file of its own; the user learns why the list stays as
    // it is.
    std::string why;
    const bool listUsable = Lumo::RegularFile::CanAppendTo(TheShaderWarmupState().listPath, &why);
    if (!listUsable) {
        SPDLOG_WARN("The shader list {} {}; it is neither read nor added to", TheShaderWarmupState().listPath, why);
    }

    std::vector<ShaderKey> keys;
    if (auto resources = Resources()) {
        if (auto archives = resources->GetArchiveManager()) {
            auto file = archives->LoadFile(kBuiltinList);
            if (file && file->Buffer) {
                Parse(std::string(file->Buffer->begin(), file->Buffer->end()), keys);
            }
        }
    }
    // Taken between the two reads, so the trace can split the total: 150 keys with 120 shipped
    // means 30 came from the user's list.
    const size_t shipped = keys.size();
    if (listUsable) {
        Parse(ReadText(TheShaderWarmupState().listPath), keys);
    }

    // Installed after both lists are read and before the switch is tested: listed programs are not
    // appended again, and new ones are still recorded when the warm-up is off.
    Rastra::gPortServices.shaderCreated = RecordHook;

    const bool off = sNoWarmup.IsSet();
    if (Tracing()) {
        std::fprintf(stderr, "[shader] warm-up: %zu programs (%zu shipped, %zu from %s)%s\n", keys.size(), shipped,
                     keys.size() - shipped, TheShaderWarmupState().listPath.c_str(), off ? ", off" : "");
    }
    if (off) {
        return;
    }
    auto gfx = WarmupInterpreter();
    if (!gfx) {
        return;
    }
    gfx->QueueShaderWarmup(std::move(keys));
    // With nothing left to build no screen is made, and the first pump returns false.
    if (gfx->ShaderWarmupProgress() >= 1.0f) {
        return;
    }
    TheShaderWarmupState().screen = std::make_shared<ShaderWarmupWindow>();
    if (TheShaderWarmupHost().addWindow) {
        TheShaderWarmupHost().addWindow(TheShaderWarmupState().screen);
    }
}

bool PumpShaderWarmup() {
    if (!TheShaderWarmupState().screen) {
        return false;
    }
    auto gfx = WarmupInterpreter();
    if (gfx && WindowRunning()) {
        if (TheShaderWarmupHost().handleEvents) {
            TheShaderWarmupHost().handleEvents();
        }
        // Asked again because handling the events may just have closed the window.
        if (WindowRunning()) {
            TheShaderWarmupState().screen->progress = gfx->ShaderWarmupProgress();
            Rastra::RastraGfx endOfList[1] = {{{0xDF000000u, 0}}};
            const bool drawn = TheShaderWarmupHost().drawFrame ? TheShaderWarmupHost().drawFrame(endOfList) : false;
            // The warm-up ends only after a frame showing the full bar was really drawn. At
            // progress 0.5 it goes on, and at 1.0 with no frame drawn it also goes on.
            if (!drawn || TheShaderWarmupState().screen->progress < 1.0f) {
                return true;
            }
        }
    }
    // Reached when the work is done, when the window has closed, or when there is no interpreter;
    // the GUI's window goes in each case.
    if (TheShaderWarmupHost().removeWindow) {
        TheShaderWarmupHost().removeWindow(ShaderWarmupWindow::kName);
    }
    TheShaderWarmupState().screen.reset();
    if (WindowRunning() && Tracing()) {
        std::fprintf(stderr, "[shader] startup warm-up complete; starting intro\n");
    }
    return false;
}

bool RunShaderWarmup() {
    BeginShaderWarmup();
    while (PumpShaderWarmup()) {
        if (TheShaderWarmupHost().pause) {
            TheShaderWarmupHost().pause();
        } else {
            Lumo::TheClock().SleepForNs(1'000'000);
        }
    }
    return WindowRunning();
}

void ShaderWarmupWindow::Draw(ProgressPainter& painter, float x0, float y0, float w, float h) const {
    // The bar takes 70% of the width up to 320: a width of 1280 gives 320 starting at x0 + 480,
    // and a width of 400 gives 280 starting at x0 + 60.
    const float bw = std::min(0.7f * w, 320.0f);
    const float bx = x0 + (w - bw) * 0.5f;
    const float by = y0 + h * 0.5f;
    // Painted first, since later shapes cover earlier ones; the grey track likewise comes before
    // the fill.
    painter.FillRect(x0, y0, x0 + w, y0 + h, 0xFF000000u);
    const char* title = "Preparing shaders";
    painter.Text(x0 + (w - painter.TextWidth(title)) * 0.5f, by - 24.0f, 0xFFFFFFFFu, title);
    painter.FillRect(bx, by, bx + bw, by + 8.0f, 0xFF373737u);
    painter.FillRect(bx, by, bx + bw * progress, by + 8.0f, 0xFFFFA262u);
}

} // namespace Port
