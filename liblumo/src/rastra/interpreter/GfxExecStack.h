#pragma once

// The stack of display lists being run, bounded so that a list that calls itself cannot run away.

#include "rastra/interpreter/RastraTypes.h"

#include <cstdint>
#include <deque>
#include <stack>
#include <vector>

namespace Rastra {

// The display-list stack: one entry per open list, the top one being the current command.
class GfxExecStack {
public:
    struct CodeDisp {
        const char* file;
        int line;
        bool operator==(const CodeDisp&) const = default;
    };

    // Nesting beyond this is a list that calls itself; the dispatcher stops the run.
    static constexpr size_t kMaxDepth = 256;

    std::stack<RastraGfx*, std::deque<RastraGfx*>> cmd_stack;
    std::vector<const RastraGfx*> gfx_path;
    std::vector<CodeDisp> disp_stack;
    // Counts the operations below that change cmd_stack: the dispatcher runs on along one list while it stays.
    uint64_t changes = 0;

    void start(RastraGfx* list);
    void stop();
    RastraGfx*& currCmd();
    void openDisp(const char* file, int line);
    void closeDisp();
    const std::vector<CodeDisp>& getDisp() const;
    void call(RastraGfx* caller, RastraGfx* callee);
    void branch(RastraGfx* caller);
    RastraGfx* ret();

    bool operator==(const GfxExecStack&) const = default;
};

} // namespace Rastra
