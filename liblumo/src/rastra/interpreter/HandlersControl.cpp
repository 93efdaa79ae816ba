/*
 * Steers the walk through nested display lists: calls, branches, returns, depth-tested jumps, and
 * no-ops that carry settings. A call puts the target on gDispatch.execStack and returns false, so
 * the calling level can still step past the call, while a list end changes the stack and returns
 * true. Targets come from a segment address, a resource hash or path, or a packed index, and a
 * call whose target cannot be found is skipped. The marker flag, the saved half word and gRunFlags
 * carry values on to later commands.
 */
#include "rastra/interpreter/Diagnostics.h"
#include "rastra/interpreter/DispatchState.h"
#include "rastra/interpreter/EnvSwitches.h"
#include "rastra/interpreter/GfxExecStack.h"
#include "rastra/interpreter/HandlerUtil.h"
#include "rastra/interpreter/Handlers.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/RunFlags.h"

#include <spdlog/spdlog.h>

namespace Rastra {

using namespace Cmd;

namespace {
// Jumps the current level to `target`, giving up the list that branched.
bool Branch(RastraGfx** cmd, RastraGfx* caller, RastraGfx* target) {
    *cmd = target;
    // `caller` is the branching command itself; *cmd can no longer supply it, having moved to the
    // target.
    gDispatch.execStack.branch(caller);
    return true;
}
} // namespace

bool gfx_dl_handler_common(RastraGfx** cmd) {
    RastraGfx* self = *cmd;
    auto* target = reinterpret_cast<RastraGfx*>(G().SegAddr(self->words.w1));
    // A ring of 16 entries, filled before the target is tested, so null targets show up too. The
    // 17th jump, at position 16, overwrites entry 0.
    gDispatch.dlTrail[gDispatch.dlTrailPos % 16] = {self, self->words.w1, target};
    gDispatch.dlTrailPos++;
    if (IsDisplayListBranch(self)) {
        if (target != nullptr) {
            return Branch(cmd, self, target);
        }
        // A branch has nothing to come back to, so one without a target ends the current list.
        gDispatch.execStack.ret();
        return true;
    }
    if (target != nullptr) {
        gDispatch.execStack.call(self, target);
    }
    return false;
}

bool gfx_end_dl_handler_common(RastraGfx** cmd) {
    // The marker lasts until the next list end, even that of a nested list.
    G().mRun.mMarkerOn = false;
    gDispatch.execStack.ret();
    return true;
}

bool gfx_dl_kzr_hash_handler_custom(RastraGfx** cmd) {
    RastraGfx* self = *cmd;
    if (IsDisplayListBranch(self)) {
        *cmd = reinterpret_cast<RastraGfx*>(G().SegAddr(self->words.w1));
        return true;
    }
    // Steps onto the hash before the lookup, so the calling level stands on the command's last
    // slot even if the resource is missing.
    ++(*cmd);
    auto* list = static_cast<RastraGfx*>(PortResourceByHash(PayloadHash(*cmd)));
    if (list != nullptr) {
        gDispatch.execStack.call(self, list);
    }
    return false;
}

bool gfx_dl_kzr_filepath_handler_custom(RastraGfx** cmd) {
    RastraGfx* self = *cmd;
    auto* list = static_cast<RastraGfx*>(PortResourceByPath(reinterpret_cast<const char*>(self->words.w1)));
    if (list == nullptr) {
        return false;
    }
    if (IsDisplayListBranch(self)) {
        return Branch(cmd, self, list);
    }
    gDispatch.execStack.call(self, list);
    return false;
}

// The top 8 bits name the segment and the low 24 an offset in units of 16 bytes: 0x06000010 is
// segment 6, offset 0x100. A filled segment pointer wins, then the port's address resolver, and
// without either the plain segmented sum is used.
bool gfx_dl_index_handler(RastraGfx** cmd) {
    RastraGfx* self = *cmd;
    const auto packed = static_cast<uint32_t>(static_cast<int32_t>(self->words.w1));
    const uint32_t segment = packed >> 24;
    const uintptr_t offset = uintptr_t{packed & 0xFFFFFF} * 16;
    uintptr_t target = 0;
    if (segment >= RunState::MAX_SEGMENT_POINTERS) {
        if (G().mDiagnostics.displayListIndexSegment.Take()) {
            SPDLOG_ERROR("G_DL_INDEX names segment {}, outside the segment table; ignored", segment);
        }
    } else if (G().mRun.mSegmentPointers[segment] != 0) {
        target = G().mRun.mSegmentPointers[segment] + offset;
    } else if (gPortServices.addressResolver != nullptr) {
        target = reinterpret_cast<uintptr_t>(
            gPortServices.addressResolver(static_cast<uint32_t>((uintptr_t{segment} << 24) + offset)));
    } else {
        target = (uintptr_t{segment} << 24) + offset;
    }
    if (IsDisplayListBranch(self)) {
        return Branch(cmd, self, reinterpret_cast<RastraGfx*>(target));
    }
    if (target != 0) {
        gDispatch.execStack.call(self, reinterpret_cast<RastraGfx*>(target));
    }
    return false;
}

namespace {
// Returns null for a slot beyond the table, which both depth branches treat as not taken.
const LoadedVertex* BranchVertex(uint32_t index) {
    if (index >= kLoadedVertexCount) {
        if (G().mDiagnostics.branchVertex.Take()) {
            SPDLOG_ERROR("Depth branch names vertex slot {}, outside the vertex table; no branch", index);
        }
        return nullptr;
    }
    return &G().mZsp->loaded_vertices[index];
}

// Taken when the vertex z does not exceed the depth word: a word of 100 passes z = 100 but not z =
// 101. Value 2 in extra_geometry_mode forces the branch at any depth.
bool DepthBranchTaken(const LoadedVertex* vtx, uintptr_t depthWord) {
    const float depth = static_cast<float>(static_cast<uint32_t>(depthWord));
    return (G().mZsp->extra_geometry_mode & 2) != 0 || depth >= vtx->z;
}
} // namespace

bool gfx_branch_z_kzr_handler_rastraex2(RastraGfx** cmd) {
    RastraGfx* self = *cmd;
    // Passes the hash slot up front, so an untaken branch does not run the hash as a command.
    ++(*cmd);
    const LoadedVertex* vtx = BranchVertex(C0(self, 0, 8));
    if (vtx == nullptr || !DepthBranchTaken(vtx, self->words.w1)) {
        return false;
    }
    auto* list = static_cast<RastraGfx*>(PortResourceByHash(PayloadHash(*cmd)));
    if (list == nullptr) {
        return false;
    }
    return Branch(cmd, self, list);
}

// Keeps the word unresolved; the segment lookup waits until the branch is taken and uses the
// segments of that moment.
bool gfx_rdphalf_1_handler_rastraex2(RastraGfx** cmd) {
    G().mRun.mRdpHalf1 = (*cmd)->words.w1;
    return false;
}

// The console form of the depth branch: vertex index × 2 in bits 0-11, the target from the half word before it.
bool gfx_branch_z_handler_rastraex2(RastraGfx** cmd) {
    RastraGfx* self = *cmd;
    const LoadedVertex* vtx = BranchVertex(C0(self, 0, 12) / 2);
    if (vtx == nullptr || !DepthBranchTaken(vtx, self->words.w1)) {
        return false;
    }
    auto* target = reinterpret_cast<RastraGfx*>(G().SegAddr(G().mRun.mRdpHalf1));
    if (target == nullptr) {
        return false;
    }
    return Branch(cmd, self, target);
}

// Passes over a second slot without reading it.
bool gfx_marker_handler_kzr(RastraGfx** cmd) {
    ++(*cmd);
    G().mRun.mMarkerOn = true;
    return false;
}

// No culling takes place: the list runs on whatever its vertices are.
bool gfx_cull_dl_handler_rastraex2(RastraGfx** cmd) {
    return false;
}

bool gfx_spnoop_command_handler_rastraex2(RastraGfx** cmd) {
    return false;
}

bool gfx_noop_handler_rastraex2(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    // Bits 16-23 choose the action and bits 0-15 carry its value; an unlisted kind does nothing.
    const uint32_t kind = C0(self, 16, 8);
    const uint32_t value = C0(self, 0, 16);
    switch (kind) {
    case 7:
        gDispatch.execStack.openDisp(reinterpret_cast<const char*>(self->words.w1), static_cast<int>(value));
        break;
    case 8:
        if (gDispatch.execStack.disp_stack.empty()) {
            SPDLOG_WARN("CLOSE_DISPS without matching open {}:{}", kind, value);
        } else {
            gDispatch.execStack.closeDisp();
        }
        break;
    case 0x50:
        gRunFlags.wideRects = value != 0;
        break;
    case 0x51:
        gRunFlags.preserveNextColorImage = value != 0;
        break;
    case 0x52:
        if (Env::NoHudAnchor()) {
            gRunFlags.anchor = 0;
        } else {
            // Maps 1 to -1, 2 to 1 and 3 to 2; any other value gives 0.
            gRunFlags.anchor = value == 1 ? -1 : value == 2 ? 1 : value == 3 ? 2 : 0;
        }
        break;
    case 0x53:
        // Only sets the flag: a zero value does not clear it, and an active framebuffer keeps it
        // from being set.
        if (value != 0 && !Env::No3DSceneMark() && gInstanceHandle.instance != nullptr && !G().mTargets.mFbActive) {
            gRunFlags.seen3DThisRun = true;
        }
        break;
    default:
        break;
    }
    return false;
}

bool gfx_pushcd_handler_custom(RastraGfx** cmd) {
    return false;
}

bool gfx_stubbed_command_handler(RastraGfx** cmd) {
    return false;
}

} // namespace Rastra
