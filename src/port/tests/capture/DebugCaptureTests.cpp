/*
 * Runs the capture code one game frame at a time against a fake renderer and checks the PPM files,
 * log lines and exits that follow. A test sets switches through the environment, fills the
 * fixture's picture and calls Frame, which stores the retrace in the shared tick and then has
 * CaptureAfterDraw fetch the picture through the read-back hook. That hook is a plain function, so
 * it finds the picture through a global pointer that SetUp fills and TearDown clears. The exit
 * hook throws, which lets a test outlive a run that ends itself.
 */
#include "fakes/LogCapture.h"
#include "fakes/ScriptedGameThreads.h"
#include "fakes/TemporaryFolder.h"

#include "port/capture/frame_captures.h"
#include "port/capture/ppm_file.h"
#include "port/os/os_clock.h"
#include "port/os/os_hooks.h"
#include "rastra/backends/GfxRenderingAPI.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace OsTesting;

namespace {

// The picture the fake renderer reads back, and how often it was asked.
struct FakePicture {
    std::vector<uint16_t> pixels;
    int width = 0;
    int height = 0;
    int reads = 0;
};
FakePicture* sPicture = nullptr;

// The call is counted first, so a read that fails still shows in the count. Until Picture is
// called both sides are 0 and the result is false.
bool ReadFakePicture(std::vector<uint16_t>& pixels, int& width, int& height) {
    sPicture->reads++;
    pixels = sPicture->pixels;
    width = sPicture->width;
    height = sPicture->height;
    return width > 0 && height > 0;
}

// Throwing keeps the promise not to return, and unwinds through the capture code to the test,
// which catches the status as an int.
[[noreturn]] void ThrowExitStatus(int status) {
    throw status;
}

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators deliver raw bytes; formatted reading would skip pixel bytes that
    // look like white space, such as 0x20. A file that can't be opened gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Header(int width, int height) {
    return "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
}

class DebugCaptures : public OsTest {
protected:
    void SetUp() override {
        OsTest::SetUp();
        for (const char* name :
             {"PORT_SCREENSHOT_DIR", "PORT_SCREENSHOT_STOP_ONLY", "PORT_SCREENSHOT_ALL", "PORT_SCREENSHOT_MAX_MB",
              "PORT_SCREENSHOT_STUCK", "PORT_SCREENSHOT_NOSTOP", "PORT_SHOT_SCALE", "PORT_FREEZE_CHECK", "PORT_REPLAY",
              "PORT_REALTIME", "PORT_DRAWLOG", "PORT_TRACE_PICTURES", "PORT_LOOP_WINDOW"}) {
            Env(name, std::nullopt);
        }
        // The reader uses this pointer without a null check, so it is set before the reader is
        // installed, and TearDown removes the reader before clearing it.
        sPicture = &mPicture;
        Port::Shots::SetReadBack(&ReadFakePicture);
        // Starts from the hooks already in place, so only the exit changes.
        Port::OsHooks hooks = Port::Hooks();
        hooks.exitProcess = &ThrowExitStatus;
        Port::SetOsHooks(hooks);
        Rastra::ScreenPicture::Reset();
    }

    void TearDown() override {
        Port::Shots::SetReadBack(nullptr);
        Rastra::ScreenPicture::Reset();
        sPicture = nullptr;
        OsTest::TearDown();
    }

    void Picture(int width, int height, uint16_t value) {
        mPicture.width = width;
        mPicture.height = height;
        mPicture.pixels.assign(static_cast<size_t>(width) * height, value);
    }

    // One drawn game frame at this retrace.
    static void Frame(uint64_t retrace) {
        // CaptureAfterDraw takes no argument; the tick is how it learns the retrace, which also
        // ends up in the file names.
        Port::Os::gTick.store(retrace);
        Port::Shots::CaptureAfterDraw();
    }

    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path())) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no fixed order, so the names are sorted before a test compares
        // them.
        std::sort(names.begin(), names.end());
        return names;
    }

    FakePicture mPicture;
    Fakes::TemporaryFolder mFolder;
};

TEST_F(DebugCaptures, FramePictureWidensEachChannelOfTheReadBack) {
    const uint16_t pixels[] = {0xF801, 0x07C1};
    const auto path = mFolder.Path() / "two.ppm";
    Port::WriteFramePpm(path.string(), 2, 1, pixels);
    // A channel of 31 becomes 255, and the lowest bit of the pixel gives no byte. The length 6 is
    // needed because the text holds zero bytes and would otherwise end after the first one.
    EXPECT_EQ(FileBytes(path), Header(2, 1) + std::string("\xFF\x00\x00\x00\xFF\x00", 6));
}

TEST_F(DebugCaptures, FramePictureTakesTheFullColourCopyOnlyWhenItMatchesTheSize) {
    const uint16_t pixels[] = {0xF801, 0x07C1};
    Rastra::gPortScreen.bgra = {1, 2, 3, 255, 4, 5, 6, 255};
    Rastra::gPortScreen.width = 2;
    Rastra::gPortScreen.height = 1;
    const auto path = mFolder.Path() / "copy.ppm";
    Port::WriteFramePpm(path.string(), 2, 1, pixels);
    EXPECT_EQ(FileBytes(path), Header(2, 1) + std::string("\x03\x02\x01\x06\x05\x04", 6));

    // 1 x 2 has as many pixels as 2 x 1, so comparing the amount of data would not be enough: both
    // sides must match, or the 16-bit pixels are used.
    Rastra::gPortScreen.width = 1;
    Rastra::gPortScreen.height = 2;
    Port::WriteFramePpm(path.string(), 2, 1, pixels);
    EXPECT_EQ(FileBytes(path), Header(2, 1) + std::string("\xFF\x00\x00\x00\xFF\x00", 6));
}

TEST_F(DebugCaptures, ScaledScreenshotKeepsTheEvenColumnsAndRows) {
    Env("PORT_SHOT_SCALE", "2");
    Picture(641, 481, 0x07C1);
    for (int y = 0; y < 481; y += 2) {
        for (int x = 0; x < 641; x += 2) {
            // Red marks the samples that should survive and green the rest, so one wrong column or
            // row shows up. 641 / 2 and 481 / 2 round down to 320 x 240, which leaves the last
            // even column and row out.
            mPicture.pixels[static_cast<size_t>(y) * 641 + x] = 0xF801;
        }
    }
    const auto path = mFolder.Path() / "half.ppm";
    Port::SaveScreen(path.string());
    std::string red;
    for (int i = 0; i < 320 * 240; i++) {
        red += std::string("\xFF\x00\x00", 3);
    }
    EXPECT_EQ(FileBytes(path), Header(320, 240) + red);
}

// A factor past the picture's size (2147483648 was cut to 65536) wrote a 0 x 0 picture; it is refused with a line.
TEST_F(DebugCaptures, AScaleThatWouldLeaveNoPixelIsRefused) {
    struct Case {
        const char* scale;
        int width;
        int height;
        bool told;
    };
    // The sides are divided rounding down: 6 gives 1 x 1 and 3 gives 2 x 2. With 7 the width would
    // be 1 but the height 0, so the full size is kept and a line is logged. Zero and negative
    // factors also keep the full size, but silently.
    const Case cases[] = {
        {"2147483648", 8, 6, true}, {"7", 8, 6, true},  {"6", 1, 1, false},
        {"3", 2, 2, false},         {"0", 8, 6, false}, {"-4", 8, 6, false},
    };
    Picture(8, 6, 0x07C1);
    const auto path = mFolder.Path() / "scaled.ppm";
    for (const Case& c : cases) {
        Env("PORT_SHOT_SCALE", c.scale);
        Fakes::LogCapture log;
        Port::SaveScreen(path.string());
        const std::string bytes = FileBytes(path);
        EXPECT_EQ(bytes.substr(0, Header(c.width, c.height).size()), Header(c.width, c.height)) << c.scale;
        // The cases share one path, so the exact size also proves that a small picture leaves no
        // bytes of the larger one before it.
        EXPECT_EQ(bytes.size(), Header(c.width, c.height).size() + static_cast<size_t>(c.width * c.height * 3))
            << c.scale;
        EXPECT_EQ(
            log.Contains(std::string("PORT_SHOT_SCALE ") + c.scale + " is larger than the 8 x 6 picture; using 1"),
            c.told)
            << c.scale << ": " << log.Text();
    }
}

TEST_F(DebugCaptures, WithNoSwitchNothingIsReadBackOrWritten) {
    Picture(64, 48, 0x1234);
    Port_RequestCapture(7);
    // 500 frames go past retrace 390, where an unchanged screen would end a run that has a capture
    // folder.
    for (uint64_t retrace = 1; retrace <= 500; retrace++) {
        Frame(retrace);
    }
    EXPECT_EQ(mPicture.reads, 0);
    EXPECT_TRUE(Files().empty());
}

TEST_F(DebugCaptures, UnchangedScreenEndsTheRunAtTheFirstTestPastTheStuckLimit) {
    Env("PORT_SCREENSHOT_DIR", mFolder.Path().string());
    Picture(32, 24, 0x1234);
    uint64_t retrace = 0;
    int status = -1;
    try {
        while (retrace < 1000) {
            // The retrace is raised before the call, so after the throw it holds the frame that
            // ended the run: 390, which is 375 after the only saved picture. A status still at -1
            // would mean that the loop ran out.
            Frame(++retrace);
        }
    } catch (int exitStatus) {
        status = exitStatus;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(retrace, 390u);
    EXPECT_EQ(Files(), std::vector<std::string>{"frame_00015.ppm"});
}

TEST_F(DebugCaptures, NoStopKeepsAnUnchangedRunGoing) {
    Env("PORT_SCREENSHOT_DIR", mFolder.Path().string());
    Env("PORT_SCREENSHOT_NOSTOP", "1");
    Picture(32, 24, 0x1234);
    EXPECT_NO_THROW({
        for (uint64_t retrace = 1; retrace <= 1000; retrace++) {
            Frame(retrace);
        }
    });
}

TEST_F(DebugCaptures, BudgetStopsChangedFramesWithOneMessage) {
    Env("PORT_SCREENSHOT_DIR", mFolder.Path().string());
    Env("PORT_SCREENSHOT_MAX_MB", "1");
    Picture(640, 480, 0);
    testing::internal::CaptureStderr();
    for (uint64_t retrace = 1; retrace <= 60; retrace++) {
        // Changing one pixel makes each frame differ from the last, so the budget is what holds
        // back later files and not the check for an unchanged screen.
        mPicture.pixels[0] = static_cast<uint16_t>(retrace);
        Frame(retrace);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Files(), std::vector<std::string>{"frame_00015.ppm"});
    // One 640 x 480 picture takes 921600 bytes plus its header, so a second would pass 1 MB. The
    // message counts whole megabytes, hence 0.
    const std::string budget = "[shot] PORT_SCREENSHOT_MAX_MB reached (0 MB written), no more changed frames saved\n";
    const size_t first = err.find(budget);
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find(budget, first + 1), std::string::npos);
}

TEST_F(DebugCaptures, PendingCaptureWritesOneStopPictureInsteadOfATest) {
    Env("PORT_SCREENSHOT_DIR", mFolder.Path().string());
    Picture(4, 2, 0xF801);
    for (uint64_t retrace = 1; retrace <= 14; retrace++) {
        Frame(retrace);
    }
    Port_RequestCapture(15);
    // Retrace 15 is where an ordinary picture would be saved; the pending request replaces it with
    // a stop picture. Frame 16 then shows that the request was used up.
    Frame(15);
    Frame(16);
    EXPECT_EQ(Files(), std::vector<std::string>{"stop_00015.ppm"});
    EXPECT_EQ(FileBytes(mFolder.Path() / "stop_00015.ppm").size(), Header(4, 2).size() + 4 * 2 * 3);
}

TEST_F(DebugCaptures, DrawnPicturesReachTheFreezeCheckWithoutCaptureFiles) {
    Env("PORT_FREEZE_CHECK", "1");
    Env("PORT_TRACE_PICTURES", "1");
    Picture(32, 24, 0x1234);
    testing::internal::CaptureStderr();
    Frame(1);
    // The mask flips the two low bits of each 5-bit channel and the lowest bit of the pixel:
    // 0x1234 becomes 0x0AF3, and both give 0x0230 under the mask 0xE738.
    mPicture.pixels.assign(mPicture.pixels.size(), 0x1234 ^ 0x18C7); // only the low bits of each channel
    Frame(2);
    mPicture.pixels.assign(mPicture.pixels.size(), 0xF801);
    Frame(3);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[pic] frame 1 new picture"), std::string::npos) << err;
    EXPECT_EQ(err.find("[pic] frame 2 "), std::string::npos) << err;
    EXPECT_NE(err.find("[pic] frame 3 new picture"), std::string::npos) << err;
    EXPECT_TRUE(Files().empty());
}

TEST_F(DebugCaptures, FreezeHashIgnoresTheLowBitsOfEachChannel) {
    std::vector<uint16_t> a(70, 0xE738);
    std::vector<uint16_t> b(70, 0xFFFF);
    EXPECT_EQ(Port::Shots::PictureHash(a.data(), a.size(), 0xE738),
              Port::Shots::PictureHash(b.data(), b.size(), 0xE738));
    EXPECT_NE(Port::Shots::PictureHash(a.data(), a.size(), 0xFFFF),
              Port::Shots::PictureHash(b.data(), b.size(), 0xFFFF));
    // Only every 7th value counts.
    b.assign(70, 0xE738);
    // Index 3 lies between two sampled values, so even a full change there leaves the hash alone.
    b[3] = 0;
    EXPECT_EQ(Port::Shots::PictureHash(a.data(), a.size(), 0xFFFF),
              Port::Shots::PictureHash(b.data(), b.size(), 0xFFFF));
}

} // namespace
