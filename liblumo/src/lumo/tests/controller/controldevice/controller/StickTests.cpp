/*
 * Checks the left stick of port index 0: the numbers it makes from its direction mappings, its
 * saved settings and id lists, and its capture of a new key. The curve cases feed fixed pushes
 * from scripted mappings through sensitivity, dead zone, gate and snap and compare the final pair.
 * The other tests clear or reload mappings and look at the stick and at the file, or send keyboard
 * events to real mappings. Settings pass through the shared console variables, so a second stick
 * built on them can take over what the first one stored.
 */
#include "../../MappingFixture.h"

#include "fakes/ScriptedMappings.h"
#include "lumo/controller/controldevice/controller/ControllerStick.h"
#include "lumo/controller/controldevice/controller/mapping/keyboard/KeyboardKeyToAxisDirectionMapping.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace MappingTesting;

namespace {

// One scripted mapping: the direction it pushes and how far, where 85 is a full push.
struct Push {
    Lumo::Direction Direction;
    float Value;
};

// Sensitivity and Deadzone are percentages and SnapAngle is in degrees; X and Y are the expected
// result, with right and up positive.
struct CurveCase {
    const char* Name;
    std::vector<Push> Pushes;
    uint8_t Sensitivity;
    uint8_t Deadzone;
    uint8_t SnapAngle;
    int X;
    int Y;
};

class StickTest : public MappingTest {
protected:
    std::shared_ptr<Lumo::ControllerStick> NewStick() {
        return std::make_shared<Lumo::ControllerStick>(0, Lumo::LEFT_STICK, mCVars, mDeck, mWindow);
    }
    std::shared_ptr<Lumo::ControllerStick> mStick = NewStick();

    // The mapping is attached under the same direction it was built with. It is not saved, and a
    // repeated direction adds a second mapping beside the first.
    std::shared_ptr<Fakes::ScriptedAxisMapping> Add(Lumo::Direction direction, float value, const std::string& id,
                                                    Lumo::PhysicalDeviceType type = Lumo::SDLGamepad) {
        auto mapping = std::make_shared<Fakes::ScriptedAxisMapping>(0, Lumo::LEFT_STICK, direction, id, value, type);
        mStick->AddAxisDirectionMapping(direction, mapping);
        return mapping;
    }
    std::pair<int, int> Read() {
        // The start value 99 lies beyond a stick's 85, so an output that UpdatePad failed to write
        // would stand out, even where 0 is expected.
        int8_t x = 99;
        int8_t y = 99;
        mStick->UpdatePad(x, y);
        return {x, y};
    }
};

class StickCurve : public StickTest, public ::testing::WithParamInterface<CurveCase> {};

} // namespace

// The stick's numbers: dead zone rescaling, the cut at 85, the octagonal gate and the notch snap.
TEST_P(StickCurve, GivesTheConsoleStickValue) {
    const CurveCase& c = GetParam();
    mStick->SetSensitivity(c.Sensitivity);
    mStick->SetDeadzone(c.Deadzone);
    mStick->SetNotchSnapAngle(c.SnapAngle);
    int n = 0;
    for (const Push& push : c.Pushes) {
        // The counter gives the mappings different ids, so that two pushes in one direction can
        // exist side by side.
        Add(push.Direction, push.Value, "m" + std::to_string(n++));
    }
    EXPECT_EQ(Read(), std::make_pair(c.X, c.Y));
}

// A 20 percent dead zone is 17 of 85, and the remaining 68 are stretched by 85 / 68 = 1.25. A push
// of 30 gives (30 - 17) * 1.25 = 16.25, cut to 16. Sensitivity comes first: at 50 percent, 85
// becomes 42.5, then 31.875, cut to 31. Snapping turns the gated vector but keeps its length: (70,
// 62) is about 94 long and becomes (66, 66). A snap angle of 30 reaches 15 degrees to either side,
// so a push of (85, 35), about 22 degrees up, stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Numbers, StickCurve,
    ::testing::Values(CurveCase{"Nothing", {}, 100, 20, 0, 0, 0}, CurveCase{"NothingNoDeadzone", {}, 100, 0, 0, 0, 0},
                      CurveCase{"FullRight", {{Lumo::RIGHT, 85}}, 100, 20, 0, 85, 0},
                      CurveCase{"FullUp", {{Lumo::UP, 85}}, 100, 20, 0, 0, 85},
                      CurveCase{"FullLeft", {{Lumo::LEFT, 85}}, 100, 20, 0, -85, 0},
                      CurveCase{"FullDown", {{Lumo::DOWN, 85}}, 100, 20, 0, 0, -85},
                      CurveCase{"OppositesCancel", {{Lumo::RIGHT, 85}, {Lumo::LEFT, 85}}, 100, 20, 0, 0, 0},
                      CurveCase{"InsideTheDeadzone", {{Lumo::RIGHT, 17}}, 100, 20, 0, 0, 0},
                      CurveCase{"RescaledPastTheDeadzone", {{Lumo::RIGHT, 30}}, 100, 20, 0, 16, 0},
                      CurveCase{"HalfSensitivity", {{Lumo::RIGHT, 85}}, 50, 20, 0, 31, 0},
                      CurveCase{"GateLiftsTheDiagonal", {{Lumo::RIGHT, 40}, {Lumo::UP, 40}}, 100, 20, 0, 40, 40},
                      CurveCase{"SnapsToTheDiagonal", {{Lumo::RIGHT, 85}, {Lumo::UP, 75}}, 100, 20, 30, 66, 66},
                      CurveCase{"NoSnapNearTheDiagonal", {{Lumo::RIGHT, 85}, {Lumo::UP, 75}}, 100, 20, 0, 70, 62},
                      CurveCase{"SnapsToTheAxis", {{Lumo::RIGHT, 85}, {Lumo::UP, 10}}, 100, 20, 30, 83, 0},
                      CurveCase{"NoSnapNearTheAxis", {{Lumo::RIGHT, 85}, {Lumo::UP, 10}}, 100, 20, 0, 82, 9},
                      CurveCase{"LargestMappingWins", {{Lumo::RIGHT, 40}, {Lumo::RIGHT, 85}}, 100, 20, 0, 85, 0},
                      CurveCase{
                          "LargestMappingWinsBelowTheRim", {{Lumo::RIGHT, 20}, {Lumo::RIGHT, 30}}, 100, 20, 0, 16, 0},
                      CurveCase{"FullDeadzoneCentresEvenTheRim", {{Lumo::RIGHT, 85}}, 100, 100, 0, 0, 0},
                      CurveCase{"NoSnapOutsideHalfTheAngle", {{Lumo::RIGHT, 85}, {Lumo::UP, 35}}, 100, 20, 30, 77, 31},
                      CurveCase{"SnapsFromNinetyPercentOut", {{Lumo::RIGHT, 78}, {Lumo::UP, 17}}, 100, 20, 30, 76, 0},
                      CurveCase{"SnapKeepsTheQuadrant", {{Lumo::LEFT, 85}, {Lumo::DOWN, 75}}, 100, 20, 30, -66, -66}),
    [](const auto& param) { return std::string(param.param.Name); });

TEST_F(StickTest, FullDiagonalReachesTheOctagonsCorner) {
    // Two full pushes make a vector about 120 long. It is cut to 85, about 60 on each axis, and
    // the gate then lifts it to the corner at 69.
    Add(Lumo::RIGHT, 85, "r");
    Add(Lumo::UP, 85, "u");
    // (69, 69) before truncation; the vector rebuilt from angle and length may fall a hair short on either axis.
    const auto [x, y] = Read();
    EXPECT_GE(x, 68);
    EXPECT_LE(x, 69);
    EXPECT_GE(y, 68);
    EXPECT_LE(y, 69);
}

TEST_F(StickTest, ClearingEverythingResetsDeadzoneAndSnapButKeepsSensitivity) {
    mStick->SetSensitivity(50);
    mStick->SetDeadzone(30);
    mStick->SetNotchSnapAngle(15);
    auto right = Add(Lumo::RIGHT, 85, "r");
    mStick->SaveAxisDirectionMappingIdsToConfig();
    ASSERT_EQ(SavedCVarAt("/gControllers/Port1/LeftStick/RightAxisDirectionMappingIds"), "r,");

    mStick->ClearAllMappings();
    EXPECT_EQ(right->Erases, 1);
    // The dead zone returns to its default of 20 and the snap to 0, while the sensitivity of 50
    // set above stays.
    EXPECT_EQ(mStick->GetDeadzonePercentage(), 20);
    EXPECT_EQ(mStick->GetNotchSnapAngle(), 0);
    EXPECT_EQ(mStick->GetSensitivityPercentage(), 50);
    EXPECT_TRUE(SavedCVarAt("/gControllers/Port1/LeftStick/RightAxisDirectionMappingIds").is_null());
    // Unlike the id list, which is removed, the reset dead zone is written to the file as a value.
    EXPECT_EQ(SavedCVarAt("/gControllers/Port1/LeftStick/DeadzonePercentage"), 20);
    EXPECT_EQ(Read(), std::make_pair(0, 0));
}

TEST_F(StickTest, ClearingOneDeviceTypeKeepsTheOthersInEveryDirection) {
    Add(Lumo::RIGHT, 0, "kb-r", Lumo::Keyboard);
    Add(Lumo::RIGHT, 0, "pad-r", Lumo::SDLGamepad);
    Add(Lumo::UP, 0, "kb-u", Lumo::Keyboard);
    Add(Lumo::UP, 0, "mouse-u", Lumo::Mouse);
    // Each direction has its own id list, so the keyboard entry must go from both, leaving the
    // gamepad in one and the mouse in the other.
    mStick->ClearAllMappingsForDeviceType(Lumo::Keyboard);
    EXPECT_FALSE(mStick->HasMappingsForPhysicalDeviceType(Lumo::Keyboard));
    EXPECT_EQ(SavedCVarAt("/gControllers/Port1/LeftStick/RightAxisDirectionMappingIds"), "pad-r,");
    EXPECT_EQ(SavedCVarAt("/gControllers/Port1/LeftStick/UpAxisDirectionMappingIds"), "mouse-u,");
}

TEST_F(StickTest, ReloadBuildsTheListedMappingsAndTheSettings) {
    for (auto key : {Lumo::VESSA_KB_D, Lumo::VESSA_KB_L}) {
        auto mapping = std::make_shared<Lumo::KeyboardKeyToAxisDirectionMapping>(0, Lumo::LEFT_STICK, Lumo::RIGHT, key,
                                                                                 mDeck, mWindow, mCVars);
        // A reload needs two things: this record, which describes the mapping, and the direction's
        // id list saved below, which names it.
        mapping->SaveToConfig();
        mStick->AddAxisDirectionMapping(Lumo::RIGHT, mapping);
    }
    mStick->SaveAxisDirectionMappingIdsToConfig();
    // Setting the dead zone also stores it in the variables, where the new stick finds the 40.
    mStick->SetDeadzone(40);

    auto reloaded = NewStick();
    reloaded->ReloadAllMappingsFromConfig();
    EXPECT_EQ(reloaded->GetAllAxisDirectionMappingByDirection(Lumo::RIGHT).size(), 2u);
    EXPECT_TRUE(reloaded->GetAllAxisDirectionMappingByDirection(Lumo::LEFT).empty());
    EXPECT_EQ(reloaded->GetDeadzonePercentage(), 40);

    // The stick already holds two mappings from the first reload. They must be dropped, so a
    // reload replaces what is there and does not add to it.
    mCVars->SetString("gControllers.Port1.LeftStick.RightAxisDirectionMappingIds", "");
    reloaded->ReloadAllMappingsFromConfig();
    EXPECT_TRUE(reloaded->GetAllAxisDirectionMappingByDirection(Lumo::RIGHT).empty()) << "an empty list loads none";
}

TEST_F(StickTest, CaptureTakesAKeyDownAwayFromTheMappings) {
    auto key = std::make_shared<Lumo::KeyboardKeyToAxisDirectionMapping>(0, Lumo::LEFT_STICK, Lumo::RIGHT,
                                                                         Lumo::VESSA_KB_D, mDeck, mWindow, mCVars);
    mStick->AddAxisDirectionMapping(Lumo::RIGHT, key);
    // An empty id asks for a new mapping, not an edit. The call fails for now but starts the
    // capture that takes the next key-down.
    EXPECT_FALSE(mStick->AddOrEditAxisDirectionMappingFromRawPress(Lumo::UP, "")) << "nothing pressed yet";

    EXPECT_TRUE(mStick->ProcessKeyboardEvent(Lumo::VESSA_KB_EVENT_KEY_DOWN, Lumo::VESSA_KB_D));
    EXPECT_EQ(Read(), std::make_pair(0, 0)) << "the capture took the key-down";
    mStick->ProcessKeyboardEvent(Lumo::VESSA_KB_EVENT_KEY_UP, Lumo::VESSA_KB_D); // reaches the mappings
    EXPECT_EQ(Read(), std::make_pair(0, 0));

    EXPECT_TRUE(mStick->ProcessKeyboardEvent(Lumo::VESSA_KB_EVENT_KEY_DOWN, Lumo::VESSA_KB_I));
    EXPECT_TRUE(mStick->AddOrEditAxisDirectionMappingFromRawPress(Lumo::UP, ""));
    EXPECT_EQ(mStick->GetAllAxisDirectionMappingByDirection(Lumo::UP).size(), 1u);
    EXPECT_EQ(SavedCVarAt("/gControllers/Port1/HasConfig"), 1);

    EXPECT_TRUE(mStick->ProcessKeyboardEvent(Lumo::VESSA_KB_EVENT_KEY_DOWN, Lumo::VESSA_KB_D)) << "capture is over";
    EXPECT_EQ(Read(), std::make_pair(85, 0));
}
