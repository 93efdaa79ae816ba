/*
 * Has known shader programs prepared ahead of time behind a progress screen and writes down new
 * ones for the next start. BeginShaderWarmup gathers keys from the shipped list and the user's
 * list, installs the recording hook and queues the keys; PumpShaderWarmup then draws a frame per
 * call until the interpreter reports full progress. RunShaderWarmup joins both in a blocking loop.
 * The known set ties reading and recording together, so a key is queued or appended once. Host
 * callbacks supply the window and drawing, and without an interpreter from the host nothing is
 * queued.
 */
#include "port/shader_warmup/shader_warmup.h"

#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"

#include "liblumo/bridge/resourcebridge.h"
#include "lumo/core/Context.h"
#include "lumo/resource/File.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/utils/Clock.h"
#include "lumo/utils/Env.h"

#include <SDL.h>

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
    std::set<ShaderKey> known;
    std::string listPath;
    std::shared_ptr<ShaderWarmupWindow> screen;
    ShaderWarmupHost host; // set at composition
};

ShaderWarmupState& State() {
    static ShaderWarmupState sState;
    return sState;
}

constinit Lumo::EnvSwitch sTraceShaders("PORT_TRACE_SHADERS");
constinit Lumo::EnvSwitch sTracePacing("PORT_TRACE_PACING");
constinit Lumo::EnvSwitch sNoWarmup("PORT_NO_SHADER_WARMUP");
constinit Lumo::EnvSwitch sShaderList("PORT_SHADER_LIST");

bool Tracing() {
    return sTraceShaders.IsSet() || sTracePacing.IsSet();
}

std::shared_ptr<Lumo::ResourceManager> Resources() {
    return State().host.resourceManager ? State().host.resourceManager() : ResourceGetResourceManager();
}

std::shared_ptr<Rastra::Interpreter> TheInterpreter() {
    return State().host.interpreter ? State().host.interpreter() : nullptr;
}

bool WindowRunning() {
    return State().host.isRunning ? State().host.isRunning() : false;
}

void RecordHook(uint64_t id0, uint64_t id1) {
    Record(id0, id1);
}

} // namespace

void SetShaderWarmupHost(ShaderWarmupHost host) {
    State().host = std::move(host);
}

void ShaderWarmup::Reset() {
    State() = ShaderWarmupState{};
}

std::shared_ptr<ShaderWarmupWindow> ShaderWarmupScreen() {
    return State().screen;
}

const std::string& ShaderListPath() {
    return State().listPath;
}

// A file that cannot be opened reads as empty text, so a first start without a user list is no
// special case.
std::string ReadText(const std::string& path) {
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return text;
    }
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
        text.append(chunk, got);
    }
    std::fclose(file);
    return text;
}

void Parse(const std::string& text, std::vector<ShaderKey>& out) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line, '\n')) {
        unsigned long long id0 = 0;
        unsigned long long id1 = 0;
        // A line counts when it starts with two hexadecimal numbers; blank or malformed ones are
        // skipped, and text after the numbers is ignored.
        if (std::sscanf(line.c_str(), "%llx %llx", &id0, &id1) != 2) {
            continue;
        }
        const ShaderKey key{id0, id1};
        if (State().known.insert(key).second) {
            out.push_back(key);
        }
    }
}

void Record(uint64_t id0, uint64_t id1) {
    if (!State().known.insert({id0, id1}).second) {
        return;
    }
    // The file is closed after each key, so keys written so far outlast a later crash. If it
    // cannot be opened, the key still counts as known and is not tried again until a reset.
    if (std::FILE* file = std::fopen(State().listPath.c_str(), "a")) {
        std::fprintf(file, "%016" PRIx64 " %016" PRIx64 "\n", id0, id1);
        std::fclose(file);
    }
}

void BeginShaderWarmup() {
    State().listPath =
        sShaderList.IsSet() ? sShaderList.Text() : Lumo::Context::GetPathRelativeToAppDirectory("shaders.txt");

    std::vector<ShaderKey> keys;
    if (auto resources = Resources()) {
        if (auto archives = resources->GetArchiveManager()) {
            auto file = archives->LoadFile(kBuiltinList);
            if (file && file->Buffer) {
                Parse(std::string(file->Buffer->begin(), file->Buffer->end()), keys);
            }
        }
    }
    // Taken between the two lists: with 100 keys here and 120 in the end, the user's list added
    // 20.
    const size_t shipped = keys.size();
    Parse(ReadText(State().listPath), keys);

    // Installed after both lists are read and before the off switch is tested, so programs created
    // with warm-up off are recorded too.
    Rastra::gPortShaderCreated = RecordHook;

    const bool off = sNoWarmup.IsSet();
    if (Tracing()) {
        std::fprintf(stderr, "[shader] warm-up: %zu programs (%zu shipped, %zu from %s)%s\n", keys.size(), shipped,
                     keys.size() - shipped, State().listPath.c_str(), off ? ", off" : "");
    }
    if (off) {
        return;
    }
    auto gfx = TheInterpreter();
    if (!gfx) {
        return;
    }
    gfx->QueueShaderWarmup(std::move(keys));
    if (gfx->ShaderWarmupProgress() >= 1.0f) {
        return;
    }
    State().screen = std::make_shared<ShaderWarmupWindow>();
    if (State().host.addWindow) {
        State().host.addWindow(State().screen);
    }
}

bool PumpShaderWarmup() {
    if (!State().screen) {
        return false;
    }
    auto gfx = TheInterpreter();
    if (gfx && WindowRunning()) {
        if (State().host.handleEvents) {
            State().host.handleEvents();
        }
        // Handling the events may have closed the window, so it is asked again before drawing.
        if (WindowRunning()) {
            State().screen->progress = gfx->ShaderWarmupProgress();
            Rastra::RastraGfx endOfList[1] = {{{0xDF000000u, 0}}};
            const bool drawn = State().host.drawFrame ? State().host.drawFrame(endOfList) : false;
            // Progress was read before the frame, so while the window runs the screen stays until
            // a picture with the full bar was drawn. At 0.5, or when no frame came out, the caller
            // pumps again.
            if (!drawn || State().screen->progress < 1.0f) {
                return true;
            }
        }
    }
    if (State().host.removeWindow) {
        State().host.removeWindow(ShaderWarmupWindow::kName);
    }
    State().screen.reset();
    if (WindowRunning() && Tracing()) {
        std::fprintf(stderr, "[shader] startup warm-up complete; starting intro\n");
    }
    return false;
}

bool RunShaderWarmup() {
    BeginShaderWarmup();
    while (PumpShaderWarmup()) {
        // Without a pause from the host, a sleep of one millisecond keeps the loop from spinning.
        if (State().host.pause) {
            State().host.pause();
        } else {
            Lumo::TheClock().SleepForNs(1'000'000);
        }
    }
    return WindowRunning();
}

void ShaderWarmupWindow::Draw(ProgressPainter& painter, float x0, float y0, float w, float h) const {
    // The bar takes 70 percent of the width up to 320: a width of 400 gives 280, one of 640 gives
    // 320 starting 160 from the left.
    const float bw = std::min(0.7f * w, 320.0f);
    const float bx = x0 + (w - bw) * 0.5f;
    const float by = y0 + h * 0.5f;
    painter.FillRect(x0, y0, x0 + w, y0 + h, 0xFF000000u);
    const char* title = "Preparing shaders";
    painter.Text(x0 + (w - painter.TextWidth(title)) * 0.5f, by - 24.0f, 0xFFFFFFFFu, title);
    painter.FillRect(bx, by, bx + bw, by + 8.0f, 0xFF373737u);
    painter.FillRect(bx, by, bx + bw * progress, by + 8.0f, 0xFFFFA262u);
}

} // namespace Port
