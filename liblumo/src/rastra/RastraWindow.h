#pragma once

#include <cstdint>
#include <memory>

namespace Rastra {

class Interpreter;

// The renderer's window. For now only what the graphics bridge needs: the interpreter it owns and the depth queries
// it forwards to it.
class RastraWindow {
public:
    explicit RastraWindow(std::shared_ptr<Interpreter> interpreter);
    virtual ~RastraWindow();
    RastraWindow(const RastraWindow&) = delete;
    RastraWindow& operator=(const RastraWindow&) = delete;

    std::weak_ptr<Interpreter> GetInterpreterWeak();
    void GetPixelDepthPrepare(float x, float y);
    uint16_t GetPixelDepth(float x, float y);

private:
    std::shared_ptr<Interpreter> mInterpreter;
};

} // namespace Rastra
