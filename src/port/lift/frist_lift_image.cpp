// Image bytes, the conversion of console elements into host ones, and whole-image lifts.

#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/StateRecords.h"
#include "port/devices/rom_image.h"
#include "port/lift/frist_lift_internal.h"
#include "port/lift/kiv9.h"
#include "port/os/os_hooks.h"
#include "rastra/interpreter/WordRanges.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace Port::Lift {
namespace {

// Turns big-endian console data into host structures by running each type's list of ops over its
// elements. FLift_LoadImage gets an image's bytes from Image, which caches them, then sends
// symbols and unnamed blocks through LiftRange, ApplyType and ApplyOp. Pointer fields go to
// ResolveAs, which may make a new block and enter LiftRange again, so one load can recurse deeply.
// S() holds all the shared state. SetTables must run before any lifting; until then T() yields
// these empty tables and the loops over the counts find nothing to do.
const Tables kNoTables{nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, -1};

// Prints the data lifting's images, symbols and word arrays.
constinit Lumo::EnvSwitch sLiftTrace("PORT_TRACE_LIFT");
// Lifts every data image, prints the audit and ends the program.
constinit Lumo::EnvSwitch sAudit("PORT_LIFT_AUDIT");
// A value that does not start with 0: registers no lifted word arrays with the renderer.
constinit Lumo::EnvSwitch sNoWordArrays("PORT_NO_LIFT_WORD_ARRAYS");

// Copies through memcpy because h is a field inside a byte buffer and need not be aligned. Pointer
// slots take eight bytes, twice their console size.
void Store64(uint8_t* p, uint64_t v) {
    std::memcpy(p, &v, 8);
}

// A MAYBEPTR word: small values are numbers, larger ones are looked up and kept as they are when nothing knows them.
uint64_t MaybePointer(uint32_t v) {
    if (v < 0x80000000u) {
        return v;
    }
    if (const FLiftFunc* f = FuncAt(v); f != nullptr && f->fn != nullptr) {
        return reinterpret_cast<uintptr_t>(f->fn);
    }
    // Ask the tables first: ResolveAs on an unknown address would log a warning and give 0, while
    // here such a word is just a number and must keep its value.
    if (SymbolAt(v) != nullptr || PartAt(v) != nullptr) {
        const uintptr_t r = ResolveAs(v, -1);
        return r != 0 ? r : v;
    }
    return v;
}

// Runs after the command type's own ops and overwrites their result. Each 32-bit console word
// becomes a 64-bit slot. The top byte of the first word decides whether the second may be an
// address; under any other value it stays a plain number, even one such as 0x80200000 that looks
// like an address.
void ApplyCommandRule(const uint8_t* q, uint8_t* h) {
    const uint32_t w0 = Lumo::LoadBe32(q);
    const uint32_t w1 = Lumo::LoadBe32(q + 4);
    Store64(h, MaybePointer(w0));
    Store64(h + 8, MaybePointer(w1));
    switch (w0 >> 24) {
    case 0x01:
    case 0xDA:
    case 0xDB:
    case 0xDC:
    case 0xDE:
    case 0xE1:
    case 0xFD:
    case 0xFE:
    case 0xFF:
        break; // the second word is an address
    default:
        Store64(h + 8, w1);
        break;
    }
}

// Moves one bit field. qzxBit counts from the top of the big-endian unit, hostBit from the bottom
// of the little-endian one. With size 4, width 5 and qzxBit 3, shift is 32 - 5 - 3 = 24 and mask
// is 0x1F. The host unit is read, patched and written back, so that neighbouring fields from
// earlier ops survive.
void ApplyBits(const FLiftOp& op, const uint8_t* q, uint8_t* h) {
    const int bytes = std::clamp(op.size, 1, 8);
    uint64_t u = 0;
    for (int i = 0; i < bytes; i++) {
        u = (u << 8) | q[i];
    }
    uint64_t hv = 0;
    for (int i = bytes - 1; i >= 0; i--) {
        hv = (hv << 8) | h[i];
    }
    // Shifting a 64-bit value by 64 is undefined, so a full-width field gets its mask separately.
    const uint64_t mask = op.width >= 64 ? ~uint64_t{0} : (uint64_t{1} << op.width) - 1;
    const int shift = bytes * 8 - op.width - op.qzxBit;
    const uint64_t v = shift >= 0 && shift < 64 ? (u >> shift) & mask : 0;
    if (op.hostBit >= 0 && op.hostBit < 64) {
        hv = (hv & ~(mask << op.hostBit)) | (v << op.hostBit);
    }
    for (int i = 0; i < bytes; i++) {
        h[i] = static_cast<uint8_t>(hv >> (8 * i));
    }
}

void ApplyType(int32_t type, const uint8_t* q, uint8_t* h);

void ApplyOp(const FLiftOp& op, const uint8_t* element, uint8_t* host) {
    for (int32_t j = 0; j < std::max(op.count, 1); j++) {
        const uint8_t* q = element + op.qzxOff + static_cast<ptrdiff_t>(j) * op.qzxStride;
        uint8_t* h = host + op.hostOff + static_cast<ptrdiff_t>(j) * op.hostStride;
        switch (op.kind) {
        case FLIFT_SCALAR:
            for (int32_t b = 0; b < op.size; b++) {
                // Reverses the byte order: the console bytes 12 34 of a two-byte scalar are stored
                // as 34 12.
                h[b] = q[op.size - 1 - b];
            }
            break;
        case FLIFT_PTR:
            Store64(h, ResolveAs(Lumo::LoadBe32(q), op.sub));
            break;
        case FLIFT_FNPTR: {
            // An exact function match comes first; other addresses are resolved as data of unknown
            // type, and 0 stays null.
            const uint32_t v = Lumo::LoadBe32(q);
            const FLiftFunc* f = v != 0 ? FuncAt(v) : nullptr;
            Store64(
                h, v == 0 ? 0
                          : (f != nullptr && f->fn != nullptr ? reinterpret_cast<uintptr_t>(f->fn) : ResolveAs(v, -1)));
            break;
        }
        case FLIFT_MAYBEPTR:
            Store64(h, MaybePointer(Lumo::LoadBe32(q)));
            break;
        case FLIFT_REC:
            ApplyType(op.sub, q, h);
            break;
        case FLIFT_BITS:
            ApplyBits(op, q, h);
            break;
        case FLIFT_RAW:
            // A negative size would turn into a huge size_t, so it is held at 0.
            std::memcpy(h, q, static_cast<size_t>(std::max(op.size, 0)));
            break;
        default:
            break;
        }
        if (op.count <= 0) {
            break;
        }
    }
}

// Converts one element. The depth counter is shared with Translate and ResolveAs, because a
// pointer field can lift a block whose own pointers lift more. Past the limit the element is left
// as it was, which is zero in freshly cleared storage.
void ApplyType(int32_t type, const uint8_t* q, uint8_t* h) {
    if (!ValidType(type) || S().depth > 64) {
        return;
    }
    S().depth++;
    const FLiftType& t = T().types[type];
    for (uint32_t i = 0; i < t.opCount && t.opStart + i < T().opCount; i++) {
        ApplyOp(T().ops[t.opStart + i], q, h);
    }
    if (type == T().gfxType) {
        ApplyCommandRule(q, h);
    }
    S().depth--;
}

// Registers every lifted array of plain 16- or 32-bit words with the renderer, which reads textures from them.
void RegisterWordArrays() {
    const std::string& value = sNoWordArrays.Text();
    if (sNoWordArrays.IsSet() && !value.empty() && value[0] != '0') {
        return;
    }
    unsigned registered = 0;
    for (uint32_t i = 0; i < T().symCount; i++) {
        const FLiftSym& s = T().syms[i];
        if (s.bss != 0 || s.host == nullptr || !ValidType(s.type)) {
            continue;
        }
        const FLiftType& t = T().types[s.type];
        // One op and equal sizes on both sides rule out pointers and mixed records; the stride
        // test below also rules out gaps between the words.
        if (t.opCount != 1 || t.opStart >= T().opCount || t.qzxSize != t.hostSize) {
            continue;
        }
        const FLiftOp& op = T().ops[t.opStart];
        if (op.kind == FLIFT_SCALAR && (op.size == 2 || op.size == 4) && op.qzxStride == op.size) {
            Port_RegisterWordArray(s.host, size_t{t.qzxSize} * s.count, op.size);
            registered++;
        }
    }
    if (sLiftTrace.IsSet()) {
        std::fprintf(stderr, "[lift] %u word arrays registered with the renderer\n", registered);
    }
}

void FindImage(int image, ImageBytes& out) {
    // Set before any check, so a failed image is remembered as having no data and is not decoded
    // again.
    out.found = true;
    const uint8_t* rom = Port::RomData();
    const size_t romSize = Port::RomSize();
    const uint32_t at = T().images[image].rom;
    if (rom == nullptr || romSize == 0 || at >= romSize) {
        return;
    }
    const uint8_t* bytes = rom + at;
    const size_t avail = romSize - at;
    if (avail >= Kiv9::kContainerHeaderSize && Kiv9::IsContainer(bytes, avail)) {
        Kiv9::Container header;
        const char* error = nullptr;
        // The container's own sizes decide only after they have been checked against each other and the ROM.
        if (!Kiv9::ParseContainer(bytes, avail, header, &error)) {
            SPDLOG_ERROR("lift: image {} ({}) at ROM 0x{:X}: {}", image, T().images[image].name, at, error);
            return;
        }
        out.owned = std::make_unique<uint8_t[]>(size_t{header.size2} + 16);
        const Kiv9::Result r = Kiv9::DecodeContainer(bytes, avail, header, out.owned.get(), header.size2);
        if (!r.ok) {
            SPDLOG_ERROR("lift: image {} ({}) at ROM 0x{:X}: {}", image, T().images[image].name, at, r.error);
            out.owned.reset();
            return;
        }
        out.data = out.owned.get();
        out.size = header.size2;
    } else {
        out.data = bytes;
        // An uncompressed image has no size of its own here, so it reaches to the end of the ROM.
        out.size = avail;
    }
    out.dataEnd = out.size;
    // In such an image the big-endian word at byte 20 marks where liftable data ends. It is used
    // only when it is above 0 and inside the image; otherwise the whole size counts. The 32-byte
    // minimum keeps both reads in bounds.
    if (image != 0 && out.size >= 32 && std::memcmp(out.data + 8, "FRAGMENT", 8) == 0) {
        const uint32_t reloc = Lumo::LoadBe32(out.data + 20);
        if (reloc != 0 && reloc < out.size) {
            out.dataEnd = reloc;
        }
    }
}

} // namespace

// A function-local static is built on first use, so the registration below can reach it during
// static initialization.
State& S() {
    static State sState;
    return sState;
}

namespace {
[[maybe_unused]] const bool kLiftRegistered = Lumo::StateRecords::Register("data lifting", S());
} // namespace

const Tables& T() {
    const Tables* tables = S().tables;
    return tables != nullptr ? *tables : kNoTables;
}

const Lumo::EnvSwitch& TraceSwitch() {
    return sLiftTrace;
}

const Lumo::EnvSwitch& AuditSwitch() {
    return sAudit;
}

// The vector is sized once per table set, so a returned reference stays valid during nested lifts,
// until Reset or SetTables. A bad index gives an entry with null data.
const ImageBytes& Image(int image) {
    static const ImageBytes kNone{};
    if (image < 0 || static_cast<uint32_t>(image) >= T().imageCount) {
        return kNone;
    }
    State& s = S();
    if (s.images.size() != T().imageCount) {
        s.images.resize(T().imageCount);
    }
    // While no ROM is loaded nothing is marked as found, so a later call tries again.
    if (!s.images[image].found && Port::RomSize() != 0) {
        FindImage(image, s.images[image]);
    }
    return s.images[image];
}

void LiftRange(const ImageBytes& img, uint32_t rom, uint32_t ext, uint8_t* host, int32_t type, uint32_t count) {
    if (img.data == nullptr || rom >= img.dataEnd || host == nullptr) {
        return;
    }
    const size_t room = img.dataEnd - rom;
    if (type < 0) {
        std::memcpy(host, img.data + rom, std::min<size_t>(ext, room));
        return;
    }
    if (!ValidType(type)) {
        return;
    }
    const FLiftType& t = T().types[type];
    if (t.qzxSize == 0) {
        return;
    }
    // Only whole elements are converted: with 100 bytes of room and 12-byte elements, at most 8.
    // Host storage beyond them is not touched.
    const size_t fits = std::min<size_t>(count, room / t.qzxSize);
    for (size_t i = 0; i < fits; i++) {
        ApplyType(type, img.data + rom + i * t.qzxSize, host + i * t.hostSize);
    }
}

// Keeps the pointer, so the tables must outlive their use. Replacing the state also frees the
// unnamed blocks, and host addresses resolved into them earlier end with it.
void SetTables(const Tables* tables) {
    S() = State{};
    S().tables = tables;
}

void Reset() {
    S() = {};
}

uint32_t PointerTails() {
    return S().pointerTails;
}

size_t UnnamedBlockCount() {
    return S().lazy.size();
}

int ImageNamed(std::string_view name) {
    for (uint32_t i = 0; i < T().imageCount; i++) {
        // The null test comes first because comparing a string_view with a null char pointer is
        // undefined.
        if (T().images[i].name != nullptr && name == T().images[i].name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace Port::Lift

// The lifter's names are taken in each function: a file-wide directive would reach the files after this one in a
// unity batch, where the text folder has names of the same spelling.

extern "C" void FLift_LoadImage(int image) {
    using namespace Port::Lift;
    if (image < 0 || static_cast<uint32_t>(image) >= T().imageCount) {
        return;
    }
    const ImageBytes& img = Image(image);
    if (!S().wordArraysDone) {
        S().wordArraysDone = true;
        RegisterWordArrays();
    }
    unsigned symbols = 0;
    for (uint32_t i = 0; i < T().symCount; i++) {
        const FLiftSym& s = T().syms[i];
        if (s.image != image || s.host == nullptr) {
            continue;
        }
        symbols++;
        const uint32_t hostSize = ValidType(s.type) ? T().types[s.type].hostSize : 1;
        // Clearing first lets a reload restore the initial contents, including padding that no op
        // writes. A symbol without a valid type counts one byte per element.
        std::memset(s.host, 0, size_t{hostSize} * s.count);
        if (s.bss == 0) {
            LiftRange(img, s.rom, s.qzxExt, static_cast<uint8_t*>(s.host), s.type, s.count);
        }
    }
    if (img.data != nullptr) {
        // Lifting may make further blocks: index, since the deque's iterators do not survive that.
        for (size_t i = 0; i < S().lazy.size(); i++) {
            // Blocks are refilled in place, so pointers already handed out stay good across a
            // reload. The size is read again each turn, so blocks appended meanwhile are visited
            // too.
            LazyBlock& b = S().lazy[i];
            if (b.image == image) {
                std::memset(b.host.get(), 0, b.hostSize);
                LiftRange(img, b.rom, b.qzxExt, b.host.get(), b.type, b.count);
            }
        }
    }
    if (TraceSwitch().IsSet()) {
        const char* name = T().images[image].name;
        std::fprintf(stderr, "[lift] image %d (%s): %u symbols\n", image, name != nullptr ? name : "?", symbols);
    }
}

extern "C" void FLift_AuditAll(void) {
    using namespace Port::Lift;
    if (!AuditSwitch().IsSet()) {
        return;
    }
    for (uint32_t i = 0; i < T().imageCount; i++) {
        FLift_LoadImage(static_cast<int>(i));
    }
    // Printed after the loop because resolving pointers during the loads raises both counters.
    std::fprintf(stderr, "[lift] audit: %u images, %u pointers into pointer-free symbol tails, %u unnamed blocks\n",
                 T().imageCount, S().pointerTails, static_cast<unsigned>(S().lazy.size()));
    Port::ExitProcessNow(0);
}
