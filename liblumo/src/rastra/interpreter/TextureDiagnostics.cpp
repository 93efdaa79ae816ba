/*
 * Remembers the last texture-image command and prints the display-list commands around a given
 * one. The stored command is handed out only while the frame number it was stored with is still
 * current. Commands are classified by the handler that the active command set maps them to, and
 * this is how a dump knows where the list ends.
 */
#include "rastra/interpreter/TextureDiagnostics.h"

#include "rastra/interpreter/DispatchState.h"
#include "rastra/interpreter/Handlers.h"
#include "rastra/interpreter/RunFlags.h"
#include "rastra/interpreter/Ucode.h"

#include "lumo/utils/StateRecords.h"

#include <dlfcn.h>

#include <cstdio>

namespace Rastra {

LastTimgCommand gLastTimgCmd;
[[maybe_unused]] const bool kTextureDiagnosticsRegistered =
    Lumo::StateRecords::Register("renderer texture diagnostics", gLastTimgCmd);

const RastraGfx* LastTimgThisFrame() {
    return gLastTimgCmd.cmd != nullptr && gLastTimgCmd.frame == gRunFlags.hostFrameNo ? gLastTimgCmd.cmd : nullptr;
}

namespace {
GfxHandler HandlerOf(const RastraGfx* cmd) {
    // The opcode is the top byte of the low 32 bits of w0. A set index out of range falls back to
    // ucode_rastraex2.
    const UcodeHandler* set =
        ucode_handlers[gDispatch.ucodeHandlerIndex < ucode_max ? gDispatch.ucodeHandlerIndex : ucode_rastraex2];
    return set->at(static_cast<uint8_t>(cmd->words.w0 >> 24)).second;
}
} // namespace

bool IsDisplayListCall(const RastraGfx* cmd) {
    return HandlerOf(cmd) == gfx_dl_handler_common;
}

bool IsDisplayListEnd(const RastraGfx* cmd) {
    return HandlerOf(cmd) == gfx_end_dl_handler_common;
}

namespace {
// The last command of a list: its end, or a branch that never comes back.
bool EndsList(const RastraGfx* cmd) {
    return IsDisplayListEnd(cmd) || (IsDisplayListCall(cmd) && IsDisplayListBranch(cmd));
}
} // namespace

// The ending command itself counts as readable: with n = 7 and an end at cmd + 3 the result is 3.
int CommandsAfter(const RastraGfx* cmd, int n) {
    if (EndsList(cmd)) {
        return 0;
    }
    for (int i = 1; i <= n; i++) {
        if (EndsList(cmd + i)) {
            return i;
        }
    }
    return n;
}

void DumpCommandWindow(const RastraGfx* cmd, const RastraGfx* levelStart, int from, int to, const char* lineFormat) {
    int first = from;
    // With `from` at -6 and a command two places after the start, the window opens at -2. Without
    // a usable start it opens at the command itself.
    if (levelStart == nullptr || levelStart > cmd) {
        first = 0;
    } else if (cmd - levelStart < -from) {
        first = -static_cast<int>(cmd - levelStart);
    }
    const int last = CommandsAfter(cmd, to);
    for (int i = first; i <= last; i++) {
        std::fprintf(stderr, lineFormat, i, static_cast<unsigned>(cmd[i].words.w0 & 0xFFFFFFFFu),
                     static_cast<unsigned long>(cmd[i].words.w1));
    }
}

const char* SymbolOf(const void* p, unsigned long* offset) {
    Dl_info info{};
    if (p != nullptr && dladdr(p, &info) != 0 && info.dli_sname != nullptr) {
        *offset = static_cast<unsigned long>(static_cast<const char*>(p) - static_cast<const char*>(info.dli_saddr));
        return info.dli_sname;
    }
    *offset = 0;
    return "?";
}

void TextureDiagnostics::Reset() {
    gLastTimgCmd = {};
}

} // namespace Rastra
