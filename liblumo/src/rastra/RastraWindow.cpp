#include "rastra/RastraWindow.h"

#include "rastra/interpreter/Interpreter.h"

#include <utility>

namespace Rastra {

RastraWindow::RastraWindow(std::shared_ptr<Interpreter> interpreter) : mInterpreter(std::move(interpreter)) {}

RastraWindow::~RastraWindow() = default;

std::weak_ptr<Interpreter> RastraWindow::GetInterpreterWeak() {
    return mInterpreter;
}

void RastraWindow::GetPixelDepthPrepare(float x, float y) {
    if (mInterpreter) {
        mInterpreter->GetPixelDepthPrepare(x, y);
    }
}

uint16_t RastraWindow::GetPixelDepth(float x, float y) {
    return mInterpreter ? mInterpreter->GetPixelDepth(x, y) : 0;
}

} // namespace Rastra
