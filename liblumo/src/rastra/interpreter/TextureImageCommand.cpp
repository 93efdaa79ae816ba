/*
 * Executes the command that names the source image for later texture loads. The handler translates
 * the operand with SegAddr, records and traces the command, and then either refuses the image or
 * passes it to GfxDpSetTextureImage. A host address may hold texels or a resource path; a path is
 * resolved through the resource cache and replaced by the texture's image, flags and metadata. The
 * address tests run from cheap to costly, so that no string is read through a value that cannot be
 * a host pointer.
 */
#include "rastra/interpreter/Diagnostics.h"
#include "rastra/interpreter/DispatchState.h"
#include "rastra/interpreter/EnvSwitches.h"
#include "rastra/interpreter/HandlerUtil.h"
#include "rastra/interpreter/Handlers.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/ResourceTextures.h"
#include "rastra/interpreter/RunFlags.h"
#include "rastra/interpreter/TextureDiagnostics.h"

#include "lumo/resource/Resource.h"

#include <dlfcn.h>

#include <cstdio>

// The texture-image command G_SETTIMG: a console image, a host image or a texture resource named by path.
namespace Rastra {

using namespace Cmd;

namespace {
constexpr uintptr_t kFirstHostAddress = uintptr_t{1} << 32;
constexpr const char* kContextLine = "    %+3d: %08x %016lx\n";

void PrintCommand(const char* format, int index, const RastraGfx* c) {
    std::fprintf(stderr, format, index, static_cast<unsigned>(c->words.w0 & 0xFFFFFFFFu),
                 static_cast<unsigned long>(c->words.w1));
}

// Up to `count` commands of the list at `list`, until its end command.
void DumpList(const RastraGfx* list, int count, const char* format) {
    // Only an end command stops the walk, and it is printed too; a branch does not stop it, so
    // `count` is the bound there.
    for (int i = 0; i < count; i++) {
        PrintCommand(format, i, list + i);
        if (IsDisplayListEnd(list + i)) {
            break;
        }
    }
}

void TraceDrawLog(RastraGfx* self, uintptr_t w1, uintptr_t addr, uint32_t fmt, uint32_t siz) {
    Interpreter& gfx = G();
    std::fprintf(stderr, "[timg] w1=0x%lx -> %p fmt=%u siz=%u from list %p\n", static_cast<unsigned long>(w1),
                 reinterpret_cast<void*>(addr), fmt, siz, static_cast<void*>(self));
    if (!Env::DrawLogSeq()) {
        return;
    }
    const int after = CommandsAfter(self, 7);
    for (int i = 1; i <= after; i++) {
        const RastraGfx* c = self + i;
        PrintCommand("    +%d: %08x %016lx\n", i, c);
        if (IsDisplayListCall(c)) {
            // The operand of a nested call is followed only when it translates to 2^32 or above,
            // since lower values are not read as pointers here.
            const uintptr_t target = gfx.SegAddr(c->words.w1);
            if (target >= kFirstHostAddress) {
                DumpList(reinterpret_cast<const RastraGfx*>(target), 14, "        %2d: %08x %016lx\n");
            }
        }
    }
    if (after >= 1 && gfx.mDiagnostics.subListDump.Take()) {
        for (int i : {1, 4}) {
            if (i > after) {
                break;
            }
            const uintptr_t target = gfx.SegAddr(self[i].words.w1);
            std::fprintf(stderr, "  sub %+d -> %p\n", i, reinterpret_cast<void*>(target));
            // Only a list call is known to point at commands.
            if (IsDisplayListCall(self + i) && target >= kFirstHostAddress) {
                DumpList(reinterpret_cast<const RastraGfx*>(target), 8, "    %2d: %08x %016lx\n");
            }
        }
    }
}

void TraceTextureImage(InterpreterDiagnostics& diagnostics, RastraGfx* self, uintptr_t w1, uintptr_t addr, uint32_t fmt,
                       uint32_t siz) {
    // Matches a 32-bit address of 0xa0000000 or more that was sign-extended to 64 bits, such as
    // 0xFFFFFFFFA4000000. In each of these conditions Take() stands last, so it is asked only for
    // commands that match the rest.
    if ((addr >> 32) == 0xFFFFFFFFu && (addr & 0xFFFFFFFFu) >= 0xa0000000u && diagnostics.badTextureImage.Take()) {
        std::fprintf(stderr, "[badtimg] w1=0x%lx list %p:\n", static_cast<unsigned long>(w1), static_cast<void*>(self));
        DumpCommandWindow(self, gDispatch.levelStart, -6, 4, kContextLine);
    }
    if (Env::Tile1Log() && fmt == 4 && siz == 2 && diagnostics.detailTextureImage.Take()) {
        std::fprintf(stderr, "[detail] settimg w1=0x%lx -> %p list %p\n", static_cast<unsigned long>(w1),
                     reinterpret_cast<void*>(addr), static_cast<void*>(self));
        DumpCommandWindow(self, gDispatch.levelStart, -8, 8, kContextLine);
    }
    if (Env::TimgLogI8() && fmt == 4 && siz == 1 && diagnostics.intensity8TextureImage.Take()) {
        std::fprintf(stderr, "[timg8] w1=0x%lx -> %p list %p\n", static_cast<unsigned long>(w1),
                     reinterpret_cast<void*>(addr), static_cast<void*>(self));
    }
    if (gPortServices.drawLog) {
        TraceDrawLog(self, w1, addr, fmt, siz);
    }
}

// Low addresses are host memory only inside a loaded module (a non-position-independent image).
bool InLoadedModule(const void* p) {
    Dl_info info{};
    return p != nullptr && dladdr(p, &info) != 0;
}
} // namespace

// A resource path is a host string of ours; console data never holds one, and may end before a prefix would.
bool gfx_check_image_signature(const char* imgData) {
    // The order of the tests matters: PortKzrSignatureCheck runs last, on an even address from
    // 0x10000 up to 2^48 that lies outside console data.
    const auto p = reinterpret_cast<uintptr_t>(imgData);
    return (p & 1) == 0 && p >= 0x10000 && p < (uintptr_t{1} << 48) && !PortInConsoleData(imgData) &&
           PortKzrSignatureCheck(imgData);
}

std::shared_ptr<Texture> AsTexture(const std::shared_ptr<Lumo::IResource>& resource) {
    return std::dynamic_pointer_cast<Texture>(resource);
}

// The texture must not be null. The record shares ownership of it, and the import later uses that
// resource to bound its reads and to look up replacements.
RawTexMetadata MetadataOf(const std::shared_ptr<Texture>& texture) {
    RawTexMetadata meta;
    meta.width = texture->Width;
    meta.height = texture->Height;
    meta.h_byte_scale = texture->HByteScale;
    meta.v_pixel_scale = texture->VPixelScale;
    meta.resource = texture;
    meta.type = texture->Type;
    return meta;
}

std::shared_ptr<Lumo::IResource> Interpreter::ResolveResourceCached(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    if (!mTexturing.mResolvedResourceCacheEnabled) {
        return PortLoadResource(path);
    }
    const auto found = mTexturing.mResolvedResourceCache.find(path);
    if (found != mTexturing.mResolvedResourceCache.end()) {
        return found->second;
    }
    auto resource = PortLoadResource(path);
    // Only successful loads are stored, so a path that failed is tried again at its next use. A
    // stored entry keeps its resource alive.
    if (resource) {
        mTexturing.mResolvedResourceCache.emplace(path, resource);
    }
    return resource;
}

bool gfx_set_timg_handler_zdp(RastraGfx** cmd) {
    Interpreter& gfx = G();
    RastraGfx* self = *cmd;
    const uintptr_t w1 = self->words.w1;
    const uintptr_t addr = gfx.SegAddr(w1);
    // Stored before any test, so that context dumps can also show a command that is refused below.
    gLastTimgCmd = {self, gDispatch.levelStart, gRunFlags.hostFrameNo};
    // The format sits in bits 21 to 23, the texel size in bits 19 and 20, and the low 12 bits hold
    // the width less one: 0x13F stands for 320 texels.
    const uint32_t fmt = C0(self, 21, 3);
    const uint32_t siz = C0(self, 19, 2);
    TraceTextureImage(gfx.mDiagnostics, self, w1, addr, fmt, siz);

    if (addr == 0) {
        gfx.RefuseTextureImage(siz, C0(self, 0, 12) + 1);
        return false;
    }
    if (addr < kFirstHostAddress) {
        if (Env::BadTimgCtx() && gfx.mDiagnostics.badTextureImageContext.Take()) {
            DumpCommandWindow(self, gDispatch.levelStart, -12, 4, "  [badctx] %+3d: %08x %016lx\n");
        }
        if (gfx.mDiagnostics.badTextureImageAddress.Take()) {
            std::fprintf(stderr, "[timg] bad address 0x%lx from w1=0x%lx\n", static_cast<unsigned long>(addr),
                         static_cast<unsigned long>(w1));
        }
        gfx.RefuseTextureImage(siz, C0(self, 0, 12) + 1);
        return false;
    }

    const void* image = reinterpret_cast<const void*>(addr);
    uint32_t flags = 0;
    RawTexMetadata meta;
    if (gfx_check_image_signature(static_cast<const char*>(image))) {
        const auto texture = AsTexture(gfx.ResolveResourceCached(static_cast<const char*>(image)));
        if (!texture) {
            // The record after a missing resource texture is its payload, unless the list ends there.
            if (!RecordsReachEnd(self, 1)) {
                ++(*cmd);
            }
            gfx.RefuseTextureImage(siz, C0(self, 0, 12) + 1);
            return false;
        }
        // From here on `image` points into the texture, whose local pointer ends with this block;
        // the reference held in `meta` travels on with the call below.
        image = texture->Image();
        flags = texture->Flags;
        meta = MetadataOf(texture);
    }
    // An address taken straight from the command is already at least 2^32 here, so this test
    // concerns the image pointer of a resource. A null one fails InLoadedModule and is refused as
    // well.
    if (reinterpret_cast<uintptr_t>(image) <= 0x0FFFFFFF && !InLoadedModule(image)) {
        gfx.RefuseTextureImage(siz, C0(self, 0, 12) + 1);
        return false;
    }
    gfx.GfxDpSetTextureImage(fmt, siz, C0(self, 0, 12) + 1, nullptr, flags, std::move(meta), image);
    return false;
}

} // namespace Rastra
