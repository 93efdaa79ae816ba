#include "port/devices/sram_codec.h"

namespace Port {
namespace {
SramCodec sCodec;
} // namespace

void SetSramCodec(const SramCodec& codec) {
    sCodec = codec;
}

const SramCodec& TheSramCodec() {
    return sCodec;
}

} // namespace Port
