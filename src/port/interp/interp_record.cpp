#include "port/interp/interp_record.h"

extern "C" void Port_InterpBeginFrame(const void* /*dlStart*/) {}

extern "C" void Port_InterpNode(const void* /*node*/) {}
