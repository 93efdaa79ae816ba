// The resolver from console addresses to host addresses, offset translation and the queries about host memory.

#include "port/lift/frist_lift_internal.h"

#include "lumo/utils/ByteOrder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace Port::Lift {
namespace {

// Maps console addresses to host addresses and answers questions about host memory. ResolveAs
// tries the named symbol, then an exact function, then an unnamed block made earlier, then a new
// block, and gives 0 if none fits. The wanted pointee type matters because conversion changes
// sizes and byte order, so storage converted as one type may not serve a reader of another. A new
// block is lifted at once, and its pointers come back through ResolveAs under the shared depth
// limit. The queries go the other way through FindHost. The binary searches rely on sorted tables.
constexpr uint32_t kWarnLimit = 20;

// Sizes the memo to the type table and marks all entries unknown when the counts differ. Callers
// must have validated the type, since it is used as an index.
int8_t Memo(std::vector<int8_t>& memo, int32_t type) {
    if (memo.size() != T().typeCount) {
        memo.assign(T().typeCount, -1);
    }
    return memo[type];
}

// A type counts as bytes when conversion leaves its layout alone: equal sizes, and only raw,
// one-byte or likewise plain record fields. A two-byte scalar fails, as its bytes get swapped.
// Nesting beyond 32 levels answers no.
bool ComputeBytes(int32_t type, int depth) {
    if (!ValidType(type) || depth > 32) {
        return false;
    }
    const FLiftType& t = T().types[type];
    if (t.qzxSize != t.hostSize) {
        return false;
    }
    for (uint32_t i = 0; i < t.opCount && t.opStart + i < T().opCount; i++) {
        const FLiftOp& op = T().ops[t.opStart + i];
        const bool plain = op.kind == FLIFT_RAW || (op.kind == FLIFT_SCALAR && op.size == 1) ||
                           (op.kind == FLIFT_REC && ComputeBytes(op.sub, depth + 1));
        if (!plain) {
            return false;
        }
    }
    return true;
}

// One pointer-like field at any level is enough; nesting beyond 32 levels counts as none.
bool ComputePointers(int32_t type, int depth) {
    if (!ValidType(type) || depth > 32) {
        return false;
    }
    const FLiftType& t = T().types[type];
    for (uint32_t i = 0; i < t.opCount && t.opStart + i < T().opCount; i++) {
        const FLiftOp& op = T().ops[t.opStart + i];
        if (op.kind == FLIFT_PTR || op.kind == FLIFT_FNPTR || op.kind == FLIFT_MAYBEPTR ||
            (op.kind == FLIFT_REC && ComputePointers(op.sub, depth + 1))) {
            return true;
        }
    }
    return false;
}

// Translate gives -1 for an offset between fields; the result is then the base itself.
uintptr_t HostPlus(const void* base, int64_t offset) {
    return reinterpret_cast<uintptr_t>(base) + static_cast<uintptr_t>(offset < 1 ? 0 : offset);
}

uintptr_t TranslateInto(const FLiftSym& s, uint32_t v) {
    // The end address belongs to no element, so it maps to the end of the host storage. A symbol
    // of 4 elements, 8 console and 16 host bytes each, has its end at offset 32, which becomes
    // host + 64. An empty symbol is left out because its end is also its start.
    if (v == s.addr + s.qzxExt && v != s.addr) {
        const uint32_t hostSize = ValidType(s.type) ? T().types[s.type].hostSize : 0;
        return reinterpret_cast<uintptr_t>(s.host) + size_t{hostSize} * s.count;
    }
    return HostPlus(s.host, Translate(s.type, v - s.addr));
}

// Step 4 of the resolver: an unnamed block made earlier that answers for the address, or 0.
uintptr_t FromUnnamed(uint32_t v, int32_t pointee) {
    for (const LazyBlock& b : S().lazy) {
        if (v < b.addr || v - b.addr >= b.qzxExt) {
            continue;
        }
        const uint32_t off = v - b.addr;
        const bool rawBlock = b.type < 0 || IsBytesType(b.type);
        // The start of a block answers for whatever type is asked, so the first reader's type
        // fixes the layout for later ones.
        bool answers = pointee < 0 || v == b.addr;
        if (!answers && pointee == b.type) {
            const uint32_t q = T().types[b.type].qzxSize;
            // Inside a block of the same type only element starts answer: with 12-byte elements,
            // offset 24 does and offset 20 does not.
            answers = q == 0 || off % q == 0;
        }
        if (!answers && rawBlock && IsBytesType(pointee) && !HasPointers(pointee)) {
            answers = true;
        }
        if (!answers) {
            if (AuditSwitch().IsSet()) {
                std::fprintf(stderr,
                             "[lift] pointer 0x%08X into the unnamed block at 0x%08X (type %d), read as type %d: "
                             "lifted on its own\n",
                             v, b.addr, b.type, pointee);
            }
            // Blocks can overlap, since an address refused here gets a block of its own; a later
            // one may still answer.
            continue;
        }
        if (b.type < 0) {
            return reinterpret_cast<uintptr_t>(b.host.get()) + off;
        }
        return HostPlus(b.host.get(), Translate(b.type, off));
    }
    return 0;
}

// Step 5: a new unnamed block from the part that holds the address, or 0.
uintptr_t NewUnnamed(uint32_t v, int32_t pointee) {
    const FLiftPart* part = PartAt(v);
    if (part == nullptr) {
        return 0;
    }
    const uint32_t* bounds = T().bounds;
    // The block runs to the next known object start, or four bytes if there is none, cut at the
    // end of the part. From 0x80001010 to a bound at 0x80001040 is 48 bytes: for a type of 12
    // console and 16 host bytes, 4 elements and 64 host bytes.
    const uint32_t* above = std::upper_bound(bounds, bounds + T().boundCount, v);
    uint32_t end = above != bounds + T().boundCount ? *above : v + 4;
    end = std::min<uint64_t>(end, uint64_t{part->vram} + part->size);
    const uint32_t ext = end - v;
    LazyBlock block{v, ext, ext, part->rom + (v - part->vram), -1, part->image, nullptr, ext};
    if (ValidType(pointee) && T().types[pointee].qzxSize != 0) {
        const FLiftType& t = T().types[pointee];
        block.type = pointee;
        // At least one element, so a reader of the type gets full storage even when the next
        // object starts sooner.
        block.count = std::max<uint32_t>(1, ext / t.qzxSize);
        block.hostSize = block.count * t.hostSize;
    }
    block.host = std::make_unique<uint8_t[]>(size_t{block.hostSize} + 16);
    if (TraceSwitch().IsSet()) {
        std::fprintf(stderr, "[lift] unnamed 0x%08X..0x%08X as type %d x%u\n", v, end, block.type, block.count);
    }
    // Recorded before it is lifted, so pointers inside it that lead back to it find it.
    LazyBlock& made = S().lazy.emplace_back(std::move(block));
    // Nested lifts may append blocks, but growing a deque at its end leaves references to its
    // elements valid. If the image has no bytes, the block stays zero and its address is still
    // returned.
    LiftRange(Image(made.image), made.rom, made.qzxExt, made.host.get(), made.type, made.count);
    return reinterpret_cast<uintptr_t>(made.host.get());
}

// Step 2: the symbol that answers for the address, or nullopt-like 0 with *fallThrough when it sends the search on.
uintptr_t FromSymbol(const FLiftSym& s, uint32_t v, int32_t pointee, bool* fallThrough) {
    *fallThrough = false;
    const bool atEnd = v == s.addr + s.qzxExt && v != s.addr;
    const bool inPart = PartAt(v) != nullptr;
    // SymbolAt prefers a symbol that starts at the address, so reaching the end case means no
    // named symbol starts there. Without a part no block could be made, and this symbol has to
    // answer.
    if (atEnd && pointee != s.type && inPart) {
        *fallThrough = true; // the start of the next object
        return 0;
    }
    // With no wanted type there is nothing to compare, and bss has no initial bytes to lift a
    // second time.
    if (pointee < 0 || s.bss != 0 || atEnd) {
        return v == s.addr ? reinterpret_cast<uintptr_t>(s.host) : TranslateInto(s, v);
    }
    if (v == s.addr) {
        return reinterpret_cast<uintptr_t>(s.host);
    }
    const bool trace = TraceSwitch().IsSet() || AuditSwitch().IsSet();
    const uint32_t count = s.count;
    if (pointee == s.type) {
        const uint32_t q = ValidType(s.type) ? T().types[s.type].qzxSize : 0;
        // With 8-byte elements, offset 16 is translated, while offset 12 goes on to a block of its
        // own if a part covers it.
        if (q == 0 || (v - s.addr) % q == 0 || !inPart) {
            return TranslateInto(s, v);
        }
        S().pointerTails++;
        if (trace) {
            std::fprintf(stderr,
                         "[lift] pointer 0x%08X into the symbol at 0x%08X (type %d x%u) between two elements: "
                         "lifted on its own\n",
                         v, s.addr, s.type, count);
        }
        *fallThrough = true;
        return 0;
    }
    // This only reports; the address is still translated below.
    if (AuditSwitch().IsSet() && IsBytesType(pointee) && !IsBytesType(s.type) && inPart) {
        std::fprintf(stderr,
                     "[lift] audit: byte pointer 0x%08X into the converted data of the symbol at 0x%08X (type %d)\n", v,
                     s.addr, s.type);
    }
    // Pointer-free data was converted as numbers, so it holds no usable host pointers. A reader
    // that expects pointers gets a separate block, lifted as its own type.
    if (!HasPointers(s.type) && HasPointers(pointee) && inPart) {
        S().pointerTails++;
        if (trace) {
            std::fprintf(stderr,
                         "[lift] pointer 0x%08X into the pointer-free data of the symbol at 0x%08X (type %d x%u), "
                         "read as type %d: lifted on its own\n",
                         v, s.addr, s.type, count, pointee);
        }
        *fallThrough = true;
        return 0;
    }
    return TranslateInto(s, v);
}

// At most one of sym and block is set, and offset counts host bytes.
struct HostHit {
    const FLiftSym* sym = nullptr;
    const LazyBlock* block = nullptr;
    size_t offset = 0;
};

// Unnamed blocks are scanned one by one, symbols by binary search over an index built at the first
// lookup that gets that far. The address just past the storage is not a hit.
HostHit FindHost(const void* host) {
    const auto p = reinterpret_cast<uintptr_t>(host);
    for (const LazyBlock& b : S().lazy) {
        const auto base = reinterpret_cast<uintptr_t>(b.host.get());
        if (p >= base && p - base < b.hostSize) {
            return HostHit{nullptr, &b, p - base};
        }
    }
    State& s = S();
    if (!s.symsIndexed) {
        s.symsIndexed = true;
        for (uint32_t i = 0; i < T().symCount; i++) {
            if (T().syms[i].host != nullptr) {
                s.symsByHost.push_back(i);
            }
        }
        std::sort(s.symsByHost.begin(), s.symsByHost.end(), [](uint32_t a, uint32_t b) {
            return reinterpret_cast<uintptr_t>(T().syms[a].host) < reinterpret_cast<uintptr_t>(T().syms[b].host);
        });
    }
    // The last symbol whose storage starts at or below the address.
    auto it = std::upper_bound(s.symsByHost.begin(), s.symsByHost.end(), p, [](uintptr_t value, uint32_t idx) {
        return value < reinterpret_cast<uintptr_t>(T().syms[idx].host);
    });
    if (it == s.symsByHost.begin()) {
        return HostHit{};
    }
    --it;
    {
        const FLiftSym& sym = T().syms[*it];
        const auto base = reinterpret_cast<uintptr_t>(sym.host);
        // A symbol without a valid type has extent 0 and cannot be hit, so callers may index the
        // type table with a hit symbol's type.
        const uint32_t hostSize = ValidType(sym.type) ? T().types[sym.type].hostSize : 0;
        if (p - base < size_t{hostSize} * sym.count) {
            return HostHit{&sym, nullptr, p - base};
        }
    }
    return HostHit{};
}

} // namespace

// Gives false for type -1, so code that also accepts raw blocks has to test for a negative type
// itself.
bool IsBytesType(int32_t type) {
    if (!ValidType(type)) {
        return false;
    }
    Memo(S().bytesType, type);
    int8_t& m = S().bytesType[type];
    if (m < 0) {
        m = ComputeBytes(type, 0) ? 1 : 0;
    }
    return m == 1;
}

bool HasPointers(int32_t type) {
    if (!ValidType(type)) {
        return false;
    }
    Memo(S().pointerType, type);
    int8_t& m = S().pointerType[type];
    if (m < 0) {
        m = ComputePointers(type, 0) ? 1 : 0;
    }
    return m == 1;
}

// Splits the offset into whole elements and a rest, then finds the op that covers the rest. With 8
// console and 16 host bytes per element and a field moved from 4 to 8, offset 12 is element 1 plus
// 4, giving 16 + 8 = 24. Records recurse on the rest within them.
int64_t Translate(int32_t type, uint32_t offset) {
    if (!ValidType(type) || S().depth > 64) {
        return -1;
    }
    const FLiftType& t = T().types[type];
    if (t.qzxSize == 0) {
        return -1;
    }
    int64_t base = int64_t{offset / t.qzxSize} * t.hostSize;
    const int64_t off = offset % t.qzxSize;
    for (uint32_t i = 0; i < t.opCount && t.opStart + i < T().opCount; i++) {
        const FLiftOp& op = T().ops[t.opStart + i];
        const int64_t count = std::max(op.count, 1);
        const int64_t stride = op.qzxStride != 0 ? op.qzxStride : std::max(op.size, 1);
        const int64_t rel = off - op.qzxOff;
        if (op.kind == FLIFT_REC) {
            if (rel < 0 || rel >= stride * count) {
                continue;
            }
            S().depth++;
            const int64_t inner = Translate(op.sub, static_cast<uint32_t>(rel % stride));
            S().depth--;
            return inner < 0 ? -1 : base + inner + op.hostOff + (rel / stride) * op.hostStride;
        }
        // The span leaves out any gap after the last array item; a gap between items is caught by
        // the remainder test below.
        if (rel < 0 || rel >= op.size + stride * (count - 1)) {
            continue;
        }
        const int64_t rem = rel % stride;
        if (rem >= op.size) {
            return -1;
        }
        base += (rel / stride) * op.hostStride + op.hostOff;
        // Byte order is reversed inside a scalar, so byte 1 of a four-byte one is found at 4 - 1 -
        // 1 = 2. Remainder 0 means the field itself and keeps its start.
        if ((op.kind == FLIFT_SCALAR || op.kind == FLIFT_BITS) && rem != 0) {
            return base + op.size - 1 - rem;
        }
        return base;
    }
    return -1;
}

// Only the nearest symbol starting at or below the address is tested. If one ends at 0x80001010
// and another starts there, the second is returned. The sum is 64-bit so that it cannot wrap.
const FLiftSym* SymbolAt(uint32_t addr) {
    const FLiftSym* syms = T().syms;
    const FLiftSym* it =
        std::upper_bound(syms, syms + T().symCount, addr, [](uint32_t v, const FLiftSym& s) { return v < s.addr; });
    if (it == syms) {
        return nullptr;
    }
    --it;
    return uint64_t{addr} <= uint64_t{it->addr} + it->qzxExt ? it : nullptr;
}

const FLiftPart* PartAt(uint32_t addr) {
    for (uint32_t i = 0; i < T().partCount; i++) {
        const FLiftPart& p = T().parts[i];
        // Comparing before subtracting avoids a wrapped difference, and no sum of start and size
        // is needed.
        if (addr >= p.vram && addr - p.vram < p.size) {
            return &p;
        }
    }
    return nullptr;
}

// Matches function starts only; an address inside a function gives null.
const FLiftFunc* FuncAt(uint32_t addr) {
    const FLiftFunc* funcs = T().funcs;
    const FLiftFunc* end = funcs + T().funcCount;
    const FLiftFunc* it = std::lower_bound(funcs, end, addr, [](const FLiftFunc& f, uint32_t v) { return f.addr < v; });
    return it != end && it->addr == addr ? it : nullptr;
}

uintptr_t ResolveAs(uint32_t v, int32_t pointee) {
    if (v == 0) {
        return 0;
    }
    // Values outside this range pass through unchanged.
    if (v < 0x80000000u || v > 0x9FFFFFFFu) {
        return v;
    }
    if (const FLiftSym* s = SymbolAt(v)) {
        bool fallThrough = false;
        const uintptr_t r = FromSymbol(*s, v, pointee, &fallThrough);
        if (!fallThrough) {
            return r;
        }
    }
    if (const FLiftFunc* f = FuncAt(v); f != nullptr && f->fn != nullptr) {
        return reinterpret_cast<uintptr_t>(f->fn);
    }
    // Existing blocks come before new ones, so repeated pointers to one object share the same
    // storage.
    if (const uintptr_t r = FromUnnamed(v, pointee)) {
        return r;
    }
    if (S().depth <= 64) {
        S().depth++;
        const uintptr_t r = NewUnnamed(v, pointee);
        S().depth--;
        if (r != 0) {
            return r;
        }
    }
    // A console address is no host pointer: whoever followed it would fault, so it reads as null.
    if (S().warnedUnknown++ < kWarnLimit || TraceSwitch().IsSet()) {
        // The first 20 unknown addresses are printed, later ones only while tracing.
        std::fprintf(stderr, "[lift] pointer 0x%08X is not in any image's data; it reads as null\n", v);
    }
    return 0;
}

// Host bytes left from the address to the end of its storage, or 0 if it is unknown. In 4 elements
// of 16 bytes, offset 24 leaves 40.
size_t HostExtent(const void* host) {
    const HostHit hit = FindHost(host);
    if (hit.block != nullptr) {
        return hit.block->hostSize - hit.offset;
    }
    if (hit.sym != nullptr) {
        return size_t{T().types[hit.sym->type].hostSize} * hit.sym->count - hit.offset;
    }
    return 0;
}

} // namespace Port::Lift

// The lifter's names are taken in each function: a file-wide directive would reach the files after this one in a
// unity batch, where the text folder has names of the same spelling.

extern "C" {

uintptr_t FLift_Resolve(uint32_t addr) {
    using namespace Port::Lift;
    return ResolveAs(addr, -1);
}

int FLift_IsRaw(const void* host) {
    using namespace Port::Lift;
    const HostHit hit = FindHost(host);
    if (hit.block != nullptr) {
        return hit.block->type < 0 || IsBytesType(hit.block->type) ? 1 : 0;
    }
    return hit.sym != nullptr && IsBytesType(hit.sym->type) ? 1 : 0;
}

// Gives 0 for memory that was not lifted, the scalar size for a symbol made purely of one scalar
// kind, and 1 otherwise, including for unnamed blocks.
int FLift_ScalarSize(const void* host) {
    using namespace Port::Lift;
    const HostHit hit = FindHost(host);
    if (hit.block != nullptr) {
        return 1;
    }
    if (hit.sym == nullptr) {
        return 0;
    }
    const int32_t type = hit.sym->type;
    if (IsBytesType(type) || type < 0 || static_cast<uint32_t>(type) >= T().typeCount) {
        return 1;
    }
    const FLiftType& t = T().types[type];
    if (t.opCount == 1 && t.opStart < T().opCount && t.qzxSize == t.hostSize) {
        const FLiftOp& op = T().ops[t.opStart];
        const int64_t covered = int64_t{op.size} * std::max(op.count, 1);
        // The op must fill the element from offset 0 without gaps: size 2, count 8 and stride 2 in
        // a 16-byte element gives 2.
        if (op.kind == FLIFT_SCALAR && op.qzxOff == 0 && covered == t.qzxSize &&
            (op.count <= 1 || op.qzxStride == op.size)) {
            return op.size;
        }
    }
    return 1;
}

int FLift_IsLifted(const void* host) {
    using namespace Port::Lift;
    const HostHit hit = FindHost(host);
    return hit.block != nullptr || hit.sym != nullptr ? 1 : 0;
}

uint32_t FLift_QZXAddr(const void* host) {
    using namespace Port::Lift;
    const HostHit hit = FindHost(host);
    if (hit.block != nullptr && (hit.block->type < 0 || IsBytesType(hit.block->type))) {
        return hit.block->addr + static_cast<uint32_t>(hit.offset);
    }
    if (hit.sym != nullptr) {
        const FLiftType& t = T().types[hit.sym->type];
        // Rounds down to the element start: host offset 40 with 16 host and 8 console bytes per
        // element is element 2, so 16 is added. A hit implies a nonzero host size, so the division
        // is defined.
        return hit.sym->addr + static_cast<uint32_t>(hit.offset / t.hostSize) * t.qzxSize;
    }
    State& s = S();
    if (!s.funcsIndexed) {
        s.funcsIndexed = true;
        for (uint32_t i = 0; i < T().funcCount; i++) {
            // If several addresses share one function, emplace keeps the first, which is the
            // lowest in the sorted table.
            s.funcByHost.emplace(T().funcs[i].fn, T().funcs[i].addr);
        }
    }
    const auto it = s.funcByHost.find(host);
    return it != s.funcByHost.end() && host != nullptr ? it->second : 0;
}

void* FLift_FindFunc(uint32_t addr) {
    using namespace Port::Lift;
    const FLiftFunc* f = FuncAt(addr);
    return f != nullptr ? f->fn : nullptr;
}

void* FLift_ResolveCode(uint32_t addr) {
    using namespace Port::Lift;
    if (void* fn = FLift_FindFunc(addr)) {
        return fn;
    }
    if (PartAt(addr) == nullptr) {
        return nullptr;
    }
    // If no function starts here, the word may be a jump to one. Its low 26 bits times 4 are
    // joined with the top four bits of addr: 0x08000400 at 0x80200000 leads to 0x80001000. Only
    // one such step is followed.
    const uint8_t* word = FLift_ImageData(addr, 4);
    if (word == nullptr || word[0] < 8 || word[0] > 11) {
        return nullptr;
    }
    const uint32_t w = Lumo::LoadBe32(word);
    return FLift_FindFunc(((w & 0x03FFFFFFu) * 4) | (addr & 0xF0000000u));
}

int FLift_ImageOfAddr(uint32_t addr) {
    using namespace Port::Lift;
    // Overlays are tried first because image 0 is the fallback for its whole address range. The
    // 0x100000 window does not depend on an image's real size; FLift_ImageData checks that.
    for (uint32_t i = 1; i < T().imageCount; i++) {
        const uint32_t vram = T().images[i].vram;
        if (addr >= vram && addr - vram < 0x100000u) {
            return static_cast<int>(i);
        }
    }
    return addr >= 0x80000000u && addr <= 0x80FFFFFFu ? 0 : -1;
}

// The returned bytes are unconverted, still in console byte order.
const uint8_t* FLift_ImageData(uint32_t addr, uint32_t len) {
    using namespace Port::Lift;
    const int image = FLift_ImageOfAddr(addr);
    if (image < 0 || static_cast<uint32_t>(image) >= T().imageCount) {
        return nullptr;
    }
    const ImageBytes& img = Image(image);
    const uint32_t vram = T().images[image].vram;
    if (img.data == nullptr || addr < vram) {
        return nullptr;
    }
    const size_t off = addr - vram;
    // The offset is tested first so that the subtraction cannot wrap.
    if (off > img.dataEnd || img.dataEnd - off < len) {
        return nullptr;
    }
    return img.data + off;
}

} // extern "C"
