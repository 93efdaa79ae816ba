/*
 * Reads back each drawn frame that some consumer wants and passes the same pixels to the freeze
 * check, the active harnesses and the screenshot folder. CaptureAfterDraw is the entry point: it
 * first decides whether the readback is needed at all, then serves the consumers in turn.
 * Port_RequestCapture leaves a request in CaptureRun, which DrawLogWanted sees before the draw and
 * ScreenshotDirectory uses up after it. The screenshot folder comes last because its step can end
 * the process.
 */
#include "port/capture/frame_captures.h"

#include "lumo/utils/Fnv.h"
#include "lumo/utils/RegularFile.h"
#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"
#include "port/capture/cpu_frames.h"
#include "port/capture/ppm_file.h"
#include "port/harness/xcheck_hooks.h"
#include "port/input/input_stage.h"
#include "port/os/os_hooks.h"
#include "port/os/port_os.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace Port::Shots {
namespace {

// Captures only when a stop picture is pending, the freeze check is on or a harness needs pictures.
constinit Lumo::EnvSwitch sShotStopOnlySwitch("PORT_SCREENSHOT_STOP_ONLY");
// Tests every 5th captured frame instead of every 15th, and writes it even when unchanged.
constinit Lumo::EnvSwitch sShotAllSwitch("PORT_SCREENSHOT_ALL");
// The budget of changed-frame pictures in MiB (unset: 2048).
constinit Lumo::EnvSwitch sShotMaxMbSwitch("PORT_SCREENSHOT_MAX_MB");
// Ends the run after this many seconds of an unchanged screen (unset: 6).
constinit Lumo::EnvSwitch sShotStuckSwitch("PORT_SCREENSHOT_STUCK");
// Never ends the run because the screen stopped changing.
constinit Lumo::EnvSwitch sShotNoStopSwitch("PORT_SCREENSHOT_NOSTOP");
// Logs every draw of the frames being captured.
constinit Lumo::EnvSwitch sDrawLogSwitch("PORT_DRAWLOG");

constexpr uint64_t kPictureHashStart = 0x14650FB0739D0383ull;
// In 5-5-5-1 pixels this keeps the top three bits of each colour and drops alpha, so faint changes
// do not count as a new picture: 0x0842, the lowest bit of each colour, is masked to 0.
constexpr uint16_t kFreezeMask = 0xE738;
constexpr int kThumbWidth = 160;
constexpr int kThumbHeight = 120;
constexpr int kCapturedFramesPerSecond = 60;

struct CaptureRun {
    // Main thread only.
    int captured = 0;
    uint64_t lastChangeHash = 0;
    // Counted in captured frames, like captured itself, and not in the route ticks that may number
    // the files.
    int lastChangeFrame = 0;
    // Bytes of pixel data charged to the budget, three per pixel, without the short file headers.
    uint64_t written = 0;
    bool budgetReached = false;
    // 0 means no request; other values are only tested for being nonzero.
    uint64_t pending = 0;
    bool harnessRead = false;
    bool xcheckAnim = false;
    bool battleBoot = false;
    std::vector<uint16_t> pixels;
    bool operator==(const CaptureRun&) const = default;
};

CaptureRun& TheCaptureRun() {
    static CaptureRun sRun;
    return sRun;
}

[[maybe_unused]] const bool kCaptureRunRegistered =
    Lumo::StateRecords::Register("debug captures, list check and window actions", TheCaptureRun());

// Asks the harnesses once and keeps the answers, so one that becomes active later goes unnoticed
// until ResetCaptures.
void ReadHarnesses(CaptureRun& run) {
    if (!run.harnessRead) {
        run.harnessRead = true;
        run.xcheckAnim = Port_XcheckAnimActive() != 0;
        run.battleBoot = Port_BattleBootActive() != 0;
    }
}

// rgb must hold width * height * 3 bytes, as the header promises that size and nothing here checks
// it. A file that cannot be opened is skipped silently.
void WriteRgbFile(const char* path, int width, int height, const std::vector<uint8_t>& rgb) {
    FILE* file = Lumo::RegularFile::OpenStream(path, "wb");
    if (file == nullptr) {
        return;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    std::fwrite(rgb.data(), 1, rgb.size(), file);
    std::fclose(file);
}

// Channel means over [x0, x1) x [y0, y1).
void AddBoxMean(const PictureReader& reader, int width, int x0, int x1, int y0, int y1, std::vector<uint8_t>& out) {
    unsigned long long sum[3] = {0, 0, 0};
    for (int y = y0; y < y1; y++) {
        for (int x = x0; x < x1; x++) {
            const Rgb c = reader.At(static_cast<size_t>(y) * width + x);
            sum[0] += c.r;
            sum[1] += c.g;
            sum[2] += c.b;
        }
    }
    // At least 1, so an empty box gives black instead of a division by zero. The means round down:
    // 10 and 11 give 10.
    const unsigned long long n = std::max<long long>(1, static_cast<long long>(x1 - x0) * (y1 - y0));
    for (unsigned long long s : sum) {
        out.push_back(static_cast<uint8_t>(s / n));
    }
}

// The centred 4:3 part at 160 x 120, for comparison with reference runs.
void WriteThumbnail(const char* path, const uint16_t* pixels, int width, int height) {
    const PictureReader reader(pixels, width, height, true);
    // A 426 x 240 picture gives a crop of 320 and a left edge of 53, so each thumbnail pixel
    // averages 2 x 2 pixels. A picture narrower than 4:3 keeps its full width.
    const int crop = std::min(height * 4 / 3, width);
    const int left = (width - crop) / 2;
    std::vector<uint8_t> rgb;
    rgb.reserve(kThumbWidth * kThumbHeight * 3);
    for (int r = 0; r < kThumbHeight; r++) {
        const int y0 = height * r / kThumbHeight;
        // At least one row even when the picture has fewer than 120: at height 60, row 0 would
        // otherwise cover 0 to 0.
        const int y1 = std::max(y0 + 1, height * (r + 1) / kThumbHeight);
        for (int c = 0; c < kThumbWidth; c++) {
            const int xa = left + crop * c / kThumbWidth;
            const int xb = std::max(xa + 1, left + crop * (c + 1) / kThumbWidth);
            AddBoxMean(reader, width, xa, xb, y0, y1, rgb);
        }
    }
    WriteRgbFile(path, kThumbWidth, kThumbHeight, rgb);
}

// Without a usable output size, or with the picture's own size, the frame is written unreduced.
// Otherwise each output pixel averages its share of the source: from width 640 to 320, column 5
// covers 10 to 12. When enlarging, the boxes are kept at least one pixel wide and inside the
// picture.
void WriteBattlePicture(const char* path, const uint16_t* pixels, int width, int height, int outW, int outH) {
    if (outW < 1 || outH < 1 || (outW == width && outH == height)) {
        WriteFramePpm(path, width, height, pixels);
        return;
    }
    const PictureReader reader(pixels, width, height, true);
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(outW) * static_cast<size_t>(outH) * 3);
    for (int y = 0; y < outH; y++) {
        const int y0 = static_cast<int>(static_cast<long long>(height) * y / outH);
        const int y1 =
            std::min(std::max(static_cast<int>(static_cast<long long>(height) * (y + 1) / outH), y0 + 1), height);
        for (int x = 0; x < outW; x++) {
            const int xa = static_cast<int>(static_cast<long long>(width) * x / outW);
            const int xb =
                std::min(std::max(static_cast<int>(static_cast<long long>(width) * (x + 1) / outW), xa + 1), width);
            AddBoxMean(reader, width, xa, xb, y0, y1, rgb);
        }
    }
    WriteRgbFile(path, outW, outH, rgb);
}

void WriteChangedFrame(const std::string& path, const uint16_t* pixels, int width, int height) {
    FILE* file = Lumo::RegularFile::OpenStream(path, "wb");
    if (file == nullptr) {
        return;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> rgb(count * 3);
    for (size_t i = 0; i < count; i++) {
        const Rgb c = FromRgba16(pixels[i]);
        rgb[i * 3] = c.r;
        rgb[i * 3 + 1] = c.g;
        rgb[i * 3 + 2] = c.b;
    }
    std::fwrite(rgb.data(), 1, rgb.size(), file);
    std::fclose(file);
}

void ScreenshotDirectory(CaptureRun& run, const char* dir, const uint16_t* pixels, int width, int height) {
    // In lockstep the route tick numbers the files, so equal moments of two runs get equal names.
    const int n = Port_Lockstep() ? static_cast<int>(Port_RouteTick()) : run.captured;
    char path[4096];
    // A requested picture skips the sampling, the change test and the budget, and leaves their
    // counters alone.
    if (run.pending != 0) {
        std::snprintf(path, sizeof(path), "%s/stop_%05d.ppm", dir, n);
        WriteFramePpm(path, width, height, pixels);
        run.pending = 0;
        return;
    }
    const bool all = sShotAllSwitch.IsSet();
    // captured is raised before this call, so the first frame tested is number 15, or number 5
    // with PORT_SCREENSHOT_ALL.
    if (run.captured % (all ? 5 : 15) != 0) {
        return;
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // All 16 bits count here, unlike in the freeze check's hash, but still only for every 7th
    // pixel.
    const uint64_t hash = PictureHash(pixels, count, 0xFFFF);
    size_t nonZero = 0;
    for (size_t i = 0; i < count; i += 7) {
        nonZero += pixels[i] != 0 ? 1 : 0;
    }
    if (all || hash != run.lastChangeHash) {
        // Updated even when the budget is used up, so that a changing screen is not taken for a
        // stuck one.
        run.lastChangeHash = hash;
        run.lastChangeFrame = run.captured;
        // The shift turns MiB into bytes, and a negative setting counts as 0. The default of 2048
        // has room for 9320 pictures of 320 x 240, at 230400 bytes each.
        const uint64_t budget = static_cast<uint64_t>(std::max(0LL, sShotMaxMbSwitch.Integer(2048))) << 20;
        const uint64_t size = static_cast<uint64_t>(count) * 3;
        if (run.written + size <= budget) {
            run.written += size;
            std::fprintf(stderr, "[shot] frame %d changed (nonzero samples %zu)\n", n, nonZero);
            std::snprintf(path, sizeof(path), "%s/frame_%05d.ppm", dir, n);
            WriteChangedFrame(path, pixels, width, height);
        } else if (!run.budgetReached) {
            run.budgetReached = true;
            std::fprintf(stderr,
                         "[shot] PORT_SCREENSHOT_MAX_MB reached (%llu MB written), no more changed frames saved\n",
                         static_cast<unsigned long long>(run.written >> 20));
        }
        return;
    }
    // Seconds become captured frames: 6 * 60 = 360. Only every 15th frame gets here, so after a
    // last change at frame 30 the run ends at frame 405, since 390 - 30 is not above 360.
    const long long stuck = sShotStuckSwitch.Integer(6) * kCapturedFramesPerSecond;
    if (run.captured - run.lastChangeFrame > stuck && !sShotNoStopSwitch.IsSet()) {
        std::fprintf(stderr, "[shot] screen unchanged since frame %d, stopping\n", run.lastChangeFrame);
        ExitProcessNow(0);
    }
}

} // namespace

// Reads indices 0, 7, 14 and so on, one hash step each; a count of 0 returns the start value
// without touching pixels.
uint64_t PictureHash(const uint16_t* pixels, size_t count, uint16_t mask) {
    uint64_t hash = kPictureHashStart;
    for (size_t i = 0; i < count; i += 7) {
        hash = Lumo::Fnv::Step64(hash, static_cast<uint16_t>(pixels[i] & mask));
    }
    return hash;
}

bool DrawLogWanted() {
    return TheCaptureRun().pending != 0 && sDrawLogSwitch.IsSet();
}

void CaptureAfterDraw() {
    CaptureRun& run = TheCaptureRun();
    ReadHarnesses(run);
    const bool harness = run.xcheckAnim || run.battleBoot;
    const bool freezeCheck = Port_FreezeCheckEnabled();
    // With this switch, frames nobody asked for leave before the readback and are not counted in
    // captured.
    if (sShotStopOnlySwitch.IsSet() && !harness && !freezeCheck && run.pending == 0) {
        return;
    }
    const bool shotDir = sShotDirSwitch.IsSet();
    if (!shotDir && !harness && !freezeCheck) {
        return;
    }
    // Counted before the readback, so a frame that cannot be read still uses up a number.
    run.captured++;
    int width = 0;
    int height = 0;
    if (!ReadBack(run.pixels, width, height) || width <= 0 || height <= 0) {
        return;
    }
    const uint16_t* pixels = run.pixels.data();
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    Port_NotePictureHash(PictureHash(pixels, count, kFreezeMask));
    if (run.xcheckAnim) {
        if (const char* path = Port_XcheckFramePath()) {
            WriteThumbnail(path, pixels, width, height);
        }
    }
    if (run.battleBoot) {
        int outW = 0;
        int outH = 0;
        // If the sizes stay 0, WriteBattlePicture writes the full picture.
        if (const char* path = Port_BattleFramePath(&outW, &outH)) {
            WriteBattlePicture(path, pixels, width, height, outW, outH);
            Port_BattleFrameWritten();
        }
    }
    if (shotDir) {
        ScreenshotDirectory(run, sShotDirSwitch.CString(), pixels, width, height);
    }
}

void ResetCaptures() {
    TheCaptureRun() = {};
}

} // namespace Port::Shots

// 0 is ignored because pending uses it for no request. A second request before the picture is
// written replaces the first, and one picture serves both.
extern "C" void Port_RequestCapture(uint64_t frame) {
    if (frame != 0) {
        Port::Shots::TheCaptureRun().pending = frame;
    }
}
