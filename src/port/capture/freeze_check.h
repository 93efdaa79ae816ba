#pragma once

// The freeze check's own state, reset with the rest of the display side.

namespace Port::Capture {

void ResetFreezeCheck();

} // namespace Port::Capture
