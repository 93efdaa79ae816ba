/*
 * Steps the input stage one retrace at a time and compares what the game reads from its pads with
 * the recording, the sync log and the planner file left on disk. A retrace raises the tick, runs
 * the sync and planner hook, latches the pads for the resulting route tick and reads them back.
 * Live pads, a replay, the automatic Start presses and the planner's replies all end in that one
 * latch. A sync point can hold the route tick while retraces go on, so the two numbers may drift
 * apart. The last two tests leave the stepping to the real clock and game threads.
 */
#include "fakes/ScriptedGameThreads.h"

#include "fakes/TemporaryFolder.h"
#include "fakes/Watchdog.h"
#include "port/input/input_stage.h"
#include "port/os/os_clock.h"
#include "port/os/os_controller_bits.h"
#include "port/os/os_hooks.h"
#include "port/os/os_pads.h"
#include "port/os/stop_frame.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

using namespace OsTesting;
using ::testing::ElementsAre;

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// The lines of a recording that are not comments.
std::vector<std::string> PadLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') {
            lines.push_back(line);
        }
    }
    return lines;
}

// An array cannot be returned from a function, so this struct carries the four pads by value,
// zeroed at the start.
struct Pads {
    OSContPad pad[MAXCONTROLLERS] = {};
};

// The lockstep clock's input stage, stepped by hand: each Retrace does what the clock does at a new retrace.
class InputStage : public OsTest {
protected:
    void SetUp() override {
        OsTest::SetUp();
        Env("LUMO_HOME", mFolder.Path().string());
        for (const char* name :
             {"PORT_REPLAY", "PORT_RECORD", "PORT_SYNC", "PORT_SYNC_LOG", "PORT_AUTOSTART", "PORT_AUTOA",
              "PORT_CONTROLLERS", "PORT_PLANNER_OUT", "PORT_PLANNER_IN", "PORT_PLANNER_IDLE", "PORT_GAME_AUDIO",
              "PORT_LOAD_WAITS", "PORT_PACED_LOGO_HOLD", "PORT_FRIST_LOGO_HOLD", "PORT_DOVK_TIMING", "PORT_REALTIME"}) {
            Env(name, std::nullopt);
        }
        // Tests record to the folder's run.rec unless they set PORT_RECORD themselves.
        Env("PORT_RECORD", Record());
        Port::Input::InstallHooks();
    }

    std::string Record() const { return mFolder.File("run.rec"); }

    // A new retrace: sync step, planner poll, latch; returns what the game reads.
    Pads Retrace() {
        const uint64_t retrace = Port::Os::gTick.load() + 1;
        Port::Os::gTick.store(retrace);
        Port::Hooks().syncAndPlanner(retrace);
        // The latch uses the route tick that the hook has just settled. When a sync point holds
        // the route, the replay therefore stays at the same place too; latching before the hook
        // would use the old route.
        Port::Os::LatchPads(Port_RouteTick());
        Pads read;
        port_osContGetReadData(read.pad);
        return read;
    }

    // Retraces until (and including) route tick `route`.
    Pads RetraceTo(uint64_t route) {
        Pads read;
        // If the route is already there, nothing is stepped and the returned pads are zero. While
        // a sync point holds the route below the target, the loop goes on until the point gives
        // up.
        while (Port_RouteTick() < route) {
            read = Retrace();
        }
        return read;
    }

    static void Publish(u16 button, s8 x = 0, s8 y = 0, int pad = 0) {
        Pads pads;
        pads.pad[pad].button = button;
        pads.pad[pad].stick_x = x;
        pads.pad[pad].stick_y = y;
        Port::PublishPads(pads.pad);
    }

    Fakes::TemporaryFolder mFolder;
};

TEST_F(InputStage, RecordsAHeaderThenOneLinePerChangeAndEndLines) {
    Port::Input::Setup();
    Publish(0);
    RetraceTo(3);
    Publish(0x8000, -5, 7);
    RetraceTo(4);
    Publish(0x8000, -5, 7, 1);
    RetraceTo(5);
    Publish(0x8000, -5, 8, 1); // a change of stick y alone is a change
    RetraceTo(6);
    Publish(0);
    // End lines come every 600 frames, here at 600 and 1200. Port_InputFinish adds its own for the
    // last frame, which is why 1200 stands there twice.
    RetraceTo(1200);
    Port_InputFinish();
    EXPECT_EQ(ReadText(Record()), "# vorptarvel input recording v1: frame, then button stick_x stick_y for pads 1-4\n"
                                  "# game audio\n# load waits\n# paced logo hold\n# frist logo hold\n# dovk timing\n"
                                  "1 0 0 0 0 0 0 0 0 0 0 0 0\n"
                                  "4 32768 -5 7 0 0 0 0 0 0 0 0 0\n"
                                  "5 0 0 0 32768 -5 7 0 0 0 0 0 0\n"
                                  "6 0 0 0 32768 -5 8 0 0 0 0 0 0\n"
                                  "7 0 0 0 0 0 0 0 0 0 0 0 0\n"
                                  "# end 600\n# end 1200\n# end 1200\n");
}

TEST_F(InputStage, PressAndReleaseBetweenTwoRetracesIsNeitherSeenNorRecorded) {
    Port::Input::Setup();
    EXPECT_EQ(Retrace().pad[0].button, 0);
    // Both states are published before the next latch, which sees only the second. Frame 2 equals
    // frame 1, so the recording has no line for it and goes from 1 to 3.
    Publish(0x8000);
    Publish(0);
    EXPECT_EQ(Retrace().pad[0].button, 0);
    Publish(0x1000);
    EXPECT_EQ(Retrace().pad[0].button, 0x1000);
    Port_InputFinish();
    EXPECT_THAT(PadLines(ReadText(Record())), ElementsAre("1 0 0 0 0 0 0 0 0 0 0 0 0", "3 4096 0 0 0 0 0 0 0 0 0 0 0"));
}

struct PluggedCase {
    const char* name;
    std::optional<std::string> controllers; // PORT_CONTROLLERS
    std::optional<std::string> replay;      // the replayed recording's text
    // One bit for each port, port 1 being the lowest: "13" gives 1 + 4 = 5, "4x2" gives 1 + 2 + 8
    // = 11, and the replayed "1 4" gives 1 + 8 = 9.
    int bits;
    const char* header;
};

class PluggedPorts : public InputStage, public ::testing::WithParamInterface<PluggedCase> {};

// The switch's digits 1 to 4 name the plugged ports, else the replay's last "# controllers" line; port 1 always.
TEST_P(PluggedPorts, GoIntoTheHeader) {
    const PluggedCase& c = GetParam();
    Env("PORT_CONTROLLERS", c.controllers);
    if (c.replay) {
        WriteText(mFolder.File("in.rec"), *c.replay);
        Env("PORT_REPLAY", mFolder.File("in.rec"));
    }
    Port::Input::Setup();
    EXPECT_EQ(Port_ControllerBits(), c.bits);
    EXPECT_NE(ReadText(Record()).find(c.header), std::string::npos) << ReadText(Record());
}

INSTANTIATE_TEST_SUITE_P(Cases, PluggedPorts,
                         ::testing::Values(PluggedCase{"Switch", "13", std::nullopt, 5, "\n# controllers 1 3\n"},
                                           PluggedCase{"SwitchWithFourAndOtherCharacters", "4x2", std::nullopt, 11,
                                                       "\n# controllers 1 2 4\n"},
                                           PluggedCase{
                                               "ReplaysLastLine", std::nullopt,
                                               "# controllers 1 2\n1 0 0 0 0 0 0 0 0 0 0 0 0\n# controllers 1 4\n", 9,
                                               "\n# controllers 1 4\n"}),
                         CaseName<PluggedCase>);

// Pads that change often, in every field the recording keeps, on all four pads.
void PublishScripted(uint64_t route) {
    Pads pads;
    for (int pad = 0; pad < MAXCONTROLLERS; pad++) {
        // The pads change every 3, 8, 13 and 18 route ticks, so some lines change one pad and
        // others several at once. The products are cut to the field's width, which takes the
        // buttons and sticks through high and negative values.
        const uint64_t phase = route / (3 + static_cast<uint64_t>(pad) * 5);
        pads.pad[pad].button = static_cast<u16>(phase * 0x2F1B);
        pads.pad[pad].stick_x = static_cast<s8>(phase * 37);
        pads.pad[pad].stick_y = static_cast<s8>(-static_cast<int64_t>(phase) * 11);
    }
    Port::PublishPads(pads.pad);
}

TEST_F(InputStage, ReplayGivesTheGameTheRecordedPadsAndTheSameRecording) {
    std::vector<std::vector<u16>> recorded;
    Port::Input::Setup();
    for (uint64_t route = 1; route <= 300; route++) {
        PublishScripted(route);
        const Pads read = Retrace();
        recorded.push_back({read.pad[0].button, static_cast<u16>(read.pad[0].stick_x), read.pad[3].button,
                            static_cast<u16>(read.pad[3].stick_y)});
    }
    Port_InputFinish();
    const std::string first = ReadText(Record());

    // The reset takes the tick back to the start, so the second run meets the same frame numbers.
    // It also makes it necessary to install the input hooks again before Setup.
    Port::ResetRuntime();
    Port::Input::InstallHooks();
    Env("PORT_REPLAY", Record());
    Env("PORT_RECORD", mFolder.File("again.rec"));
    Port::Input::Setup();
    Publish(0xFFFF, 100, 100); // live input is ignored while the replay applies
    std::vector<std::vector<u16>> replayed;
    for (uint64_t route = 1; route <= 300; route++) {
        const Pads read = Retrace();
        replayed.push_back({read.pad[0].button, static_cast<u16>(read.pad[0].stick_x), read.pad[3].button,
                            static_cast<u16>(read.pad[3].stick_y)});
    }
    Port_InputFinish();
    EXPECT_EQ(replayed, recorded);
    EXPECT_EQ(PadLines(ReadText(mFolder.File("again.rec"))), PadLines(first));
    // Guards against a match between two nearly empty recordings; pad 0 alone changes about 100
    // times in 300 frames.
    EXPECT_GT(PadLines(first).size(), 50u);
}

TEST_F(InputStage, ReplayShowsZeroPadsBeforeItsFirstLineAndLivePadsAfterItsEnd) {
    WriteText(mFolder.File("in.rec"), "# header\n100 4096 1 2 0 0 0 0 0 0 0 0 0\nnot a pad line\n# end 150\n");
    Env("PORT_REPLAY", mFolder.File("in.rec"));
    StderrCapture err;
    Port::Input::Setup();
    Publish(0x8000);
    EXPECT_EQ(RetraceTo(99).pad[0].button, 0);
    EXPECT_EQ(RetraceTo(100).pad[0].button, 0x1000);
    // The end frame still belongs to the replay: the pads of frame 100 are held up to 150, and the
    // live button appears at 151.
    EXPECT_EQ(RetraceTo(150).pad[0].stick_y, 2);
    EXPECT_EQ(RetraceTo(151).pad[0].button, 0x8000);
    EXPECT_TRUE(
        err.Contains("[input] replaying 1 input changes from " + mFolder.File("in.rec") + " (until frame 150)\n"));
    EXPECT_EQ(err.Count("[input] replay finished at frame 150, live input from here\n"), 1u);
}

TEST_F(InputStage, ReplayLineNamesTheEndThatApplies) {
    struct Case {
        const char* name;
        bool planner;
        const char* end;
    };
    // The planner's presses go through the replay, which then never ends.
    const Case cases[] = {{"PlannerOff", false, "150"}, {"PlannerOn", true, "9223372036854775807"}};
    WriteText(mFolder.File("in.rec"), "100 4096 0 0 0 0 0 0 0 0 0 0 0\n# end 150\n");
    WriteText(mFolder.File("plan.in"), "");
    Env("PORT_REPLAY", mFolder.File("in.rec"));
    Env("PORT_RECORD", "");
    for (const Case& c : cases) {
        // The same test runs Setup twice, so the first case's replay and planner must be dropped
        // before the switches change.
        Port::Input::Reset();
        Env("PORT_PLANNER_OUT", c.planner ? std::optional<std::string>(mFolder.File("plan.out")) : std::nullopt);
        Env("PORT_PLANNER_IN", c.planner ? std::optional<std::string>(mFolder.File("plan.in")) : std::nullopt);
        StderrCapture err;
        Port::Input::Setup();
        EXPECT_EQ(err.Count("[input] replaying 1 input changes from " + mFolder.File("in.rec") + " (until frame " +
                            c.end + ")\n"),
                  1u)
            << c.name << "\n"
            << err.Text();
        EXPECT_EQ(err.Contains("[planner] on\n"), c.planner) << c.name;
    }
}

TEST_F(InputStage, ReplayingTheRecordingPathRecordsBesideItInTheAppFolder) {
    // The replay and the recording name the same file. Its text must stay as it was, while the new
    // run goes to last_input_continued.rec in the LUMO_HOME folder.
    WriteText(Record(), "10 1 0 0 0 0 0 0 0 0 0 0 0\n");
    Env("PORT_REPLAY", Record());
    Port::Input::Setup();
    RetraceTo(10);
    Port_InputFinish();
    EXPECT_EQ(ReadText(Record()), "10 1 0 0 0 0 0 0 0 0 0 0 0\n");
    EXPECT_THAT(PadLines(ReadText(mFolder.File("last_input_continued.rec"))),
                ElementsAre("1 0 0 0 0 0 0 0 0 0 0 0 0", "10 1 0 0 0 0 0 0 0 0 0 0 0"));
}

// The paths were compared as text: "last_input.rec" (relative) or any other spelling of the run's own recording
// was overwritten by the new recording, and a 3,000-frame recording became 15 lines.
TEST_F(InputStage, ReplayingTheRecordingUnderAnySpellingRecordsBesideIt) {
    const std::string recording = "# vorptarvel input recording v1\n10 1 0 0 0 0 0 0 0 0 0 0 0\n# end 20\n";
    WriteText(Record(), recording);
    // The folder has to exist, or the spelling that passes through sub and back out would not
    // resolve.
    std::filesystem::create_directories(mFolder.Path() / "sub");
    std::filesystem::create_symlink(Record(), mFolder.File("link.rec"));
    // A hard link is a second name with no path leading to the first, so comparing resolved paths
    // would miss it; the file's identity has to be compared.
    std::filesystem::create_hard_link(Record(), mFolder.File("hard.rec"));
    const std::filesystem::path before = std::filesystem::current_path();
    // The relative spellings are meant from inside the folder. The working directory belongs to
    // the whole process, so the test restores it at the end.
    std::filesystem::current_path(mFolder.Path());
    for (const std::string spelling : {"run.rec", "./sub/../run.rec", "link.rec", "hard.rec"}) {
        Port::ResetRuntime();
        Port::Input::InstallHooks();
        std::filesystem::remove(mFolder.File("last_input_continued.rec"));
        Env("PORT_REPLAY", spelling);
        Port::Input::Setup();
        RetraceTo(30);
        Port_InputFinish();
        EXPECT_EQ(ReadText(Record()), recording) << spelling;
        // The replayed press starts at 10 and lasts through the end frame 20. The live pads take
        // over at 21, and as nothing was published, the recording gets a line of zeros there.
        EXPECT_THAT(
            PadLines(ReadText(mFolder.File("last_input_continued.rec"))),
            ElementsAre("1 0 0 0 0 0 0 0 0 0 0 0 0", "10 1 0 0 0 0 0 0 0 0 0 0 0", "21 0 0 0 0 0 0 0 0 0 0 0 0"))
            << spelling;
    }
    std::filesystem::current_path(before);
}

// A FIFO named as the replay held the game's idle thread for good; one named as the recording held the clock.
TEST_F(InputStage, AReplayOrARecordingThatIsAFifoIsRefusedWithoutWaiting) {
    const std::string replay = mFolder.File("replay.fifo");
    const std::string record = mFolder.File("record.fifo");
    ASSERT_EQ(::mkfifo(replay.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
    Env("PORT_REPLAY", replay);
    Env("PORT_RECORD", record);
    // Opening a FIFO waits until its other end is opened, which no one does here. The watchdog
    // puts a limit of 30 seconds on such a wait.
    Fakes::Watchdog watchdog("FIFOs as the replay and the recording", std::chrono::seconds(30));
    StderrCapture err;
    // The plugged ports can come from the replay's header, so this question touches the replay
    // file even before Setup. A refused file leaves port 1 alone.
    EXPECT_EQ(Port_ControllerBits(), 1);
    Port::Input::Setup();
    Publish(0x8000);
    EXPECT_EQ(RetraceTo(5).pad[0].button, 0x8000) << "live input";
    Port_InputFinish();
    EXPECT_TRUE(err.Contains("[input] cannot read replay file " + replay + " (it is a FIFO, not a regular file)\n"))
        << err.Text();
    EXPECT_TRUE(err.Contains("[input] cannot write recording " + record +
                             " (is a FIFO, not a regular file); recording stops\n"))
        << err.Text();
}

TEST(Recordings, ParseAsTheReplayReadsThem) {
    struct Case {
        const char* text;
        size_t frames;
        uint64_t end;
    };
    // The end is the larger of the end line and the last frame: 40 over 1, but 9 over 5. Without
    // an end line it is the last frame, 7. Short lines and an end that is no number count for
    // nothing, and a last line without a line break is still read.
    const Case cases[] = {
        {"", 0, 0},
        {"1 2 3 4 5 6 7 8 9 10 11 12 13\n# end 40\n", 1, 40},
        {"# end 5\n9 0 0 0 0 0 0 0 0 0 0 0 0\n", 1, 9},
        {"9 0 0 0\nnot a line\n# end x\n", 0, 0},
        {"7 1 0 0 0 0 0 0 0 0 0 0 0", 1, 7},
    };
    for (const Case& c : cases) {
        const Port::Input::Recording recording = Port::Input::ParseRecording(c.text);
        EXPECT_EQ(recording.frames.size(), c.frames) << c.text;
        EXPECT_EQ(recording.end, c.end) << c.text;
    }
    // A line longer than the reader's 255 characters comes in pieces, each read on its own.
    const std::string longLine = std::string(255, ' ') + "# dovk timing\n";
    // The 255 spaces fill the first piece, so the tag opens the second one and counts as standing
    // at the start of a line. The single space in the next check stays in the same piece as its
    // tag, which is then not at the start.
    EXPECT_TRUE(Port::Input::RecordingHasTag(longLine, "# dovk timing"));
    EXPECT_FALSE(Port::Input::RecordingHasTag(" # dovk timing\n", "# dovk timing"));
}

TEST_F(InputStage, EmptyRecordingPathRecordsNothing) {
    Env("PORT_RECORD", "");
    Port::Input::Setup();
    // 700 frames go past the end line due at 600, so a periodic write would have left a file as
    // well.
    RetraceTo(700);
    Port_InputFinish();
    EXPECT_TRUE(std::filesystem::is_empty(mFolder.Path()));
}

// A recording that cannot be written is said once, and the pads still reach the game.
struct UnwritableCase {
    const char* name;
    // A function and not a string, because the cases are built before the fixture has created its
    // folder.
    std::string (*path)(const Fakes::TemporaryFolder&);
};

class UnwritableRecording : public InputStage, public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableRecording, IsReportedOnceAndTheRunGoesOn) {
    Env("PORT_RECORD", GetParam().path(mFolder));
    StderrCapture err;
    Port::Input::Setup();
    // The button changes at each frame, so there is something to write each time, and 1300 frames
    // also pass the end lines at 600 and 1200. One message must do for all those failures.
    for (uint64_t route = 1; route <= 1300; route++) {
        Publish(static_cast<u16>(route));
        EXPECT_EQ(Retrace().pad[0].button, static_cast<u16>(route));
    }
    Port_InputFinish();
    EXPECT_EQ(err.Count("[input] cannot write recording " + GetParam().path(mFolder)), 1u) << err.Text();
}

// The two cases fail at different steps: the missing folder already stops the open, while
// /dev/full can be opened and refuses the data with a full-disk error when it is written.
INSTANTIATE_TEST_SUITE_P(
    Paths, UnwritableRecording,
    ::testing::Values(
        UnwritableCase{"FolderMissing", [](const Fakes::TemporaryFolder& f) { return f.File("no/such/run.rec"); }},
        UnwritableCase{"DiskFull", [](const Fakes::TemporaryFolder&) { return std::string("/dev/full"); }}),
    CaseName<UnwritableCase>);

struct FeatureCase {
    const char* name;
    std::optional<std::string> env;
    std::optional<std::string> replay; // contents of the replayed recording; nullopt: no replay
    bool on;
    // The message is due only when a replay without the tag decides. A switch that turns the
    // feature off does so silently.
    bool saysOff;
};

class FeatureSwitch : public InputStage, public ::testing::WithParamInterface<FeatureCase> {};

TEST_P(FeatureSwitch, FollowsItsSwitchElseTheReplayedRecording) {
    const FeatureCase& c = GetParam();
    Env("PORT_DOVK_TIMING", c.env);
    if (c.replay) {
        WriteText(mFolder.File("old.rec"), *c.replay);
        Env("PORT_REPLAY", mFolder.File("old.rec"));
    }
    StderrCapture err;
    EXPECT_EQ(Port_DovkTiming(), c.on ? 1 : 0);
    // The second question must get the same answer without printing the message again; it is
    // counted below.
    EXPECT_EQ(Port_DovkTiming(), c.on ? 1 : 0);
    EXPECT_EQ(Port::Hooks().dovkTiming(), c.on);
    EXPECT_EQ(err.Count("[replay] Dovel timing off (the replayed recording predates it)\n"), c.saysOff ? 1u : 0u);
}

// A set switch decides alone, even against an old replay, and text that is no number counts as
// off. Without a switch the replay must carry the tag at the start of a line, and with neither the
// feature is on.
INSTANTIATE_TEST_SUITE_P(
    Cases, FeatureSwitch,
    ::testing::Values(FeatureCase{"NoSwitchNoReplay", std::nullopt, std::nullopt, true, false},
                      FeatureCase{"SwitchZero", "0", std::nullopt, false, false},
                      FeatureCase{"SwitchNotANumber", "yes", std::nullopt, false, false},
                      FeatureCase{"SwitchOneBeatsAnOldReplay", "1", "1 0 0 0 0 0 0 0 0 0 0 0 0\n", true, false},
                      FeatureCase{"ReplayWithTag", std::nullopt, "# game audio\n# dovk timing\n", true, false},
                      FeatureCase{"ReplayWithoutTag", std::nullopt, "# game audio\n# load waits\n", false, true},
                      FeatureCase{"TagNotAtLineStart", std::nullopt, "x # dovk timing\n", false, true}),
    CaseName<FeatureCase>);

TEST_F(InputStage, ReplayMissingTurnsFeaturesOffAndSaysSo) {
    Env("PORT_REPLAY", mFolder.File("missing.rec"));
    StderrCapture err;
    // Asked before Setup, so the feature question itself finds that the replay is missing. Such a
    // replay counts as one without tags, and Setup must not repeat the message.
    EXPECT_EQ(Port_FristLogoHold(), 0);
    Port::Input::Setup();
    EXPECT_TRUE(err.Contains("[input] cannot read replay file " + mFolder.File("missing.rec") + "\n"));
    EXPECT_EQ(err.Count("[replay] the QZX logo's one-second hold off"), 1u);
}

struct AutoStartCase {
    const char* name;
    const char* period;
    bool withA;
    // Sample frames from inside the press windows, with their first and last frames among them;
    // released holds frames around and between them.
    std::vector<uint64_t> pressed;
    std::vector<uint64_t> released;
};

class AutoStart : public InputStage, public ::testing::WithParamInterface<AutoStartCase> {};

TEST_P(AutoStart, PressesStartOnPadOneInItsWindows) {
    const AutoStartCase& c = GetParam();
    Env("PORT_AUTOSTART", c.period);
    if (c.withA) {
        Env("PORT_AUTOA", "1");
    }
    Env("PORT_RECORD", "");
    Port::Input::Setup();
    std::map<uint64_t, u16> seen;
    for (uint64_t route = 1; route <= 1000; route++) {
        // No sync point is set, so route and retrace are the same number and the loop counter can
        // serve as the key.
        seen[route] = Retrace().pad[0].button;
    }
    for (const uint64_t route : c.pressed) {
        // 0x9000 is the Start bit 0x1000 together with the A bit 0x8000.
        EXPECT_EQ(seen[route], c.withA ? 0x9000 : 0x1000) << "route " << route;
    }
    for (const uint64_t route : c.released) {
        EXPECT_EQ(seen[route], 0) << "route " << route;
    }
}

// The period is in milliseconds: 5000 means 300 frames at 60 a second, and a press lasts nine
// frames, so 600 to 608 and 900 to 908. The one that would fall at 300 is left out as too early.
// With 1000 the period is 60 frames: 481 to 488 belong to the press due at 480, and the next runs
// from 540 to 548.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoStart,
    ::testing::Values(
        AutoStartCase{"Every5s", "5000", false, {600, 604, 608, 900, 908}, {300, 308, 480, 599, 609, 899, 909}},
        AutoStartCase{"NonPositiveMeans5s", "-3", false, {600, 900}, {481, 609}},
        AutoStartCase{"WithA", "5000", true, {600, 908}, {609}},
        AutoStartCase{"Every1s", "1000", false, {481, 488, 540, 548}, {489, 539}}),
    CaseName<AutoStartCase>);

TEST_F(InputStage, SyncPointHoldsTheRouteUntilTheGameReachesItsEvent) {
    // The entry without a frame and an event is dropped, which leaves two points.
    Env("PORT_SYNC", "500:cmd,junk,900:move");
    Env("PORT_SYNC_LOG", mFolder.File("sync.log"));
    WriteText(mFolder.File("in.rec"), "505 4096 0 0 0 0 0 0 0 0 0 0 0\n");
    Env("PORT_REPLAY", mFolder.File("in.rec"));
    StderrCapture err;
    Port::Input::Setup();
    EXPECT_TRUE(err.Contains("[sync] 2 sync points\n"));
    std::map<uint64_t, uint64_t> routeAt;
    std::map<uint64_t, u16> buttonAt;
    for (uint64_t retrace = 1; retrace <= 530; retrace++) {
        const Pads read = Retrace();
        routeAt[retrace] = Port_RouteTick();
        buttonAt[retrace] = read.pad[0].button;
        // Points are met in order, so "move" does not count while "cmd" is awaited, although a
        // later point wants it. The events come after retrace 520 has been stepped and take effect
        // at 521.
        if (retrace == 520) {
            Port_SyncEvent("move"); // not the next point's event
            Port_SyncEvent("cmd");
        }
    }
    EXPECT_EQ(routeAt[499], 499u);
    EXPECT_EQ(routeAt[500], 500u);
    EXPECT_EQ(routeAt[520], 500u);
    EXPECT_EQ(routeAt[521], 501u);
    EXPECT_EQ(routeAt[530], 510u);
    // The replayed press at route 505 comes 20 retraces late with the route.
    EXPECT_EQ(buttonAt[524], 0);
    EXPECT_EQ(buttonAt[525], 0x1000);
    Port::Input::Reset(); // closes the log
    // Number of the point, event, route frame and retraces waited, here 501 to 520. The run ends
    // before route 900, so the second point leaves no line.
    EXPECT_EQ(ReadText(mFolder.File("sync.log")), "sync 0 cmd 500 waited 20\n");
}

TEST_F(InputStage, SyncPointGivesUpAfter6000Retraces) {
    Env("PORT_SYNC", "10:never");
    Env("PORT_SYNC_LOG", mFolder.File("sync.log"));
    Env("PORT_RECORD", "");
    Port::Input::Setup();
    // Retraces 1 to 10 bring the route to 10, 11 to 6010 are spent waiting, and the last ten take
    // the route on to 20.
    for (int i = 0; i < 6020; i++) {
        Retrace();
    }
    EXPECT_EQ(Port_RouteTick(), 6020u - 6000u);
    Port::Input::Reset();
    EXPECT_EQ(ReadText(mFolder.File("sync.log")), "sync 0 never 10 waited 6000 timeout\n");
}

int FakeBattleState(char* out, int size) {
    // Like the real formatter it returns the length without the terminator. The line is short
    // enough to fit the planner's buffer whole.
    return std::snprintf(out, static_cast<size_t>(size), "S 0 sp=25 hp=40\n");
}

struct PlannerCase {
    const char* name;
    bool withReplay;
};

class Planner : public InputStage, public ::testing::WithParamInterface<PlannerCase> {
protected:
    void SetUp() override {
        InputStage::SetUp();
        Env("PORT_PLANNER_OUT", Out());
        Env("PORT_PLANNER_IN", In());
        Env("PORT_RECORD", "");
    }
    std::string Out() const { return mFolder.File("plan.out"); }
    std::string In() const { return mFolder.File("plan.in"); }
};

TEST_P(Planner, PressFromAReplyIsHeldForItsTicks) {
    if (GetParam().withReplay) {
        WriteText(mFolder.File("in.rec"), "5 32768 0 0 0 0 0 0 0 0 0 0 0\n6 0 0 0 0 0 0 0 0 0 0 0 0\n");
        Env("PORT_REPLAY", mFolder.File("in.rec"));
    }
    // Frame, buttons and number of ticks: Start is down at 1000, 1001 and 1002 and up again at
    // 1003. The ok line closes the answer to one question. The replies are in the file before the
    // question is asked, so reading them does not wait.
    WriteText(In(), "p 1000 4096 3\nok\n");
    Port::Input::SetBattleStateSource(&FakeBattleState);
    StderrCapture err;
    Port::Input::Setup();
    RetraceTo(10);
    Port_SyncEvent("cmd");
    // The replay's own press ends at frame 6, so the pads are at rest until the planner's press in
    // both cases.
    EXPECT_EQ(RetraceTo(999).pad[0].button, 0);
    EXPECT_EQ(RetraceTo(1000).pad[0].button, 0x1000);
    EXPECT_EQ(RetraceTo(1002).pad[0].button, 0x1000);
    EXPECT_EQ(RetraceTo(1003).pad[0].button, 0);
    // A cmd event writes its frame, then the battle state, then a question mark to ask for
    // replies.
    EXPECT_EQ(ReadText(Out()), "cmd 10\nS 0 sp=25 hp=40\n?\n");
    EXPECT_EQ(err.Count("[planner] on\n"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, Planner,
                         ::testing::Values(PlannerCase{"WithReplay", true}, PlannerCase{"OnItsOwn", false}),
                         CaseName<PlannerCase>);

TEST_F(Planner, PollsIdlesStopsAndClosesAsItsRepliesSay) {
    Env("PORT_PLANNER_IDLE", "50");
    // A question takes lines up to the next ok. The cmd event takes the first three, the poll at
    // frame 20 takes the last two, and nothing is left for the idle question at frame 70.
    WriteText(In(), "poll 20\nbogus\nok\nstop 900\nok\n");
    StderrCapture err;
    Port_PlannerEvent("anim", 1, 33); // the first event opens the planner
    Port::Input::Setup();
    RetraceTo(5);
    Port_SyncEvent("move");
    Port_SyncEvent("cmd"); // replies: poll 20, bogus
    RetraceTo(19);
    // Anim and move are only reported; a question mark follows cmd alone. The anim line carries
    // frame 0 because it came before the first retrace.
    EXPECT_EQ(ReadText(Out()), "anim 0 1 33\nmove 5\ncmd 5\n?\n");
    RetraceTo(20); // the poll: replies stop 900
    EXPECT_EQ(Port::StopFrame(), 900u);
    RetraceTo(69);
    EXPECT_FALSE(err.Contains("the script closed its pipe"));
    // The idle count starts at the last exchange, the poll at 20, so 50 ticks later is 70. The end
    // of the input found there switches the planner off.
    RetraceTo(70); // idle after 50 ticks without contact: the script's input has ended
    EXPECT_EQ(ReadText(Out()), "anim 0 1 33\nmove 5\ncmd 5\n?\npoll 20\n?\nidle 70\n?\n");
    EXPECT_TRUE(err.Contains("[planner] unknown reply: bogus\n"));
    EXPECT_EQ(err.Count("[planner] the script closed its pipe\n"), 1u);
    RetraceTo(200);
    // The planner is closed by now, so this event must not try to read again, which would repeat
    // the message.
    Port_SyncEvent("cmd");
    EXPECT_EQ(err.Count("[planner] the script closed its pipe\n"), 1u) << "off for good";
}

TEST_F(Planner, PressNotAfterTheExchangeIsSaidAndStillApplied) {
    // The press covers frames 30 and 31 with its release at 32, yet the exchange takes place at
    // 40. Both changes are applied at the next retrace, and the release is the one that stays.
    WriteText(In(), "p 30 32768 2\nok\n");
    StderrCapture err;
    Port::Input::Setup();
    RetraceTo(40);
    Port_SyncEvent("cmd");
    EXPECT_EQ(Retrace().pad[0].button, 0) << "its release at 32 is past too";
    EXPECT_TRUE(err.Contains("[planner] press at 30 is not after frame 40\n"));
}

TEST_F(Planner, OneSwitchAloneLeavesItOff) {
    Env("PORT_PLANNER_IN", std::nullopt);
    StderrCapture err;
    // The event would open the planner if both switches were set. With the output path alone not
    // even the output file is created.
    Port_SyncEvent("cmd");
    EXPECT_FALSE(std::filesystem::exists(Out()));
    EXPECT_FALSE(err.Contains("[planner]"));
}

TEST_F(Planner, UnopenableFileIsSaid) {
    Env("PORT_PLANNER_IN", mFolder.File("missing.in"));
    StderrCapture err;
    // The first event tries to open the two files and fails; the second must stay silent.
    Port_SyncEvent("cmd");
    Port_SyncEvent("cmd");
    EXPECT_EQ(err.Count("[planner] cannot open " + Out() + " / " + mFolder.File("missing.in") + "\n"), 1u);
}

TEST_F(InputStage, LockstepClockRecordsThroughItsHooks) {
    Env("PORT_SPEED", "max");
    std::atomic<bool> done{false};
    Start(2, 10, [&] {
        OSMesgQueue q;
        OSMesg slot;
        port_osCreateMesgQueue(&q, &slot, 1);
        port_osViSetEvent(&q, Msg(1), 1);
        // A message arrives for each retrace, so ten receives bring the clock to frame 10, the
        // number in the end line.
        for (int i = 0; i < 10; i++) {
            port_osRecvMesg(&q, nullptr, OS_MESG_BLOCK);
        }
        // The queue lives on this script's stack, so the clock has to let go of it before the
        // script returns.
        port_osViSetEvent(nullptr, OSMesg{}, 1);
        Port_InputFinish();
        done = true;
    });
    port_osCreateViManager(150);
    Await([&] { return done.load(); });
    const std::string text = ReadText(Record());
    // The clock does not move on while the game thread runs: the end line names the retrace it was at.
    EXPECT_NE(text.find("# dovk timing\n1 0 0 0 0 0 0 0 0 0 0 0 0\n# end 10\n"), std::string::npos) << text;
}

TEST_F(InputStage, RealTimeRecordsNothing) {
    Env("PORT_REALTIME", "1");
    Env("PORT_SPEED", "max");
    std::atomic<bool> done{false};
    // The retrace thread posts on its own: the queue outlives the script.
    static OSMesgQueue q;
    static OSMesg slot;
    Start(2, 10, [&] {
        port_osCreateMesgQueue(&q, &slot, 1);
        port_osViSetEvent(&q, Msg(1), 1);
        // One message is enough to show that the retrace thread runs before the pads are looked
        // at.
        port_osRecvMesg(&q, nullptr, OS_MESG_BLOCK);
        port_osViSetEvent(nullptr, OSMesg{}, 1);
        done = true;
    });
    port_osCreateViManager(150);
    Await([&] { return done.load(); });
    // No latch is called between publishing and reading. In real time the game gets the live pads
    // directly, so the button must be there at once.
    Publish(0x4000);
    Pads read;
    port_osContGetReadData(read.pad);
    EXPECT_EQ(read.pad[0].button, 0x4000);
    // SetUp has given a recording path, so the missing file shows that real time overrides it.
    EXPECT_FALSE(std::filesystem::exists(Record()));
}

} // namespace
