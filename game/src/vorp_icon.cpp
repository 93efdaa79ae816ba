/*
 * Defines the starter with an empty body, so a call simply returns.
 */
#include "vorp_icon.h"

extern "C" void VorpIcon_StartThread(void) {}
