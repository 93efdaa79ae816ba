#include "lumo/window/gui/FontAtlasCache.h"

#include "lumo/utils/AtomicFile.h"
#include "lumo/utils/RegularFile.h"
#include "lumo/utils/StateRecords.h"

#include <imgui_internal.h>
#include <spdlog/spdlog.h>
#include <xxhash.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace Lumo::FontAtlasCache {

namespace {

// Magic, glyph size, digest of the inputs, payload size, payload digest.
constexpr size_t kHeaderSize = 8 + 8 + 8 + 8 + 8;
// The largest atlas the launcher's fonts come near is a tenth of this.
constexpr uint64_t kMaxFileBytes = uint64_t{128} << 20;
// Threads that restore an atlas together, the calling one included.
constexpr unsigned kRestoreThreads = 4;

// Main thread only.
struct FontAtlasCacheState {
    // The cache file; empty while the cache is off.
    std::string path;
    // The read-only file made with the program, tried first; empty when there is none.
    std::string builtPath;
    Outcome outcome = Outcome::None;
    // Fonts whose lookup tables a restore leaves to their first use.
    std::vector<const ImFont*> deferred;
    bool operator==(const FontAtlasCacheState&) const = default;
};
FontAtlasCacheState sFontAtlasCache;
[[maybe_unused]] const bool kFontAtlasCacheRegistered =
    Lumo::StateRecords::Register("framework's process state, font atlas cache", sFontAtlasCache);

class Digest {
public:
    Digest() { XXH3_64bits_reset(mState); }
    ~Digest() { XXH3_freeState(mState); }
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    void Bytes(const void* data, size_t size) {
        Value(static_cast<uint64_t>(size));
        if (size > 0) {
            XXH3_64bits_update(mState, data, size);
        }
    }
    template <typename T> void Value(const T& value) { XXH3_64bits_update(mState, &value, sizeof(value)); }
    uint64_t Result() const { return XXH3_64bits_digest(mState); }

private:
    XXH3_state_t* mState = XXH3_createState();
};

int IndexOf(const ImFontAtlas* atlas, const ImFont* font) {
    for (int i = 0; i < atlas->Fonts.Size; i++) {
        if (atlas->Fonts[i] == font) {
            return i;
        }
    }
    return -1;
}

class Writer {
public:
    template <typename T> void Value(const T& value) { Bytes(&value, sizeof(value)); }
    void Bytes(const void* data, size_t size) { mOut.append(static_cast<const char*>(data), size); }
    std::string& Out() { return mOut; }

private:
    std::string mOut;
};

// Reads values off the payload; every read past its end fails, and a failed reader stays failed.
class Reader {
public:
    explicit Reader(std::string_view bytes) : mBytes(bytes) {}
    template <typename T> bool Value(T& value) { return Bytes(&value, sizeof(value)); }
    bool Bytes(void* out, size_t size) {
        if (!mOk || mBytes.size() - mPos < size) {
            mOk = false;
            return false;
        }
        std::memcpy(out, mBytes.data() + mPos, size);
        mPos += size;
        return true;
    }
    size_t Left() const { return mBytes.size() - mPos; }
    const char* Here() const { return mBytes.data() + mPos; }

private:
    std::string_view mBytes;
    size_t mPos = 0;
    bool mOk = true;
};

struct FontRecord {
    float fontSize = 0.0f;
    float ascent = 0.0f;
    float descent = 0.0f;
    int32_t metricsTotalSurface = 0;
    int32_t configIndex = -1;
    int32_t configDataCount = 0;
    std::vector<ImFontGlyph> glyphs;
};

bool Finite01(float v) {
    return std::isfinite(v) && v >= 0.0f && v <= 1.0f;
}

bool SaneGlyph(const ImFontGlyph& g) {
    return g.Codepoint <= IM_UNICODE_CODEPOINT_MAX && std::isfinite(g.AdvanceX) && std::isfinite(g.X0) &&
           std::isfinite(g.Y0) && std::isfinite(g.X1) && std::isfinite(g.Y1) && Finite01(g.U0) && Finite01(g.V0) &&
           Finite01(g.U1) && Finite01(g.V1);
}

std::string Serialize(const ImFontAtlas* atlas, uint64_t digest) {
    Writer payload;
    payload.Value<int32_t>(atlas->TexWidth);
    payload.Value<int32_t>(atlas->TexHeight);
    payload.Value<uint32_t>(static_cast<uint32_t>(atlas->CustomRects.Size));
    for (const ImFontAtlasCustomRect& rect : atlas->CustomRects) {
        payload.Value(rect.X);
        payload.Value(rect.Y);
    }
    payload.Value<uint32_t>(static_cast<uint32_t>(atlas->Fonts.Size));
    for (const ImFont* font : atlas->Fonts) {
        payload.Value(font->FontSize);
        payload.Value(font->Ascent);
        payload.Value(font->Descent);
        payload.Value<int32_t>(font->MetricsTotalSurface);
        payload.Value<int32_t>(
            font->ConfigData != nullptr ? static_cast<int32_t>(font->ConfigData - atlas->ConfigData.Data) : -1);
        payload.Value<int32_t>(font->ConfigDataCount);
        payload.Value<uint32_t>(static_cast<uint32_t>(font->Glyphs.Size));
        payload.Bytes(font->Glyphs.Data, sizeof(ImFontGlyph) * static_cast<size_t>(font->Glyphs.Size));
    }
    payload.Bytes(atlas->TexPixelsAlpha8, static_cast<size_t>(atlas->TexWidth) * static_cast<size_t>(atlas->TexHeight));
    Writer file;
    file.Bytes(kMagic, sizeof(kMagic));
    file.Value<uint64_t>(sizeof(ImFontGlyph));
    file.Value(digest);
    file.Value<uint64_t>(payload.Out().size());
    file.Value<uint64_t>(XXH3_64bits(payload.Out().data(), payload.Out().size()));
    file.Out() += payload.Out();
    return std::move(file.Out());
}

// The cache file mapped for reading: its pages come from the page cache as they are read, with no zeroed buffer and
// no copy of ten megabytes first. Empty when it is missing, not a regular file or too large (`problem` says which,
// empty for a missing file).
class MappedFile {
public:
    MappedFile(const std::string& path, std::string& problem) {
        // Non-blocking, so that a FIFO in its place is refused rather than waited on.
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            if (errno == ENOENT) {
                mMissing = true;
            } else {
                problem = std::strerror(errno);
            }
            return;
        }
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            problem = "is not a regular file";
        } else if (static_cast<uint64_t>(info.st_size) > kMaxFileBytes) {
            problem = "is larger than any atlas";
        } else if (info.st_size > 0) {
            // Populated in one call: page by page, each fault costs more than the copy of its page.
            void* data = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (data == MAP_FAILED) {
                problem = std::strerror(errno);
            } else {
                mData = static_cast<const char*>(data);
                mSize = static_cast<size_t>(info.st_size);
            }
        }
        close(fd);
    }
    ~MappedFile() {
        if (mData != nullptr) {
            munmap(const_cast<char*>(mData), mSize);
        }
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view Bytes() const { return {mData, mSize}; }
    // No file at the path: none was written yet, or it was removed.
    bool Missing() const { return mMissing; }

private:
    bool mMissing = false;
    const char* mData = nullptr;
    size_t mSize = 0;
};

// Makes the pages of a fresh buffer present in one call where the kernel can (MADV_POPULATE_WRITE), rather than
// one fault per page as the copy first touches them.
void PopulateForWriting(void* buffer, size_t size) {
#ifdef MADV_POPULATE_WRITE
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(buffer) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(buffer) + size) & ~(page - 1);
    if (end > begin) {
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    }
#else
    (void)buffer;
    (void)size;
#endif
}

bool IsDeferred(const ImFont* font) {
    return std::find(sFontAtlasCache.deferred.begin(), sFontAtlasCache.deferred.end(), font) !=
           sFontAtlasCache.deferred.end();
}

// The processors this process may run on, less one: a start restores the atlas while the window's driver loads on
// a thread of its own, and more restoring threads than the rest would only take turns with that load.
unsigned RestoreThreadCount() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const unsigned processors = sched_getaffinity(0, sizeof(allowed), &allowed) == 0
                                    ? static_cast<unsigned>(CPU_COUNT(&allowed))
                                    : std::thread::hardware_concurrency();
    return std::clamp(processors > 1 ? processors - 1 : 1u, 1u, kRestoreThreads);
}

// The pixels' copy and each font's lookup tables are independent of each other: they are shared among a few
// threads. With characters far up in Unicode every font's tables span most of the first plane, and for the
// launcher's forty fonts they were most of a restore. ImGui counts its allocations in the current context without a
// lock, so none is current while the threads run, and the count is put right afterwards: each of a font's three
// arrays is one allocation or none.
void CopyPixelsAndBuildLookupTables(ImFontAtlas* atlas, const char* pixels, size_t size) {
    const auto liveArrays = [atlas] {
        int count = 0;
        for (const ImFont* font : atlas->Fonts) {
            count += (font->Glyphs.Data != nullptr) + (font->IndexAdvanceX.Data != nullptr) +
                     (font->IndexLookup.Data != nullptr);
        }
        return count;
    };
    const int arraysBefore = liveArrays();
    const unsigned threads = RestoreThreadCount();
    // Reserved first: a joinable thread must never be left to a vector that failed to grow.
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    ImGuiContext* context = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(nullptr);
    // Item 0 is the pixels' copy, item i the lookup tables of font i - 1.
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int item = next.fetch_add(1); item <= atlas->Fonts.Size; item = next.fetch_add(1)) {
            if (item == 0) {
                PopulateForWriting(atlas->TexPixelsAlpha8, size);
                std::memcpy(atlas->TexPixelsAlpha8, pixels, size);
            } else if (ImFont* font = atlas->Fonts[item - 1]; !IsDeferred(font)) {
                font->BuildLookupTable();
            }
        }
    };
    for (unsigned i = 1; i < threads; i++) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            // Fewer threads share the work; this one does what is left.
            break;
        }
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    ImGui::SetCurrentContext(context);
    if (context != nullptr) {
        ImGui::GetIO().MetricsActiveAllocations += liveArrays() - arraysBefore;
    }
}

// Puts the atlas in the state a build of the same inputs leaves it in, or leaves it untouched and returns false.
bool Restore(ImFontAtlas* atlas, uint64_t digest, const std::string& path) {
    std::string problem;
    const MappedFile file(path, problem);
    if (!problem.empty()) {
        SPDLOG_WARN("Font atlas cache {} not read ({}); the fonts are built again", path, problem);
        return false;
    }
    if (file.Missing()) {
        // A first start, or a cache removed: an ordinary build, nothing to warn of.
        return false;
    }
    const std::string_view bytes = file.Bytes();
    Reader header(bytes);
    char magic[sizeof(kMagic)] = {};
    uint64_t glyphSize = 0;
    uint64_t fileDigest = 0;
    uint64_t payloadSize = 0;
    uint64_t payloadDigest = 0;
    if (!header.Bytes(magic, sizeof(magic)) || !header.Value(glyphSize) || !header.Value(fileDigest) ||
        !header.Value(payloadSize) || !header.Value(payloadDigest) || std::memcmp(magic, kMagic, sizeof(kMagic)) != 0 ||
        glyphSize != sizeof(ImFontGlyph)) {
        SPDLOG_WARN("Font atlas cache {} is not one of this build's; the fonts are built again", path);
        return false;
    }
    if (fileDigest != digest) {
        // Fonts or sizes changed since it was written: an ordinary rebuild.
        return false;
    }
    const std::string_view payload = bytes.substr(kHeaderSize);
    if (payload.size() != payloadSize || XXH3_64bits(payload.data(), payload.size()) != payloadDigest) {
        SPDLOG_WARN("Font atlas cache {} is damaged; the fonts are built again", path);
        return false;
    }

    Reader in(payload);
    int32_t width = 0;
    int32_t height = 0;
    uint32_t rectCount = 0;
    bool ok = in.Value(width) && in.Value(height) && width > 0 && height > 0 && width <= kMaxSide &&
              height <= kMaxSide && in.Value(rectCount) && rectCount == static_cast<uint32_t>(atlas->CustomRects.Size);
    std::vector<std::pair<unsigned short, unsigned short>> places(ok ? rectCount : 0);
    for (size_t i = 0; ok && i < places.size(); i++) {
        const ImFontAtlasCustomRect& rect = atlas->CustomRects[static_cast<int>(i)];
        ok = in.Value(places[i].first) && in.Value(places[i].second) && places[i].first + rect.Width <= width &&
             places[i].second + rect.Height <= height;
    }
    uint32_t fontCount = 0;
    ok = ok && in.Value(fontCount) && fontCount == static_cast<uint32_t>(atlas->Fonts.Size);
    std::vector<FontRecord> fonts(ok ? fontCount : 0);
    for (FontRecord& font : fonts) {
        uint32_t glyphCount = 0;
        ok = in.Value(font.fontSize) && in.Value(font.ascent) && in.Value(font.descent) &&
             in.Value(font.metricsTotalSurface) && in.Value(font.configIndex) && in.Value(font.configDataCount) &&
             in.Value(glyphCount) && font.configIndex >= -1 && font.configIndex < atlas->ConfigData.Size &&
             font.configDataCount >= 0 && font.configDataCount <= atlas->ConfigData.Size &&
             glyphCount <= IM_UNICODE_CODEPOINT_MAX + 2u && in.Left() / sizeof(ImFontGlyph) >= glyphCount;
        if (!ok) {
            break;
        }
        font.glyphs.resize(glyphCount);
        in.Bytes(font.glyphs.data(), sizeof(ImFontGlyph) * glyphCount);
        for (const ImFontGlyph& glyph : font.glyphs) {
            ok = ok && SaneGlyph(glyph);
        }
        if (!ok) {
            break;
        }
    }
    const size_t pixels = ok ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
    if (!ok || in.Left() != pixels) {
        SPDLOG_WARN("Font atlas cache {} does not fit this atlas; the fonts are built again", path);
        return false;
    }

    // As the builder starts: no texture yet.
    atlas->TexID = nullptr;
    atlas->ClearTexData();
    atlas->TexWidth = width;
    atlas->TexHeight = height;
    atlas->TexUvScale = ImVec2(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    atlas->TexPixelsAlpha8 = static_cast<unsigned char*>(IM_ALLOC(pixels));
    for (size_t i = 0; i < places.size(); i++) {
        atlas->CustomRects[static_cast<int>(i)].X = places[i].first;
        atlas->CustomRects[static_cast<int>(i)].Y = places[i].second;
    }
    for (int i = 0; i < atlas->Fonts.Size; i++) {
        ImFont* font = atlas->Fonts[i];
        const FontRecord& record = fonts[static_cast<size_t>(i)];
        font->ClearOutputData();
        font->FontSize = record.fontSize;
        font->Ascent = record.ascent;
        font->Descent = record.descent;
        font->ConfigData = record.configIndex >= 0 ? &atlas->ConfigData[record.configIndex] : nullptr;
        font->ConfigDataCount = static_cast<short>(record.configDataCount);
        font->ContainerAtlas = font->ConfigData != nullptr ? atlas : nullptr;
        font->Glyphs.resize(static_cast<int>(record.glyphs.size()));
        if (!record.glyphs.empty()) {
            std::memcpy(font->Glyphs.Data, record.glyphs.data(), sizeof(ImFontGlyph) * record.glyphs.size());
        }
        font->MetricsTotalSurface = record.metricsTotalSurface;
        font->DirtyLookupTables = true;
    }
    CopyPixelsAndBuildLookupTables(atlas, in.Here(), pixels);
    // Their tables stay empty until EnsureLookupTables; the atlas's finish must not build them either.
    for (ImFont* font : atlas->Fonts) {
        if (IsDeferred(font)) {
            font->DirtyLookupTables = false;
        }
    }
    // The atlas's own pictures (white pixel, cursors, lines) and the ellipsis, as after a build.
    ImFontAtlasBuildFinish(atlas);
    return true;
}

bool BuildThroughCache(ImFontAtlas* atlas) {
    const ImFontBuilderIO* builder = ImFontAtlasGetBuilderForStbTruetype();
    if (sFontAtlasCache.path.empty()) {
        sFontAtlasCache.outcome = Outcome::Uncached;
        return builder->FontBuilder_Build(atlas);
    }
    // The builder adds the atlas's own rectangles first; the digest and the file cover them too.
    ImFontAtlasBuildInit(atlas);
    const std::optional<uint64_t> digest = InputDigest(atlas);
    // The build's own file first: a start that finds it never rasterises the fonts nor writes a file of its own.
    if (digest && !sFontAtlasCache.builtPath.empty() && Restore(atlas, *digest, sFontAtlasCache.builtPath)) {
        sFontAtlasCache.outcome = Outcome::Restored;
        return true;
    }
    // The cache is the program's own file: a link or anything but a file in its place is neither read nor written.
    std::string why;
    const bool ownCache = RegularFile::CanHoldFile(sFontAtlasCache.path, &why);
    if (!ownCache) {
        SPDLOG_WARN("Font atlas cache {} {}; the fonts are built without it", sFontAtlasCache.path, why);
    } else if (digest && Restore(atlas, *digest, sFontAtlasCache.path)) {
        sFontAtlasCache.outcome = Outcome::Restored;
        return true;
    }
    if (!builder->FontBuilder_Build(atlas)) {
        sFontAtlasCache.outcome = Outcome::Uncached;
        return false;
    }
    sFontAtlasCache.outcome = Outcome::Uncached;
    if (ownCache && digest && atlas->TexPixelsAlpha8 != nullptr) {
        const AtomicFile::Outcome written = AtomicFile::WriteOwn(sFontAtlasCache.path, Serialize(atlas, *digest));
        if (written.Written()) {
            sFontAtlasCache.outcome = Outcome::Built;
        } else {
            SPDLOG_WARN("Font atlas cache {} not written: {}", sFontAtlasCache.path,
                        written.Why.empty() ? std::strerror(written.Error) : written.Why);
        }
    }
    return true;
}

const ImFontBuilderIO kCachingBuilder{&BuildThroughCache};

} // namespace

void Use(ImFontAtlas* atlas, const std::string& path) {
    sFontAtlasCache.path = path;
    if (atlas != nullptr) {
        atlas->FontBuilderIO = path.empty() ? nullptr : &kCachingBuilder;
    }
}

void UseBuilt(const std::string& path) {
    sFontAtlasCache.builtPath = path;
}

std::optional<uint64_t> InputDigest(ImFontAtlas* atlas) {
    Digest d;
    d.Value<uint32_t>(IMGUI_VERSION_NUM);
    d.Bytes(kMagic, sizeof(kMagic));
    d.Value(atlas->Flags);
    d.Value(atlas->TexDesiredWidth);
    d.Value(atlas->TexGlyphPadding);
    d.Value(atlas->Fonts.Size);
    for (const ImFontConfig& config : atlas->ConfigData) {
        d.Bytes(config.FontData, config.FontData != nullptr ? static_cast<size_t>(config.FontDataSize) : 0);
        d.Value(config.FontNo);
        d.Value(config.SizePixels);
        d.Value(config.OversampleH);
        d.Value(config.OversampleV);
        d.Value(config.PixelSnapH);
        d.Value(config.GlyphExtraSpacing.x);
        d.Value(config.GlyphExtraSpacing.y);
        d.Value(config.GlyphOffset.x);
        d.Value(config.GlyphOffset.y);
        size_t rangeCount = 0;
        if (config.GlyphRanges != nullptr) {
            while (config.GlyphRanges[rangeCount] != 0) {
                rangeCount++;
            }
        }
        d.Bytes(config.GlyphRanges, rangeCount * sizeof(ImWchar));
        d.Value(config.GlyphMinAdvanceX);
        d.Value(config.GlyphMaxAdvanceX);
        d.Value(config.MergeMode);
        d.Value(config.FontBuilderFlags);
        d.Value(config.RasterizerMultiply);
        d.Value(config.EllipsisChar);
        d.Value(IndexOf(atlas, config.DstFont));
    }
    d.Value(atlas->CustomRects.Size);
    for (const ImFontAtlasCustomRect& rect : atlas->CustomRects) {
        if (rect.Font != nullptr) {
            return std::nullopt;
        }
        d.Value(rect.Width);
        d.Value(rect.Height);
        d.Value(rect.GlyphID);
    }
    return d.Result();
}

Outcome LastOutcome() {
    return sFontAtlasCache.outcome;
}

void DeferLookupTables(std::vector<const ImFont*> fonts) {
    sFontAtlasCache.deferred = std::move(fonts);
}

void EnsureLookupTables(ImFont* font) {
    // A restored font has glyphs (a tab at least) and, once built, a table that covers them.
    if (font != nullptr && font->IndexLookup.empty() && !font->Glyphs.empty() && font->ContainerAtlas != nullptr) {
        font->BuildLookupTable();
    }
}

void Reset() {
    sFontAtlasCache = {};
}

} // namespace Lumo::FontAtlasCache
