/*
 * Tracks nested display lists as a stack of command pointers beside a path of callers. Start
 * pushes the root without a caller, so the path runs one entry shorter.
 */
#include "rastra/interpreter/GfxExecStack.h"

namespace Rastra {

void GfxExecStack::start(RastraGfx* list) {
    stop();
    cmd_stack.push(list);
    disp_stack.clear();
}

void GfxExecStack::stop() {
    changes++;
    while (!cmd_stack.empty()) {
        cmd_stack.pop();
    }
    gfx_path.clear();
}

// The stack must not be empty; writing through the reference leaves changes alone.
RastraGfx*& GfxExecStack::currCmd() {
    return cmd_stack.top();
}

void GfxExecStack::openDisp(const char* file, int line) {
    disp_stack.push_back({file, line});
}

void GfxExecStack::closeDisp() {
    disp_stack.pop_back();
}

const std::vector<GfxExecStack::CodeDisp>& GfxExecStack::getDisp() const {
    return disp_stack;
}

void GfxExecStack::call(RastraGfx* caller, RastraGfx* callee) {
    changes++;
    cmd_stack.push(callee);
    gfx_path.push_back(caller);
}

void GfxExecStack::branch(RastraGfx* caller) {
    changes++;
    RastraGfx* target = cmd_stack.top();
    cmd_stack.pop();
    // Null marks a level with nothing to resume, matching the caller added to the path below.
    cmd_stack.push(nullptr);
    cmd_stack.push(target);
    gfx_path.push_back(caller);
}

RastraGfx* GfxExecStack::ret() {
    changes++;
    RastraGfx* top = cmd_stack.top();
    cmd_stack.pop();
    if (!gfx_path.empty()) {
        gfx_path.pop_back();
    }
    // With A, null, B stacked, returning from B also drops the null, leaving A on top.
    while (!cmd_stack.empty() && cmd_stack.top() == nullptr) {
        cmd_stack.pop();
        if (!gfx_path.empty()) {
            gfx_path.pop_back();
        }
    }
    return top;
}

} // namespace Rastra
