/*
 * Turns one display-list command into a node of the debugger's tree. The shared walk helpers
 * supply the step to the next command, the end mark and the sub-list, while a switch on the opcode
 * builds the text from the command's two words and, for longer commands, from the one or two
 * records behind it. Names that cannot be found become "UNKNOWN", so a command still gets its
 * line.
 */
#include "rastra/debug/DisasText.h"

#include "rastra/debug/DisplayListWalk.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/Ucode.h"

#include <fmt/format.h>

#include <cstring>

namespace Rastra {

namespace {

// The hash lies in the record after the command, high half in w0 and low half in w1: 0x12345678
// and 0x9ABCDEF0 give 0x123456789ABCDEF0. The mask keeps upper bits of a 64-bit w1 out of the high
// half.
uint64_t Hash(const RastraGfx* cmd) {
    const RastraGfx& n = cmd[1];
    return (static_cast<uint64_t>(n.words.w0) << 32) + static_cast<uint64_t>(n.words.w1 & 0xFFFFFFFF);
}

std::string NameOf(uint64_t hash) {
    const char* name = PortHashToPath(hash);
    return name != nullptr ? name : "UNKNOWN";
}

// Only the range of the address is checked before it is read, so a value within the range must
// point to a terminated string. A small value such as 5 gives "UNKNOWN".
std::string Text(uintptr_t w) {
    const char* text = CommandText(w);
    return text != nullptr ? std::string(text) : std::string("UNKNOWN");
}

// Sign-extends the low 24 bits: 0xFFFFFC has bit 23 set and becomes -4, while 0x000140 stays 320.
int32_t Sx24(uintptr_t v) {
    const auto low = static_cast<uint32_t>(v & 0xFFFFFF);
    return (low & 0x800000) != 0 ? static_cast<int32_t>(low | 0xFF000000) : static_cast<int32_t>(low);
}

// The name lookup takes a signed opcode, so 0xDE goes in as -34; the fallback text prints the
// unsigned value.
std::string NameNode(uint8_t op) {
    const char* name = GfxGetOpcodeName(static_cast<int8_t>(op));
    return name != nullptr ? fmt::format("{}", name) : fmt::format("UNK: 0x{:X}", static_cast<unsigned>(op));
}

// The order matters: the range and the even address are tested before the signature check gets the
// pointer.
bool HasKzrPrefix(uintptr_t w1) {
    const char* text = CommandText(w1);
    return text != nullptr && (w1 & 1) == 0 && PortKzrSignatureCheck(text);
}

} // namespace

std::string PointerText(const void* p) {
    return fmt::format("0x{:x}", reinterpret_cast<uintptr_t>(p));
}

DisasNode DescribeCommand(Interpreter* gfx, const RastraGfx* cmd) {
    const uintptr_t w0 = cmd->words.w0;
    const uintptr_t w1 = cmd->words.w1;
    const auto op = static_cast<uint8_t>((w0 >> 24) & 0xFF);
    // Bit 16 tells a jump from a call: 0xDE010000 branches, 0xDE000000 returns to this list.
    const bool branch = ((w0 >> 16) & 1) != 0;
    DisasNode node;
    node.advance = CommandAdvance(*cmd);
    node.ends = EndsList(*cmd);
    node.subList = SubListOf(gfx, cmd);
    // These may point past the end of the list, so they are read only in cases whose command spans
    // that many records.
    const RastraGfx* n = cmd + 1;
    const RastraGfx* t = cmd + 2;
    switch (op) {
    case 0x00: {
        const auto kind = (w0 >> 16) & 0xFF;
        // Bits 16 to 23 pick the kind and the low 16 bits hold a number: 0x0007002A prints as
        // gDPNoOpOpenDisp with 42 after the text.
        if (kind == 7 || kind == 8) {
            node.text =
                fmt::format("{}(): {}:{}", kind == 7 ? "gDPNoOpOpenDisp" : "gDPNoOpCloseDisp", Text(w1), w0 & 0xFFFF);
        } else {
            node.text = NameNode(op);
        }
        break;
    }
    case 0x20:
        node.text = fmt::format("G_SETTIMG_KZR_HASH: {}", NameOf(Hash(cmd)));
        break;
    case 0x21:
        node.text = fmt::format("G_SETFB: src FB {}", static_cast<int32_t>(w1));
        break;
    case 0x22:
        node.text = "G_RESETFB";
        break;
    case 0x23:
        node.text = fmt::format("G_SETTIMG_FB: src FB {}", static_cast<int32_t>(w1));
        break;
    case 0x24:
        node.text = fmt::format("G_VTX_KZR_FILEPATH: {}", Text(w1));
        break;
    case 0x25:
        node.text = fmt::format("G_SETTIMG_KZR_FILEPATH: {}", Text(w1));
        break;
    case 0x26:
        node.text = fmt::format("G_TRI1_KZR: v00 {}, v01 {}, v02 {}", w0 & 0xFFFF, (w1 >> 16) & 0xFFFF, w1 & 0xFFFF);
        break;
    case 0x27:
        // Uses the end mark instead of the branch bit, so a path without a resource also shows as
        // a branch. fmt::runtime is needed because the format string is chosen at run time.
        node.text = fmt::format(fmt::runtime(node.ends ? "G_DL_KZR_HASH (branch): {}" : "G_DL_KZR_HASH: {}"), Text(w1));
        break;
    case 0x28:
        node.text = fmt::format("G_PUSHCD: filename {}", static_cast<uint64_t>(w1));
        break;
    case 0x29:
        node.text = fmt::format("G_MTX_KZR_FILEPATH: {}", Text(w1));
        break;
    case 0x31:
        // A hash-list jump goes on with the next command; the tree shows it as a leaf.
        node.text =
            fmt::format(fmt::runtime(branch ? "G_DL_KZR_HASH (branch): {}" : "G_DL_KZR_HASH: {}"), NameOf(Hash(cmd)));
        break;
    case 0x32:
        node.text = fmt::format("G_VTX_KZR_HASH: {}", NameOf(Hash(cmd)));
        break;
    case 0x33:
        node.text = fmt::format("G_MARKER: {}", NameOf(Hash(cmd)));
        break;
    case 0x34:
        // Zero has a meaning of its own and is tested first, or it would print as the address 0x0.
        if (w1 == 0) {
            node.text = "G_INVALTEXCACHE: clear all entries";
        } else if ((w1 & 1) != 0 || !HasKzrPrefix(w1)) {
            node.text = fmt::format("G_INVALTEXCACHE: 0x{:x}", w1);
        } else {
            node.text = fmt::format("G_INVALTEXCACHE: {}", Text(w1));
        }
        break;
    case 0x35:
        node.text = fmt::format("G_BRANCH_Z_KZR: zval {}, vIdx {}, DL {}", static_cast<uint32_t>(w1), w0 & 0xFF,
                                NameOf(Hash(cmd)));
        break;
    case 0x36:
        node.text = fmt::format("G_MTX_KZR: {}", NameOf(Hash(cmd)));
        break;
    case 0x37:
        // The command itself holds the lower-right corner, the next record the upper-left one, and
        // the third the texture start and steps. The tile sits in bits 24 to 26 of w1, just above
        // the 24-bit coordinate.
        node.text = fmt::format("G_TEXRECT_WIDE: ulx {}, uly {}, lrx {}, lry {}, tile {}, s {}, t {}, dsdx {}, dtdy {}",
                                static_cast<uint32_t>(Sx24(n->words.w0)), static_cast<uint32_t>(Sx24(n->words.w1)),
                                Sx24(w0), Sx24(w1), (w1 >> 24) & 7, (t->words.w0 >> 16) & 0xFFFF, t->words.w0 & 0xFFFF,
                                (t->words.w1 >> 16) & 0xFFFF, t->words.w1 & 0xFFFF);
        break;
    case 0x38:
        node.text = fmt::format("G_FILLWIDERECT: ulx {}, uly {}, lrx {}, lry {}", Sx24(n->words.w0), Sx24(n->words.w1),
                                Sx24(w0), Sx24(w1));
        break;
    case 0x39:
        node.text = fmt::format("G_SETGRAYSCALE: Enable {}", static_cast<uint32_t>(w1));
        break;
    case 0x3A:
        // The low 24 bits of w0 carry the clear mask inverted. Filling the top byte before
        // inverting removes the opcode: 0x3AFFFFFE gives Clear 1.
        node.text = fmt::format("G_EXTRAGEOMETRYMODE: Set {}, Clear {}", static_cast<uint32_t>(w1),
                                ~(static_cast<uint32_t>(w0) | 0xFF000000u));
        break;
    case 0x3B:
        // Two 11-bit numbers and a flag share w0: 0x3B400802 reads as source 2, destination 1,
        // flag 1.
        node.text = fmt::format("G_COPYFB: src FB {}, dest FB {}, new frames only {}", w0 & 0x7FF, (w0 >> 11) & 0x7FF,
                                (w0 >> 22) & 1);
        break;
    case 0x3C:
        node.text = "G_IMAGERECT";
        break;
    case 0x3D: {
        // Must match the conversion in SubListOf, so that the address shown is the one that was
        // resolved. The low 24 bits count 16-byte steps: 0x08000012 becomes 0x08000121.
        const uintptr_t a = (w1 & ~uintptr_t{0xFFFFFF}) | ((w1 * 16) & 0x0FFFFFF0) | 1;
        node.text = fmt::format(fmt::runtime(branch ? "G_DL_INDEX (branch): 0x{:x} -> {}" : "G_DL_INDEX: 0x{:x} -> {}"),
                                a, PointerText(node.subList));
        break;
    }
    case 0x3E:
        node.text = fmt::format("G_READFB: src FB {}, byteswap {}, ulx {}, uly {}, width {}, height {}", w0 & 0xFF,
                                ((w0 >> 8) & 1) != 0, n->words.w0 & 0xFFFF, (n->words.w0 >> 16) & 0xFFFF,
                                n->words.w1 & 0xFFFF, (n->words.w1 >> 16) & 0xFFFF);
        break;
    case 0x3F: {
        // Text that passes the prefix test is shown from its eighth character on. That test has
        // already ruled out a null CommandText, so the offset is allowed.
        const std::string src =
            HasKzrPrefix(w1) ? std::string(CommandText(w1) + 7) : PointerText(reinterpret_cast<const void*>(w1));
        node.text = fmt::format("G_REGBLENDEDTEX: src {}, mask {}, blended {}", src,
                                PointerText(reinterpret_cast<const void*>(n->words.w0)),
                                PointerText(reinterpret_cast<const void*>(n->words.w1)));
        break;
    }
    case 0x40:
        node.text = fmt::format("G_SETINTENSITY: red {}, green {}, blue {}, alpha {}", (w1 >> 24) & 0xFF,
                                (w1 >> 16) & 0xFF, (w1 >> 8) & 0xFF, w1 & 0xFF);
        break;
    case 0x42:
        node.text = fmt::format("G_MOVEMEM_HASH: idx {}, offset {}, {}", (w1 >> 24) & 0xFF, (w1 >> 16) & 0xFF,
                                NameOf(Hash(cmd)));
        break;
    case 0x43:
        // Zero shows as "None"; Text would turn it into "UNKNOWN".
        node.text = fmt::format("G_PUSH_SHADER: {}", w1 == 0 ? std::string("None") : Text(w1));
        break;
    case 0x44:
        node.text = "G_POP_SHADER";
        break;
    case 0xDE:
        // Prints the raw operand beside the resolved list, which reads 0x0 when there is none to
        // follow.
        node.text = fmt::format(fmt::runtime(branch ? "G_DL (branch): 0x{:x} -> {}" : "G_DL: 0x{:x} -> {}"), w1,
                                PointerText(node.subList));
        break;
    default:
        node.text = NameNode(op);
        break;
    }
    return node;
}

} // namespace Rastra
