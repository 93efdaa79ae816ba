#include "rastra/interpreter/Interpreter.h"

#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/interpreter/Diagnostics.h"
#include "rastra/interpreter/DispatchState.h"
#include "rastra/interpreter/EnvSwitches.h"
#include "rastra/interpreter/GfxExecStack.h"
#include "rastra/interpreter/HandlerUtil.h"
#include "rastra/interpreter/Handlers.h"
#include "rastra/interpreter/Interp2D.h"
#include "rastra/interpreter/ListInspection.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/RenderTargets.h"
#include "rastra/interpreter/RunFlags.h"
#include "rastra/interpreter/Ucode.h"

#include "lumo/utils/Clock.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>

namespace Rastra {

DispatchState gDispatch;
[[maybe_unused]] const bool kDispatchRegistered = Lumo::StateRecords::Register("renderer dispatcher", gDispatch);
bool sOpLog = Env::OpLog();

namespace {
using Clock = Lumo::MonotonicClock;

// Records a command reads after its own (the port's extensions and the rectangle commands).
int ExtraRecords(const RastraGfx* p, uint8_t op) {
    switch (op) {
    case 0x31: // G_DL_KZR_HASH: a branch has no payload
        return (p->words.w0 & (uintptr_t{1} << 16)) != 0 ? 0 : 1;
    case 0x20: // G_SETTIMG_KZR_HASH
    case 0x24: // G_VTX_KZR_FILEPATH
    case 0x32: // G_VTX_KZR_HASH
    case 0x33: // G_MARKER
    case 0x35: // G_BRANCH_Z_KZR
    case 0x36: // G_MTX_KZR
    case 0x38: // G_FILLWIDERECT
    case 0x3E: // G_READFB
    case 0x3F: // G_REGBLENDEDTEX
    case 0x42: // KZR_G_MOVEMEM_HASH
    case 0x47: // G_LOADBLOCK_WIDE
        return 1;
    case 0x37: // G_TEXRECT_WIDE
    case 0x3C: // G_IMAGERECT
    case 0x45: // G_SETTILESIZE_INTERP
    case 0xE4: // G_TEXRECT
    case 0xE5: // G_TEXRECTFLIP
        return 2;
    case 0x4A: // G_SETTILESIZE_LERP
        return 4;
    default:
        return 0;
    }
}

double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void DumpBadOp(const RastraGfx* cmd) {
    std::fprintf(stderr, "[badop] cmd=%p, context:\n", static_cast<const void*>(cmd));
    DumpContext(cmd, "  %+d: %016lx %016lx\n");
    const uint64_t used = gDispatch.dlTrailPos < 16 ? gDispatch.dlTrailPos : 16;
    for (uint64_t i = 0; i < used; i++) {
        const DlTrailEntry& e = gDispatch.dlTrail[(gDispatch.dlTrailPos - used + i) % 16];
        std::fprintf(stderr, "  dl %p: w1=0x%lx -> %p\n", static_cast<const void*>(e.cmd),
                     static_cast<unsigned long>(e.w1), e.target);
    }
}
} // namespace

void Dispatch::Reset() {
    gDispatch = {};
    sOpLog = Env::OpLog();
}

void DumpContext(const RastraGfx* cmd, const char* lineFormat) {
    // Only records the dispatcher has already walked in this list are shown: earlier memory may not belong to it.
    const RastraGfx* levelStart = gDispatch.levelStart;
    int first = -6;
    if (levelStart != nullptr && levelStart <= cmd && cmd - levelStart < 6) {
        first = -static_cast<int>(cmd - levelStart);
    } else if (levelStart == nullptr || levelStart > cmd) {
        first = 0;
    }
    for (int i = first; i <= 0; i++) {
        std::fprintf(stderr, lineFormat, i, static_cast<unsigned long>(cmd[i].words.w0),
                     static_cast<unsigned long>(cmd[i].words.w1));
    }
}

// A segment whose base a console list set into console data ends where that data ends: an offset past it is null.
uintptr_t Interpreter::InSegment(uintptr_t base, uintptr_t offset) {
    // A base that is a console value gives a console value, never one that crosses into the host range.
    if (base <= 0xFFFFFFFFULL) {
        return (base + offset) & 0xFFFFFFFFULL;
    }
    const auto* at = reinterpret_cast<const void*>(base);
    if (PortReadableBytes(at, offset + 1) <= offset) {
        if (mDiagnostics.segmentPastData.Take()) {
            SPDLOG_ERROR("Segment offset 0x{:X} lies past the console data its base 0x{:X} points into; ignored",
                         offset, base);
        }
        return 0;
    }
    return base + offset;
}

uintptr_t Interpreter::SegAddr(uintptr_t w1) {
    const uintptr_t addr = w1 >= 0xFFFFFFFF00000000ULL ? (w1 & 0xFFFFFFFFULL) : w1;
    if (addr >= 1 && addr <= 0xFFFFFFFFULL && gPortServices.addressResolver != nullptr) {
        if (addr <= 0x0FFFFFFF) {
            const uintptr_t base = mRun.mSegmentPointers[addr >> 24];
            if (base != 0) {
                return InSegment(base, w1 & 0xFFFFFF);
            }
        }
        return reinterpret_cast<uintptr_t>(gPortServices.addressResolver(static_cast<uint32_t>(addr)));
    }
    if ((w1 & 1) != 0) {
        const uintptr_t segment = addr >> 24;
        if (segment < RunState::MAX_SEGMENT_POINTERS) {
            const uintptr_t base = mRun.mSegmentPointers[segment];
            return base != 0 ? InSegment(base, w1 & 0xFFFFFE) : addr;
        }
        if (addr > 0xFFFFFFFFULL) {
            return addr; // an odd host pointer, not a marked address
        }
        if (mDiagnostics.markedSegment.Take()) {
            SPDLOG_ERROR("Marked segment address 0x{:X} names segment {}, outside the segment table; ignored", addr,
                         segment);
        }
        return 0;
    }
    return addr;
}

void Interpreter::Run(RastraGfx* commands, const std::unordered_map<MtxS*, MtxF>& mtx_replacements) {
    const bool timing = Env::TraceRenderTiming();
    Clock::time_point runStart{};
    double gapMs = 0.0;
    if (timing) {
        runStart = Clock::now();
        DispatchState& dispatch = gDispatch;
        gapMs = dispatch.havePrevRun ? Ms(dispatch.prevRunStart, runStart) : 0.0;
        dispatch.prevRunStart = runStart;
        dispatch.havePrevRun = true;
        gRunFlags.triangleCount = 0;
        gRunFlags.uploadTiming = gRunFlags.drawTiming = gRunFlags.shaderTiming = RenderTiming{};
    }

    gRunFlags.marginsClearedThisRun = false;
    const bool wide = static_cast<float>(mView.mCurDimensions.width) * 3.0f >
                      static_cast<float>(mView.mCurDimensions.height) * 4.0f * 1.01f;
    gRunFlags.bandClearThisRun = mView.mCurDimensions.height != 0 && wide ? FrameRepaintsScreen(commands) : false;
    gRunFlags.rectArea2D = 0.0f;
    gRunFlags.wideRects = false;
    gRunFlags.anchor = 0;
    gRunFlags.snapDoneThisRun.clear();

    RectRecordsRunStart(gRunFlags.rectLastRunExact);
    gRunFlags.rectLastRunExact = mCycle.mReplayT >= 0.999f;

    gRunFlags.preserveNextColorImage = false;
    gRunFlags.seen3DThisRun = false;
    gRunFlags.lock43ThisRun = false;
    gRunFlags.filledWideThisRun = false;

    if (Env::Tile1Log()) {
        std::fprintf(stderr, "[tile1] -- run begin\n");
    }

    SpReset();
    mTargets.mGetPixelDepthPending.clear();
    mTargets.mGetPixelDepthCached.clear();
    mRun.mCurMtxReplacements = &mtx_replacements;

    UpdateFramebuffer(0, mView.mGfxCurrentWindowDimensions.width, mView.mGfxCurrentWindowDimensions.height, 1, false,
                      true, true, !mTargets.mRendersToFb);
    mRapi->StartFrame();
    WarmupStep();
    StartDrawingToFramebuffer(mTargets.mRendersToFb ? mTargets.mGameFb : 0,
                              static_cast<float>(mView.mCurDimensions.height) /
                                  static_cast<float>(NativeHeightForScale()));
    mRapi->ClearFramebuffer(Env::ClearEachFrame() || !mTargets.mRendersToFb, true);

    mZdp->viewport_or_scissor_changed = true;
    mDraw.mRenderingState.viewport = {};
    mDraw.mRenderingState.scissor = {};

    const Clock::time_point listStart = timing ? Clock::now() : Clock::time_point{};
    const std::shared_ptr<ListInspection> debugger = mGfxDebugger;

    gDispatch.execStack.start(commands);
    DispatchLoop();

    if (sOpLog) {
        gDispatch.opFrames += 1;
        if (gDispatch.opFrames % 20 == 0) {
            std::fprintf(stderr, "[ops] frame %d:", gDispatch.opFrames);
            for (int op = 0; op < 256; op++) {
                if (gDispatch.opHist[op] != 0) {
                    std::fprintf(stderr, " %02x=%d", op, gDispatch.opHist[op]);
                }
            }
            std::fprintf(stderr, "\n");
            std::fill(std::begin(gDispatch.opHist), std::end(gDispatch.opHist), 0);
        }
    }

    Flush();
    gRunFlags.replaySkipTarget = false;
    RttFinishReadbacks();

    if (timing && Env::TraceRenderTimingOnly()) {
        const auto now = Clock::now();
        std::fprintf(stderr, "[render] frame %llu setup=%.2f list=%.2f upload=%.2f/%u draw=%.2f/%u shader=%.2f/%u\n",
                     static_cast<unsigned long long>(PortViTick()), Ms(runStart, listStart), Ms(listStart, now),
                     gRunFlags.uploadTiming.ms, gRunFlags.uploadTiming.calls, gRunFlags.drawTiming.ms,
                     gRunFlags.drawTiming.calls, gRunFlags.shaderTiming.ms, gRunFlags.shaderTiming.calls);
    }

    mTargets.mGfxFrameBuffer = 0;
    mTargets.mGfxFrameBufferFb = -1;
    FinishRenderTargets();

    if (timing && Env::TraceRenderSpikes()) {
        const double runMs = Ms(runStart, Clock::now());
        const double limit = Env::RenderSpikeLimitMs();
        if (gapMs > limit || runMs > limit) {
            std::fprintf(stderr,
                         "[render-spike] frame %llu gap=%.2f render=%.2f upload=%.2f/%u draw=%.2f/%u shader=%.2f/%u "
                         "triangles=%zu\n",
                         static_cast<unsigned long long>(PortViTick()), gapMs, runMs, gRunFlags.uploadTiming.ms,
                         gRunFlags.uploadTiming.calls, gRunFlags.drawTiming.ms, gRunFlags.drawTiming.calls,
                         gRunFlags.shaderTiming.ms, gRunFlags.shaderTiming.calls, gRunFlags.triangleCount);
        }
    }
}

void Interpreter::RefreshShownPicture(bool guiOnly) {
    if (guiOnly) {
        // As after RunGuiOnly: a frame without a list shows no game picture.
        mTargets.mGfxFrameBuffer = 0;
        mTargets.mGfxFrameBufferFb = -1;
    } else if (mTargets.mGfxFrameBuffer != 0 && mTargets.mGfxFrameBufferFb >= 0) {
        mTargets.mGfxFrameBuffer =
            reinterpret_cast<uintptr_t>(mRapi->GetFramebufferTextureId(mTargets.mGfxFrameBufferFb));
    }
}

void Interpreter::FinishRenderTargets() {
    if (mTargets.mRendersToFb) {
        StartDrawingToFramebuffer(0, 1.0f);
        mRapi->ClearFramebuffer(true, true);
        if (mTargets.mMsaaLevel < 2) {
            mTargets.mGfxFrameBuffer = reinterpret_cast<uintptr_t>(mRapi->GetFramebufferTextureId(mTargets.mGameFb));
            mTargets.mGfxFrameBufferFb = mTargets.mGameFb;
        } else if (ViewportMatchesRendererResolution()) {
            mRapi->ResolveMSAAColorBuffer(0, mTargets.mGameFb);
        } else {
            mRapi->ResolveMSAAColorBuffer(mTargets.mGameFbMsaaResolved, mTargets.mGameFb);
            mTargets.mGfxFrameBuffer =
                reinterpret_cast<uintptr_t>(mRapi->GetFramebufferTextureId(mTargets.mGameFbMsaaResolved));
            mTargets.mGfxFrameBufferFb = mTargets.mGameFbMsaaResolved;
        }
    } else if (mTargets.mFbActive) {
        mTargets.mFbActive = false;
        StartDrawingToFramebuffer(0, 1.0f);
    }
}

namespace {

// The handler each opcode has under each command set (the last row: an unknown set), as the dispatch rule picks it:
// the port's extensions first, then the display-processor commands, then the set's own. Null where the dispatcher
// has more to do than call a handler: the set switch, the resource-path commands whose pointer is checked first,
// the commands that read records after their own, and opcodes the set lacks.
struct DispatchRows {
    GfxHandler row[ucode_max + 1][256] = {};
    // Whether the command leaves alone all a triangle's set-up reads: it loads vertices or matrices, draws, calls or
    // ends a list, or does nothing. Every other command marks the set-up changed.
    bool keepsTriangleSetup[ucode_max + 1][256] = {};
};

bool KeepsTriangleSetup(GfxHandler handler) {
    static constexpr GfxHandler kKeeping[] = {
        gfx_vtx_handler_rastraex2,
        gfx_vtx_handler_rastraex,
        gfx_vtx_handler_rastra,
        gfx_tri1_handler_rastraex2,
        gfx_tri1_handler_rastraex,
        gfx_tri1_handler_rastra,
        gfx_tri2_handler_rastraex,
        gfx_quad_handler_rastraex2,
        gfx_quad_handler_rastraex,
        gfx_mtx_handler_rastraex2,
        gfx_mtx_handler_rastra,
        gfx_pop_mtx_handler_rastraex2,
        gfx_pop_mtx_handler_rastra,
        gfx_dl_handler_common,
        gfx_end_dl_handler_common,
        gfx_stubbed_command_handler,
        gfx_spnoop_command_handler_rastraex2,
        gfx_cull_dl_handler_rastraex2,
    };
    return std::find(std::begin(kKeeping), std::end(kKeeping), handler) != std::end(kKeeping);
}

DispatchRows BuildDispatchRows() {
    DispatchRows rows;
    for (uint32_t set = 0; set <= ucode_max; set++) {
        for (int code = 0; code < 256; code++) {
            const auto op = static_cast<uint8_t>(code);
            const bool pathChecked = op == 0x24 || op == 0x25 || op == 0x27 || op == 0x28 || op == 0x29;
            // 0x31 reads a payload only without its branch flag; the slow path tells.
            const bool extra = op == 0x31 || ExtraRecords(nullptr, op) > 0;
            if (op == RASTRAEX2_G_LOAD_UCODE || pathChecked || extra) {
                continue;
            }
            if (kzrHandlers.contains(op)) {
                rows.row[set][op] = kzrHandlers.at(op).second;
            } else if (zdpHandlers.contains(op)) {
                rows.row[set][op] = zdpHandlers.at(op).second;
            } else if (set < ucode_max && ucode_handlers[set]->contains(op)) {
                rows.row[set][op] = ucode_handlers[set]->at(op).second;
            }
            rows.keepsTriangleSetup[set][op] = rows.row[set][op] != nullptr && KeepsTriangleSetup(rows.row[set][op]);
        }
    }
    return rows;
}

const DispatchRows& TheDispatchRows() {
    static const DispatchRows sRows = BuildDispatchRows();
    return sRows;
}

} // namespace

GfxHandler Interpreter::ResolveCommand(RastraGfx* p, uint8_t op, RastraGfx** entry) {
    if (const int extra = ExtraRecords(p, op); extra > 0 && Cmd::RecordsReachEnd(p, extra)) {
        if (mDiagnostics.commandPastEnd.Take()) {
            SPDLOG_ERROR("Display-list command 0x{:02X} at {} needs {} more records but the list ends first; "
                         "skipped",
                         op, static_cast<const void*>(p), extra);
        }
        (*entry)++;
        return nullptr;
    }
    if (op == RASTRAEX2_G_LOAD_UCODE) {
        gDispatch.ucodeHandlerIndex = static_cast<uint32_t>(p->words.w0 & 0xFFFFFF);
        if (gDispatch.ucodeHandlerIndex <= ucode_rastraex2) {
            mZsp->fog_mul = 0;
            mZsp->fog_offset = 0;
        }
        (*entry)++;
        return nullptr;
    }
    if (kzrHandlers.contains(op)) {
        if (op == 0x24 || op == 0x25 || op == 0x27 || op == 0x28 || op == 0x29) {
            const uintptr_t w1 = p->words.w1;
            if (w1 < 0x10000 || w1 >= (uintptr_t{1} << 48)) {
                (*entry)++;
                return nullptr;
            }
        }
        return kzrHandlers.at(op).second;
    }
    if (zdpHandlers.contains(op)) {
        return zdpHandlers.at(op).second;
    }
    if (gDispatch.ucodeHandlerIndex >= ucode_max) {
        // Nothing of an unknown command set runs, but its list still ends at its end command.
        if (Cmd::IsEndCommand(p)) {
            gDispatch.execStack.ret();
            return nullptr;
        }
        SPDLOG_CRITICAL("Unhandled OP code: 0x{:X}, invalid ucode: {}", op, gDispatch.ucodeHandlerIndex);
        (*entry)++;
        return nullptr;
    }
    if (ucode_handlers[gDispatch.ucodeHandlerIndex]->contains(op)) {
        return ucode_handlers[gDispatch.ucodeHandlerIndex]->at(op).second;
    }
    SPDLOG_CRITICAL("Unhandled OP code: 0x{:X}, for loaded ucode: {}", op, gDispatch.ucodeHandlerIndex);
    if (mDiagnostics.badOpcodeDump.Take()) {
        DumpBadOp(p);
    }
    gDispatch.execStack.ret();
    return nullptr;
}

void Interpreter::DispatchLoop() {
    auto& stack = gDispatch.execStack.cmd_stack;
    // Counted in a register: no handler reads the count, which the scope stores when the loop ends.
    size_t commands = 0;
    mRun.mCommandsThisRun = 0;
    size_t levelDepth = 0;
    const RastraGfx*& levelStart = gDispatch.levelStart;
    levelStart = nullptr;
    const DispatchRows& rows = TheDispatchRows();
    // Read before every command, as a debugger may start debugging between two of them.
    static constexpr bool kNoDebugger = false;
    const bool& debugging = mGfxDebugger != nullptr ? mGfxDebugger->DebuggingFlag() : kNoDebugger;
    const bool opLog = sOpLog;
    // Between runs the state may be written directly, past the commands that mark it.
    struct DispatchScope {
        Interpreter& gfx;
        const size_t& commands;
        DispatchScope(Interpreter& g, const size_t& count) : gfx(g), commands(count) {
            gfx.mRun.mDispatching = true;
            gfx.mDraw.mTriangleSetupChanged = true;
            gfx.mDraw.mClipParametersKnown = false;
        }
        ~DispatchScope() {
            gfx.mRun.mCommandsThisRun = commands;
            gfx.mRun.mDispatching = false;
            gfx.mDraw.mTriangleSetupChanged = true;
            gfx.mDraw.mClipParametersKnown = false;
        }
    } scope(*this, commands);

    while (!stack.empty()) {
        RastraGfx* p = stack.top();
        if (p == nullptr) {
            stack.pop();
            continue;
        }
        // Native records are 8-byte aligned: any other pointer is as corrupt as a console address.
        if (reinterpret_cast<uintptr_t>(p) <= 0xFFFFFFFFULL ||
            reinterpret_cast<uintptr_t>(p) % alignof(RastraGfx) != 0) {
            if (mDiagnostics.badCommand.Take()) {
                std::fprintf(stderr, "[badcmd] cmd=%p depth=%zu prev op=%08x\n", static_cast<void*>(p), stack.size(),
                             gDispatch.lastCmd != nullptr ? static_cast<uint32_t>(gDispatch.lastCmd->words.w0) : 0u);
                if (gDispatch.lastCmd != nullptr) {
                    std::fprintf(stderr, "[badcmd] last cmd %p w0=%lx w1=%lx\n",
                                 static_cast<const void*>(gDispatch.lastCmd),
                                 static_cast<unsigned long>(gDispatch.lastCmd->words.w0),
                                 static_cast<unsigned long>(gDispatch.lastCmd->words.w1));
                }
            }
            stack.pop();
            continue;
        }
        if (stack.size() > GfxExecStack::kMaxDepth || commands >= kMaxCommandsPerRun) {
            SPDLOG_ERROR("Display list stopped after {} commands at depth {}: it calls itself without end", commands,
                         stack.size());
            gDispatch.execStack.stop();
            break;
        }
        commands++;
        if (stack.size() != levelDepth || p < levelStart) {
            levelDepth = stack.size();
            levelStart = p;
            // Console data holds console-format lists, which reach us only through the translator: read as native
            // records, its bytes would make host pointers of whatever they hold.
            if (PortInConsoleData(p)) {
                if (mDiagnostics.listInConsoleData.Take()) {
                    SPDLOG_ERROR("Display list at {} lies in console data, not in a native list; it is not run",
                                 static_cast<const void*>(p));
                }
                stack.pop();
                levelDepth = 0;
                continue;
            }
        }

        // The commands of this list one after another, while each leaves the stack as it was and the next record
        // follows it: the checks above cannot then find anything new, but for the command count.
        RastraGfx** entry = &stack.top();
        // Only the set's own command changes the set, and the slow path that takes it ends the stretch.
        const uint32_t set = gDispatch.ucodeHandlerIndex < ucode_max ? gDispatch.ucodeHandlerIndex : ucode_max;
        const GfxHandler* const handlers = rows.row[set];
        const bool* const keepsSetup = rows.keepsTriangleSetup[set];
        for (;;) {
            gDispatch.lastCmd = p;

            if (debugging) {
                gDispatch.execStack.gfx_path.push_back(p);
                if (mGfxDebugger->HasBreakPoint(gDispatch.execStack.gfx_path)) {
                    if (mTargets.mFbActive) {
                        mTargets.mFbActive = false;
                        StartDrawingToFramebuffer(mTargets.mRendersToFb ? mTargets.mGameFb : 0, 1.0f);
                    }
                    return;
                }
                gDispatch.execStack.gfx_path.pop_back();
            }

            const uint8_t op = static_cast<uint8_t>((p->words.w0 >> 24) & 0xFF);
            if (opLog) {
                gDispatch.opHist[op]++;
            }

            GfxHandler handler = handlers[op];
            if (!keepsSetup[op]) {
                mDraw.mTriangleSetupChanged = true;
            }
            if (handler == nullptr) {
                handler = ResolveCommand(p, op, entry);
                if (handler == nullptr) {
                    break;
                }
            }

            const uint64_t changesBefore = gDispatch.execStack.changes;
            if (handler(entry)) {
                if (stack.size() == levelDepth && !stack.empty()) {
                    levelStart = stack.top(); // a jump inside the same level starts a new stretch of commands
                }
                break;
            }
            (*entry)++;
            RastraGfx* next = *entry;
            if (gDispatch.execStack.changes != changesBefore || next <= p ||
                reinterpret_cast<uintptr_t>(next) % alignof(RastraGfx) != 0 || commands >= kMaxCommandsPerRun) {
                break;
            }
            p = next;
            commands++;
        }
    }
}

} // namespace Rastra
