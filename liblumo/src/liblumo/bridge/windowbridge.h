#ifndef LIBLUMO_BRIDGE_WINDOWBRIDGE_H
#define LIBLUMO_BRIDGE_WINDOWBRIDGE_H

/* Plain functions through which code without component pointers asks the one registered window for its size,
 * aspect ratio, position and state. Until a window is registered every query answers 0 or false.
 *
 * Registering and querying may happen on different threads: the registration is guarded and each call works on
 * its own strong copy of the window. The window's own operations are meant for the main thread. */

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
#include <memory>

namespace Lumo {
class Window;
} // namespace Lumo

/* Framework side: these exchange shared pointers. An empty pointer unregisters. */
void WindowSetWindowComponent(std::shared_ptr<Lumo::Window> window);
std::shared_ptr<Lumo::Window> WindowGetWindowComponent();

extern "C" {
#endif

uint32_t WindowGetWidth(void);
uint32_t WindowGetHeight(void);
/* Width / height; a window without an area (minimised) answers its last ratio instead of dividing by zero. */
float WindowGetAspectRatio(void);
bool WindowIsRunning(void);
int32_t WindowGetPosX(void);
int32_t WindowGetPosY(void);
bool WindowIsFullscreen(void);

#ifdef __cplusplus
}
#endif

#endif
