#include "port/devices/sram_codec.h"

namespace Port {
namespace {
// A seam installed at composition, not run state; the runtime's teardown takes it out.
SramCodec sCodec;
} // namespace

void SetSramCodec(const SramCodec& codec) {
    sCodec = codec;
}

const SramCodec& TheSramCodec() {
    return sCodec;
}

} // namespace Port
