/*
 * Tests how controller mappings come into being: from saved records, from input held at the moment
 * of capture, and from tables of defaults. Record tests write fields through `WriteRecord`, run
 * one factory and then use `ExpectRecord` to see whether the record was kept or removed, both in
 * memory and in the saved file. Capture tests plug in a `VirtualGamepad`, call `Refresh`, set
 * buttons or axes and then ask a factory what it sees; wheel tests go through `Scroll` instead.
 * Results are mostly compared as id strings, which spell out port, target and input, so one
 * comparison covers the whole mapping.
 */
#include "lumo/controller/controldevice/controller/mapping/factories/AxisDirectionMappingFactory.h"
#include "lumo/controller/controldevice/controller/mapping/factories/ButtonMappingFactory.h"
#include "lumo/controller/controldevice/controller/mapping/factories/GyroMappingFactory.h"
#include "lumo/controller/controldevice/controller/mapping/factories/LEDMappingFactory.h"
#include "lumo/controller/controldevice/controller/mapping/factories/RumbleMappingFactory.h"
#include "lumo/controller/controldevice/controller/mapping/mouse/WheelHandler.h"

#include "../../../../MappingFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace {

using namespace Lumo;
using Fakes::VirtualGamepad;
using MappingTesting::GamepadTest;

using FieldValue = std::variant<int, float, std::string>;
// One name and value of a saved record. The type held by the variant decides which CVar setter
// `WriteRecord` uses, so the literal in a case matters: 0 is stored as an integer and 0.0f as a
// float. A plain 0.5 does not compile here, because a double fits none of the alternatives.
struct Field {
    const char* Name;
    FieldValue Value;
};

// A record and what loading it must lead to. The last two members are separate because a refused
// record has two possible fates: a known class with bad or missing values is removed, while a
// class name the factory does not know is normally left in place.
struct RecordCase {
    const char* Name;
    std::vector<Field> Fields;
    const char* BuiltId; // the built mapping's id, or nullptr when the factory gives none
    // False means the factory itself must have deleted the fields and saved that deletion, since
    // the test never does so.
    bool RecordStays;
};

// Shared helpers for the factory tests. The parameterised suites below derive from it as well, so
// a change to a helper here affects the record, capture and default tests together.
class MappingFactory : public GamepadTest {
protected:
    // Writes a record under `key` and saves it, as an earlier run would have.
    void WriteRecord(const std::string& key, const std::vector<Field>& fields) {
        for (const auto& field : fields) {
            // The full name joins key and field with a dot, for example
            // "gControllers.ButtonMappings.REC.Bitmask".
            const std::string name = key + "." + field.Name;
            // `get_if` gives null when the variant holds another type, so the chain finds the one
            // that matches. The last branch assumes a string: a fourth type added to `FieldValue`
            // would make `std::get` throw there.
            if (const int* value = std::get_if<int>(&field.Value)) {
                mCVars->SetInteger(name.c_str(), *value);
            } else if (const float* number = std::get_if<float>(&field.Value)) {
                mCVars->SetFloat(name.c_str(), *number);
            } else {
                mCVars->SetString(name.c_str(), std::get<std::string>(field.Value).c_str());
            }
        }
        // Saving before the factory runs puts the record in the file too. Without it, the file
        // check in `ExpectRecord` could not tell a removed record from one that was never written.
        mCVars->Save();
    }
    // Whether every field of the record is still there, in memory and in the file.
    void ExpectRecord(const std::string& key, const std::vector<Field>& fields, bool stays) {
        // Looks at the fields the case wrote and no others, so a field the factory might add would
        // go unnoticed here.
        for (const auto& field : fields) {
            EXPECT_EQ(Has(key + "." + field.Name), stays) << field.Name;
        }
        // The file is searched with a JSON pointer, so the dots of the key become slashes:
        // "gControllers.LEDMappings.P3" turns into "/gControllers/LEDMappings/P3".
        std::string pointer = "/" + key;
        for (auto& c : pointer) {
            c = c == '.' ? '/' : c;
        }
        const auto saved = SavedCVarAt(pointer);
        // A missing node and an empty one both count as removed, because erasing the last field
        // may leave an empty object behind. For a record that stays, any content is enough at this
        // point; the loop above has checked the single fields in memory.
        EXPECT_EQ(!saved.is_null() && !saved.empty(), stays) << saved.dump();
    }
    // Sets the wheel movement the fake window reports and lets the wheel handler take it in. Both
    // steps are needed, as the capture factories are given the deck and not the window, and so
    // depend on what the handler last read.
    void Scroll(float x, float y) {
        mWindow->MouseWheel = {x, y};
        mDeck->GetWheelHandler()->Update();
    }
};

// A class of its own, because a value-parameterised suite is tied to one fixture name and one
// parameter type.
class ButtonRecords : public MappingFactory, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(ButtonRecords, BuildValidRecordsAndRemoveInvalidOnes) {
    const auto& c = GetParam();
    // The last part must equal the id handed to the factory below. "REC" is deliberately unlike a
    // real id: a built mapping reports an id worked out from its fields and port, such as
    // P1-B32768-KB45, and not the name it was stored under.
    const std::string key = "gControllers.ButtonMappings.REC";
    WriteRecord(key, c.Fields);
    auto mapping = ButtonMappingFactory::CreateButtonMappingFromConfig(1, "REC", mCVars, mDeck, mWindow);
    if (c.BuiltId != nullptr) {
        // A fatal check, since the next line dereferences the pointer. When it fails, the test
        // ends here and the record is not examined.
        ASSERT_NE(mapping, nullptr);
        EXPECT_EQ(mapping->GetButtonMappingId(), c.BuiltId);
    } else {
        EXPECT_EQ(mapping, nullptr);
    }
    // Runs after the factory on both paths: a successful load must leave its record alone, just as
    // a refused one must be cleaned up or left as the case says.
    ExpectRecord(key, c.Fields, c.RecordStays);
}

// The bitmask is judged before the class, so a zero mask removes even a "Nonsense" record, while
// the same class with mask 8 stays. 0x10000 counts as zero because its low 16 bits are empty.
// Wheel directions 0, 5 and -2 are refused and 4 loads; mouse buttons 2 and 6 load, 7 and -1 do
// not. An axis sign of 2 or none is refused. A missing scancode is the exception: it reads as key
// 0 and still builds. The lambda turns `Name` into the test name, so names must be unique and
// contain only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonRecords,
    ::testing::Values(
        RecordCase{"Keyboard",
                   {{"ButtonMappingClass", "KeyboardKeyToButtonMapping"}, {"Bitmask", 32768}, {"KeyboardScancode", 45}},
                   "P1-B32768-KB45",
                   true},
        RecordCase{"KeyboardCodeZeroIsAKey",
                   {{"ButtonMappingClass", "KeyboardKeyToButtonMapping"}, {"Bitmask", 1}},
                   "P1-B1-KB0",
                   true},
        RecordCase{"MissingBitmask",
                   {{"ButtonMappingClass", "KeyboardKeyToButtonMapping"}, {"KeyboardScancode", 45}},
                   nullptr,
                   false},
        RecordCase{
            "BitmaskWithZeroLowBits",
            {{"ButtonMappingClass", "SDLButtonToButtonMapping"}, {"Bitmask", 0x10000}, {"SDLControllerButton", 1}},
            nullptr,
            false},
        RecordCase{"BitmaskZeroWhateverTheClass", {{"ButtonMappingClass", "Nonsense"}, {"Bitmask", 0}}, nullptr, false},
        RecordCase{"UnknownClassStays", {{"ButtonMappingClass", "Nonsense"}, {"Bitmask", 8}}, nullptr, true},
        RecordCase{"GamepadButton",
                   {{"ButtonMappingClass", "SDLButtonToButtonMapping"}, {"Bitmask", 16384}, {"SDLControllerButton", 1}},
                   "P1-B16384-SDLB1",
                   true},
        RecordCase{"GamepadButtonMissing",
                   {{"ButtonMappingClass", "SDLButtonToButtonMapping"}, {"Bitmask", 16384}},
                   nullptr,
                   false},
        RecordCase{"SavedButtonPastSdlsRangeLoads",
                   {{"ButtonMappingClass", "SDLButtonToButtonMapping"}, {"Bitmask", 2}, {"SDLControllerButton", 25}},
                   "P1-B2-SDLB25",
                   true},
        RecordCase{"Wheel",
                   {{"ButtonMappingClass", "MouseWheelToButtonMapping"}, {"Bitmask", 2048}, {"WheelDirection", 4}},
                   "P1-B2048-WHEEL4",
                   true},
        RecordCase{"WheelWithoutDirection",
                   {{"ButtonMappingClass", "MouseWheelToButtonMapping"}, {"Bitmask", 2048}},
                   nullptr,
                   false},
        RecordCase{"WheelDirectionNone",
                   {{"ButtonMappingClass", "MouseWheelToButtonMapping"}, {"Bitmask", 2048}, {"WheelDirection", 0}},
                   nullptr,
                   false},
        RecordCase{"WheelDirectionUnknown",
                   {{"ButtonMappingClass", "MouseWheelToButtonMapping"}, {"Bitmask", 2048}, {"WheelDirection", 5}},
                   nullptr,
                   false},
        RecordCase{"WheelDirectionNegative",
                   {{"ButtonMappingClass", "MouseWheelToButtonMapping"}, {"Bitmask", 2048}, {"WheelDirection", -2}},
                   nullptr,
                   false},
        RecordCase{"MouseButton",
                   {{"ButtonMappingClass", "MouseButtonToButtonMapping"}, {"Bitmask", 16}, {"MouseButton", 2}},
                   "P1-B16-MOUSE2",
                   true},
        RecordCase{"MouseButtonUnknownLoads",
                   {{"ButtonMappingClass", "MouseButtonToButtonMapping"}, {"Bitmask", 16}, {"MouseButton", 6}},
                   "P1-B16-MOUSE6",
                   true},
        RecordCase{"MouseButtonAboveSix",
                   {{"ButtonMappingClass", "MouseButtonToButtonMapping"}, {"Bitmask", 16}, {"MouseButton", 7}},
                   nullptr,
                   false},
        RecordCase{"MouseButtonNegative",
                   {{"ButtonMappingClass", "MouseButtonToButtonMapping"}, {"Bitmask", 16}, {"MouseButton", -1}},
                   nullptr,
                   false},
        RecordCase{"AxisHalf",
                   {{"ButtonMappingClass", "SDLAxisDirectionToButtonMapping"},
                    {"Bitmask", 8192},
                    {"SDLControllerAxis", 4},
                    {"AxisDirection", 1}},
                   "P1-B8192-SDLA4-ADP",
                   true},
        RecordCase{"AxisMissing",
                   {{"ButtonMappingClass", "SDLAxisDirectionToButtonMapping"}, {"Bitmask", 8192}, {"AxisDirection", 1}},
                   nullptr,
                   false},
        RecordCase{
            "AxisWithoutSign",
            {{"ButtonMappingClass", "SDLAxisDirectionToButtonMapping"}, {"Bitmask", 8192}, {"SDLControllerAxis", 4}},
            nullptr,
            false},
        RecordCase{"AxisSignTwo",
                   {{"ButtonMappingClass", "SDLAxisDirectionToButtonMapping"},
                    {"Bitmask", 8192},
                    {"SDLControllerAxis", 4},
                    {"AxisDirection", 2}},
                   nullptr,
                   false}),
    [](const auto& testCase) { return std::string(testCase.param.Name); });

// Uses the same case type as the button records, but in a separate suite with its own key prefix
// and factory.
class AxisDirectionRecords : public MappingFactory, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(AxisDirectionRecords, BuildValidRecordsAndRemoveInvalidOnes) {
    const auto& c = GetParam();
    const std::string key = "gControllers.AxisDirectionMappings.REC";
    WriteRecord(key, c.Fields);
    // The stick comes from the caller and not from the record. The first case stores Stick 0, yet
    // the expected id has S1 because RIGHT_STICK is passed here; the other cases leave the field
    // out altogether.
    auto mapping = AxisDirectionMappingFactory::CreateAxisDirectionMappingFromConfig(2, RIGHT_STICK, "REC", mCVars,
                                                                                     mDeck, mWindow);
    if (c.BuiltId != nullptr) {
        // Stops the test on null, because the id is read from the pointer next.
        ASSERT_NE(mapping, nullptr);
        EXPECT_EQ(mapping->GetAxisDirectionMappingId(), c.BuiltId);
    } else {
        EXPECT_EQ(mapping, nullptr);
    }
    // With a removed record, the class name and the direction must go too, not just the field that
    // was out of range.
    ExpectRecord(key, c.Fields, c.RecordStays);
}

// Directions 0 to 3 each appear in a case that builds, and 4 is refused. Unlike the button
// records, an unknown class stays even when its direction is missing, so here the class is what
// decides first. For the axis half, sign -1 ends the id in ADN, where +1 gives ADP in the button
// cases. Leaving the sign out removes the record instead of picking a half.
INSTANTIATE_TEST_SUITE_P(
    Cases, AxisDirectionRecords,
    ::testing::Values(
        RecordCase{"KeyboardTakesTheCallersStick",
                   {{"AxisDirectionMappingClass", "KeyboardKeyToAxisDirectionMapping"},
                    {"Stick", 0},
                    {"Direction", 2},
                    {"KeyboardScancode", 17}},
                   "P2-S1-D2-KB17",
                   true},
        RecordCase{"MissingDirection",
                   {{"AxisDirectionMappingClass", "KeyboardKeyToAxisDirectionMapping"}, {"KeyboardScancode", 17}},
                   nullptr,
                   false},
        RecordCase{"DirectionFour",
                   {{"AxisDirectionMappingClass", "KeyboardKeyToAxisDirectionMapping"},
                    {"Direction", 4},
                    {"KeyboardScancode", 17}},
                   nullptr,
                   false},
        RecordCase{"UnknownClassStays", {{"AxisDirectionMappingClass", "Nonsense"}, {"Direction", 1}}, nullptr, true},
        RecordCase{"UnknownClassWithoutDirectionStays", {{"AxisDirectionMappingClass", "Nonsense"}}, nullptr, true},
        RecordCase{"GamepadButton",
                   {{"AxisDirectionMappingClass", "SDLButtonToAxisDirectionMapping"},
                    {"Direction", 0},
                    {"SDLControllerButton", 13}},
                   "P2-S1-D0-SDLB13",
                   true},
        RecordCase{"GamepadButtonMissing",
                   {{"AxisDirectionMappingClass", "SDLButtonToAxisDirectionMapping"}, {"Direction", 0}},
                   nullptr,
                   false},
        RecordCase{"Wheel",
                   {{"AxisDirectionMappingClass", "MouseWheelToAxisDirectionMapping"},
                    {"Direction", 3},
                    {"WheelDirection", 4}},
                   "P2-S1-D3-WHEEL4",
                   true},
        RecordCase{"WheelWithoutDirection",
                   {{"AxisDirectionMappingClass", "MouseWheelToAxisDirectionMapping"}, {"Direction", 3}},
                   nullptr,
                   false},
        RecordCase{"WheelDirectionUnknown",
                   {{"AxisDirectionMappingClass", "MouseWheelToAxisDirectionMapping"},
                    {"Direction", 3},
                    {"WheelDirection", 5}},
                   nullptr,
                   false},
        RecordCase{
            "MouseButton",
            {{"AxisDirectionMappingClass", "MouseButtonToAxisDirectionMapping"}, {"Direction", 1}, {"MouseButton", 4}},
            "P2-S1-D1-MOUSE4",
            true},
        RecordCase{
            "MouseButtonAboveSix",
            {{"AxisDirectionMappingClass", "MouseButtonToAxisDirectionMapping"}, {"Direction", 1}, {"MouseButton", 9}},
            nullptr,
            false},
        RecordCase{"AxisHalf",
                   {{"AxisDirectionMappingClass", "SDLAxisDirectionToAxisDirectionMapping"},
                    {"Direction", 2},
                    {"SDLControllerAxis", 3},
                    {"AxisDirection", -1}},
                   "P2-S1-D2-SDLA3-ADN",
                   true},
        RecordCase{"AxisHalfWithoutSign",
                   {{"AxisDirectionMappingClass", "SDLAxisDirectionToAxisDirectionMapping"},
                    {"Direction", 2},
                    {"SDLControllerAxis", 3}},
                   nullptr,
                   false}),
    [](const auto& testCase) { return std::string(testCase.param.Name); });

// No record is stored under "NONE", so each factory finds no class name to act on and must return
// null instead of a mapping filled with defaults.
TEST_F(MappingFactory, MissingRecordsGiveNothing) {
    EXPECT_EQ(ButtonMappingFactory::CreateButtonMappingFromConfig(0, "NONE", mCVars, mDeck, mWindow), nullptr);
    EXPECT_EQ(AxisDirectionMappingFactory::CreateAxisDirectionMappingFromConfig(0, LEFT_STICK, "NONE", mCVars, mDeck,
                                                                                mWindow),
              nullptr);
    EXPECT_EQ(GyroMappingFactory::CreateGyroMappingFromConfig(0, "NONE", mCVars, mDeck), nullptr);
    EXPECT_EQ(LEDMappingFactory::CreateLEDMappingFromConfig(0, "NONE", mCVars, mDeck), nullptr);
    EXPECT_EQ(RumbleMappingFactory::CreateRumbleMappingFromConfig(0, "NONE", mCVars, mDeck), nullptr);
}

// A refused record is erased and saved, but an absent one must not take that path: a mere lookup
// would then create a config file.
TEST_F(MappingFactory, MissingRecordsWriteNoFile) {
    // The second id repeats the lookups after the first round, so a write triggered by a later
    // miss would show up as well.
    for (const char* id : {"NONE", "ALSO_NONE"}) {
        ButtonMappingFactory::CreateButtonMappingFromConfig(0, id, mCVars, mDeck, mWindow);
        AxisDirectionMappingFactory::CreateAxisDirectionMappingFromConfig(0, LEFT_STICK, id, mCVars, mDeck, mWindow);
        GyroMappingFactory::CreateGyroMappingFromConfig(0, id, mCVars, mDeck);
        LEDMappingFactory::CreateLEDMappingFromConfig(0, id, mCVars, mDeck);
        RumbleMappingFactory::CreateRumbleMappingFromConfig(0, id, mCVars, mDeck);
    }
    // The file's absence is the whole check. It holds only while nothing in this test saves, so
    // `WriteRecord` cannot be used here.
    EXPECT_FALSE(std::filesystem::exists(mPath));
}

// A case for the gyro, LED and rumble factories. It records only whether something was built,
// because the three mapping types share no id getter in these tests.
struct OutputRecordCase {
    const char* Name;
    // Ends with a dot, since "P3" is appended directly. It also selects the factory to call.
    const char* Prefix;
    std::vector<Field> Fields;
    bool Built;
    bool RecordStays;
};

class OutputRecords : public MappingFactory, public ::testing::WithParamInterface<OutputRecordCase> {};

TEST_P(OutputRecords, BuildValidRecordsAndRemoveInvalidOnes) {
    const auto& c = GetParam();
    // Gives, for example, "gControllers.GyroMappings.P3". Port and id agree here, as these
    // mappings are named by port alone.
    const std::string key = std::string(c.Prefix) + "P3";
    WriteRecord(key, c.Fields);
    // The common base lets one null check serve three factories with different return types.
    std::shared_ptr<ControllerMapping> mapping;
    // Copied into a `std::string` so that the comparisons below look at the text. Comparing the
    // `const char*` directly would compare addresses.
    const std::string prefix = c.Prefix;
    if (prefix == "gControllers.GyroMappings.") {
        mapping = GyroMappingFactory::CreateGyroMappingFromConfig(3, "P3", mCVars, mDeck);
    } else if (prefix == "gControllers.LEDMappings.") {
        mapping = LEDMappingFactory::CreateLEDMappingFromConfig(3, "P3", mCVars, mDeck);
    } else {
        // Any prefix not matched above ends up here, so a further kind of record needs its own
        // branch before this one.
        mapping = RumbleMappingFactory::CreateRumbleMappingFromConfig(3, "P3", mCVars, mDeck);
    }
    EXPECT_EQ(mapping != nullptr, c.Built);
    ExpectRecord(key, c.Fields, c.RecordStays);
}

// Both ends of a range are allowed: sensitivity 0.0 and 1.0 build, while 1.01 and -0.1 are
// removed; rumble takes 0 and 100 but not 101 or -1, and one bad motor is enough to lose the
// record. Colour source 2 builds, 3 and -1 do not. A gyro record needs its sensitivity but may
// lack neutral values, as "GyroOne" has only the pitch. The "Other" cases carry valid numbers, so
// the class name alone explains why they are not built, and they are kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputRecords,
    ::testing::Values(
        OutputRecordCase{"GyroZero",
                         "gControllers.GyroMappings.",
                         {{"GyroMappingClass", "SDLGyroMapping"}, {"Sensitivity", 0.0f}},
                         true,
                         true},
        OutputRecordCase{"GyroOne",
                         "gControllers.GyroMappings.",
                         {{"GyroMappingClass", "SDLGyroMapping"}, {"Sensitivity", 1.0f}, {"NeutralPitch", 0.5f}},
                         true,
                         true},
        OutputRecordCase{"GyroAboveOne",
                         "gControllers.GyroMappings.",
                         {{"GyroMappingClass", "SDLGyroMapping"}, {"Sensitivity", 1.01f}},
                         false,
                         false},
        OutputRecordCase{"GyroNegative",
                         "gControllers.GyroMappings.",
                         {{"GyroMappingClass", "SDLGyroMapping"}, {"Sensitivity", -0.1f}},
                         false,
                         false},
        OutputRecordCase{"GyroWithoutSensitivity",
                         "gControllers.GyroMappings.",
                         {{"GyroMappingClass", "SDLGyroMapping"}, {"NeutralYaw", 0.5f}},
                         false,
                         false},
        OutputRecordCase{"GyroOtherClassStays",
                         "gControllers.GyroMappings.",
                         {{"GyroMappingClass", "Other"}, {"Sensitivity", 0.5f}},
                         false,
                         true},
        OutputRecordCase{"LedSourceTwo",
                         "gControllers.LEDMappings.",
                         {{"LEDMappingClass", "SDLLEDMapping"}, {"ColorSource", 2}},
                         true,
                         true},
        OutputRecordCase{"LedSourceThree",
                         "gControllers.LEDMappings.",
                         {{"LEDMappingClass", "SDLLEDMapping"}, {"ColorSource", 3}},
                         false,
                         false},
        OutputRecordCase{"LedSourceNegative",
                         "gControllers.LEDMappings.",
                         {{"LEDMappingClass", "SDLLEDMapping"}, {"ColorSource", -1}},
                         false,
                         false},
        OutputRecordCase{"LedOtherClassStays",
                         "gControllers.LEDMappings.",
                         {{"LEDMappingClass", "Other"}, {"ColorSource", 1}},
                         false,
                         true},
        OutputRecordCase{
            "RumbleEnds",
            "gControllers.RumbleMappings.",
            {{"RumbleMappingClass", "SDLRumbleMapping"}, {"LowFrequencyIntensity", 0}, {"HighFrequencyIntensity", 100}},
            true,
            true},
        OutputRecordCase{"RumbleAbove100",
                         "gControllers.RumbleMappings.",
                         {{"RumbleMappingClass", "SDLRumbleMapping"},
                          {"LowFrequencyIntensity", 101},
                          {"HighFrequencyIntensity", 50}},
                         false,
                         false},
        OutputRecordCase{
            "RumbleNegative",
            "gControllers.RumbleMappings.",
            {{"RumbleMappingClass", "SDLRumbleMapping"}, {"LowFrequencyIntensity", 50}, {"HighFrequencyIntensity", -1}},
            false,
            false},
        OutputRecordCase{
            "RumbleNegativeLow",
            "gControllers.RumbleMappings.",
            {{"RumbleMappingClass", "SDLRumbleMapping"}, {"LowFrequencyIntensity", -1}, {"HighFrequencyIntensity", 50}},
            false,
            false},
        OutputRecordCase{
            "RumbleOtherClassStays",
            "gControllers.RumbleMappings.",
            {{"RumbleMappingClass", "Other"}, {"LowFrequencyIntensity", 50}, {"HighFrequencyIntensity", 50}},
            false,
            true}),
    [](const auto& testCase) { return std::string(testCase.param.Name); });

// Checks that the stored values really reach the gyro mapping, which the suite above cannot show
// because it looks only for null.
TEST_F(MappingFactory, GyroRecordBringsItsRestPositionAndSensitivity) {
    WriteRecord("gControllers.GyroMappings.P0", {{"GyroMappingClass", "SDLGyroMapping"},
                                                 {"Sensitivity", 0.53f},
                                                 {"NeutralPitch", 1.5f},
                                                 {"NeutralYaw", 2.5f},
                                                 {"NeutralRoll", 3.5f}});
    auto gyro = GyroMappingFactory::CreateGyroMappingFromConfig(0, "P0", mCVars, mDeck);
    ASSERT_NE(gyro, nullptr);
    // The percentage is cut off, not rounded. The float nearest 0.53 lies slightly below it, so
    // times 100 it is just under 53 and becomes 52.
    EXPECT_EQ(gyro->GetSensitivityPercent(), 52);
    // Writing the mapping back is how the test sees the rest position. Had the factory dropped the
    // yaw, this save would overwrite the stored 2.5 with something else. The value is exact in
    // binary, so a plain equality check works.
    gyro->SaveToConfig();
    EXPECT_EQ(SavedCVarAt("/gControllers/GyroMappings/P0/NeutralYaw").get<float>(), 2.5f);
}

// Capture from live gamepad input.

TEST_F(MappingFactory, CaptureWithNothingPressedGivesNothing) {
    EXPECT_EQ(ButtonMappingFactory::CreateButtonMappingFromSDLInput(0, 0x8000, mCVars, mDeck), nullptr)
        << "no gamepad at all";
    VirtualGamepad pad;
    // The gamepad must exist before this call, and its input is set afterwards. The other capture
    // tests keep the same order.
    Refresh();
    // 20000 of 32767 is about 61 percent, short of the 70 percent a capture needs.
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 20000);
    EXPECT_EQ(ButtonMappingFactory::CreateButtonMappingFromSDLInput(0, 0x8000, mCVars, mDeck), nullptr)
        << "an axis inside the threshold";
    EXPECT_EQ(AxisDirectionMappingFactory::CreateAxisDirectionMappingFromSDLInput(0, LEFT_STICK, UP, mCVars, mDeck),
              nullptr);
}

// Fixes the priority inside one gamepad: buttons come before axes, and among buttons the lowest
// number wins.
TEST_F(MappingFactory, CaptureTakesTheLowestButtonHeld) {
    VirtualGamepad pad;
    Refresh();
    // Button 3 is set before button 1, so the expected result cannot come from the order of
    // pressing.
    pad.SetButton(3, true);
    pad.SetButton(1, true);
    // Fully deflected, so this axis would be captured if no button were held.
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    auto button = ButtonMappingFactory::CreateButtonMappingFromSDLInput(0, 0x8000, mCVars, mDeck);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetButtonMappingId(), "P0-B32768-SDLB1") << "a button wins over an axis";
    // The same input must give the same choice for a stick direction. RIGHT_STICK appears as S1
    // and DOWN as D3 in the id.
    auto direction =
        AxisDirectionMappingFactory::CreateAxisDirectionMappingFromSDLInput(0, RIGHT_STICK, DOWN, mCVars, mDeck);
    ASSERT_NE(direction, nullptr);
    EXPECT_EQ(direction->GetAxisDirectionMappingId(), "P0-S1-D3-SDLB1");
}

// A raw trigger position to set on the virtual gamepad, together with the id a capture must then
// give.
struct TriggerCase {
    int16_t Raw;
    const char* Id; // nullptr: nothing captured
};

class TriggerCapture : public MappingFactory, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(TriggerCapture, CountsOnlyPastSeventyPercent) {
    VirtualGamepad pad;
    // `Refresh` comes before the trigger is moved, so the gamepad is already known when its
    // position changes.
    Refresh();
    // The virtual trigger reads about (raw + 32768) / 2.
    pad.SetAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, GetParam().Raw);
    // 0x2000 is 8192, which is the B8192 in the expected ids.
    auto mapping = ButtonMappingFactory::CreateButtonMappingFromSDLInput(0, 0x2000, mCVars, mDeck);
    if (GetParam().Id == nullptr) {
        EXPECT_EQ(mapping, nullptr);
    } else {
        ASSERT_NE(mapping, nullptr);
        EXPECT_EQ(mapping->GetButtonMappingId(), GetParam().Id);
    }
}

// With the halving described in the test, raw 0 reads as 16384 or 50 percent, and 12000 as 22384
// or about 68 percent, so neither counts. 14000 reads as 23384, about 71 percent, and is captured.
// The two middle cases thus enclose the threshold closely. A5 is SDL's right trigger, and its
// positive half is reported.
INSTANTIATE_TEST_SUITE_P(Cases, TriggerCapture,
                         ::testing::Values(TriggerCase{0, nullptr}, TriggerCase{12000, nullptr},
                                           TriggerCase{14000, "P0-B8192-SDLA5-ADP"},
                                           TriggerCase{32767, "P0-B8192-SDLA5-ADP"}));

TEST_F(MappingFactory, CaptureOfAStickPushedLeftGivesTheNegativeHalf) {
    VirtualGamepad pad;
    Refresh();
    // About 70.2 percent of the full range, just past the threshold, and negative, so the id must
    // end in ADN. SDLA3 is this axis, the vertical one of the right stick; the stick being mapped
    // is the left one, S0, which shows that source and target are independent.
    pad.SetAxis(SDL_CONTROLLER_AXIS_RIGHTY, -23000);
    auto direction =
        AxisDirectionMappingFactory::CreateAxisDirectionMappingFromSDLInput(1, LEFT_STICK, UP, mCVars, mDeck);
    EXPECT_EQ(direction, nullptr) << "port 1 does not read the new gamepad";
    // Port 1 ignores a new gamepad until it is told otherwise by instance id. The held axis needs
    // no new movement: the same capture now succeeds.
    Manager().UnignoreInstanceIdForPort(1, pad.InstanceId);
    direction = AxisDirectionMappingFactory::CreateAxisDirectionMappingFromSDLInput(1, LEFT_STICK, UP, mCVars, mDeck);
    ASSERT_NE(direction, nullptr);
    EXPECT_EQ(direction->GetAxisDirectionMappingId(), "P1-S0-D2-SDLA3-ADN");
}

// Shows that capture looks for a button on each gamepad before it accepts an axis from any of
// them.
TEST_F(MappingFactory, ALaterGamepadsButtonBeatsAnEarlierGamepadsAxis) {
    VirtualGamepad a;
    VirtualGamepad b;
    Refresh();
    // The manager's own order decides which gamepad is looked at first.
    auto gamepads = Manager().GetConnectedSDLGamepadsForPort(0);
    // The container is keyed by instance id, so the first key names the gamepad examined first.
    // This relies on `Refresh` having connected the pads; an empty result would have no first
    // element.
    const int32_t firstId = gamepads.begin()->first;
    // References, so the two roles are assigned without copying a gamepad.
    VirtualGamepad& first = firstId == a.InstanceId ? a : b;
    VirtualGamepad& second = firstId == a.InstanceId ? b : a;

    // The first gamepad offers a strong axis and the second a button. Stopping at the first
    // gamepad with any input would give SDLA0 instead of SDLB0.
    first.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    second.SetButton(0, true);
    auto mapping = ButtonMappingFactory::CreateButtonMappingFromSDLInput(0, 0x8000, mCVars, mDeck);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(mapping->GetButtonMappingId(), "P0-B32768-SDLB0");

    second.SetButton(0, false);
    // The second gamepad moves a different axis from the first because the id names no gamepad:
    // SDLA0 can only come from the first one and SDLA1 only from the second.
    second.SetAxis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    mapping = ButtonMappingFactory::CreateButtonMappingFromSDLInput(0, 0x8000, mCVars, mDeck);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(mapping->GetButtonMappingId(), "P0-B32768-SDLA0-ADP") << "the first gamepad's axis stays";

    // The first gamepad's axis is still fully deflected, so its own button must win over it too.
    first.SetButton(2, true);
    mapping = ButtonMappingFactory::CreateButtonMappingFromSDLInput(0, 0x8000, mCVars, mDeck);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(mapping->GetButtonMappingId(), "P0-B32768-SDLB2");
}

// LED and rumble captures need two things from the same gamepad: the feature itself and some input
// held on it.
TEST_F(MappingFactory, OutputCaptureNeedsAGamepadWithTheFeature) {
    VirtualGamepad plain(VirtualGamepad::Features{.Led = false, .Rumble = false});
    Refresh();
    // With a button held, the missing feature is the only thing left to explain the null results.
    plain.SetButton(0, true);
    EXPECT_EQ(GyroMappingFactory::CreateGyroMappingFromSDLInput(0, mCVars, mDeck), nullptr) << "no gyro";
    EXPECT_EQ(LEDMappingFactory::CreateLEDMappingFromSDLInput(0, mCVars, mDeck), nullptr);
    EXPECT_EQ(RumbleMappingFactory::CreateRumbleMappingFromSDLInput(0, mCVars, mDeck), nullptr);

    // The plain gamepad stays connected with its button down. The null LED result that follows
    // shows that its input does not count for another gamepad that has the feature.
    VirtualGamepad full;
    Refresh();
    EXPECT_EQ(LEDMappingFactory::CreateLEDMappingFromSDLInput(0, mCVars, mDeck), nullptr) << "nothing pressed on it";
    // An axis is enough; no button on this gamepad is pressed.
    full.SetAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    auto led = LEDMappingFactory::CreateLEDMappingFromSDLInput(0, mCVars, mDeck);
    ASSERT_NE(led, nullptr);
    // A captured LED mapping starts with colour source 0, and its id is the port alone.
    EXPECT_EQ(led->GetColorSource(), 0);
    EXPECT_EQ(led->GetLEDMappingId(), "P0");
    auto rumble = RumbleMappingFactory::CreateRumbleMappingFromSDLInput(0, mCVars, mDeck);
    ASSERT_NE(rumble, nullptr);
    // Both intensities start at 50 percent when captured.
    EXPECT_EQ(rumble->GetLowFrequencyIntensityPercentage(), 50);
    EXPECT_EQ(rumble->GetHighFrequencyIntensityPercentage(), 50);
    // Still null although input is held, since the virtual gamepad offers no gyro whichever
    // features it is made with here.
    EXPECT_EQ(GyroMappingFactory::CreateGyroMappingFromSDLInput(0, mCVars, mDeck), nullptr);
}

TEST_F(MappingFactory, WheelCapturePrefersHorizontalScrolling) {
    // Nothing has been scrolled yet, so there is no direction to capture.
    EXPECT_EQ(ButtonMappingFactory::CreateButtonMappingFromMouseWheelInput(0, 0x10, mCVars, mDeck), nullptr);
    // Scrolls on both axes at once. The result is WHEEL2, from the positive x; the negative y
    // alone gives WHEEL4 further down.
    Scroll(1.0f, -1.0f);
    auto button = ButtonMappingFactory::CreateButtonMappingFromMouseWheelInput(0, 0x10, mCVars, mDeck);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetButtonMappingId(), "P0-B16-WHEEL2");
    Scroll(0.0f, -1.0f);
    auto direction =
        AxisDirectionMappingFactory::CreateAxisDirectionMappingFromMouseWheelInput(0, LEFT_STICK, DOWN, mCVars, mDeck);
    ASSERT_NE(direction, nullptr);
    EXPECT_EQ(direction->GetAxisDirectionMappingId(), "P0-S0-D3-WHEEL4");
    // A still wheel must clear the last direction. If the handler kept it, the next capture would
    // bind the earlier downward scroll again.
    Scroll(0.0f, 0.0f);
    EXPECT_EQ(
        AxisDirectionMappingFactory::CreateAxisDirectionMappingFromMouseWheelInput(0, LEFT_STICK, DOWN, mCVars, mDeck),
        nullptr);
}

// Defaults from the framework's own tables: sticks only.

std::vector<std::string> ButtonIds(const std::vector<std::shared_ptr<ControllerButtonMapping>>& mappings) {
    // The order is kept, so comparing the result with a list also checks the sequence in which the
    // factory created the mappings.
    std::vector<std::string> ids;
    for (const auto& mapping : mappings) {
        ids.push_back(mapping->GetButtonMappingId());
    }
    return ids;
}

// The counterpart for stick directions, also in creation order.
std::vector<std::string> DirectionIds(const std::vector<std::shared_ptr<ControllerAxisDirectionMapping>>& mappings) {
    std::vector<std::string> ids;
    for (const auto& mapping : mappings) {
        ids.push_back(mapping->GetAxisDirectionMappingId());
    }
    return ids;
}

TEST_F(MappingFactory, FrameworkDefaultsHaveSticksButNoButtons) {
    // Three sample masks, enough to see that buttons get no default without a table supplied by
    // the application.
    for (uint16_t bitmask : {0x8000, 0x2000, 0x0001}) {
        EXPECT_TRUE(
            ButtonMappingFactory::CreateDefaultKeyboardButtonMappings(0, bitmask, mCVars, mDeck, mWindow).empty());
        EXPECT_TRUE(ButtonMappingFactory::CreateDefaultSDLButtonMappings(0, bitmask, mCVars, mDeck).empty());
    }
    // One key for each of the four directions, D0 to D3. The port given by the caller appears as
    // P1.
    EXPECT_EQ(DirectionIds(AxisDirectionMappingFactory::CreateDefaultKeyboardAxisDirectionMappings(
                  1, LEFT_STICK, mCVars, mDeck, mWindow)),
              (std::vector<std::string>{"P1-S0-D0-KB30", "P1-S0-D1-KB32", "P1-S0-D2-KB17", "P1-S0-D3-KB31"}));
    // The keyboard has defaults for the left stick only.
    EXPECT_TRUE(
        AxisDirectionMappingFactory::CreateDefaultKeyboardAxisDirectionMappings(1, RIGHT_STICK, mCVars, mDeck, mWindow)
            .empty());
    // Each axis serves two directions: the negative half of axis 2 is D0 and its positive half D1,
    // and axis 3 does the same for D2 and D3.
    EXPECT_EQ(
        DirectionIds(AxisDirectionMappingFactory::CreateDefaultSDLAxisDirectionMappings(0, RIGHT_STICK, mCVars, mDeck)),
        (std::vector<std::string>{"P0-S1-D0-SDLA2-ADN", "P0-S1-D1-SDLA2-ADP", "P0-S1-D2-SDLA3-ADN",
                                  "P0-S1-D3-SDLA3-ADP"}));
}

// The factory takes the device type and answers with an empty list for keyboard and mouse, so
// callers need no check of their own.
TEST_F(MappingFactory, DefaultRumbleIsForGamepadsOnly) {
    EXPECT_TRUE(RumbleMappingFactory::CreateDefaultSDLRumbleMappings(Keyboard, 0, mCVars, mDeck).empty());
    EXPECT_TRUE(RumbleMappingFactory::CreateDefaultSDLRumbleMappings(Mouse, 0, mCVars, mDeck).empty());
    auto rumble = RumbleMappingFactory::CreateDefaultSDLRumbleMappings(SDLGamepad, 2, mCVars, mDeck);
    // Fatal, because the element is read by index right after.
    ASSERT_EQ(rumble.size(), 1u);
    EXPECT_EQ(rumble[0]->GetRumbleMappingId(), "P2");
    // The mapping remembers that its intensities are defaults and not values somebody chose, which
    // is tracked separately for the two motors.
    EXPECT_TRUE(rumble[0]->LowFrequencyIntensityIsDefault());
    EXPECT_TRUE(rumble[0]->HighFrequencyIntensityIsDefault());
}

// Supplies its own tables to show that the factories take their defaults from the deck they are
// given.
TEST_F(MappingFactory, DefaultsFollowTheTablesGiven) {
    DefaultSDLButtonToButtonMappings buttons = {{0x8000, {SDL_CONTROLLER_BUTTON_X}}};
    DefaultSDLButtonToAxisDirectionMappings buttonStick = {
        {LEFT_STICK, {{UP, SDL_CONTROLLER_BUTTON_DPAD_UP}, {DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN}}}};
    DefaultSDLAxisDirectionToButtonMappings axes = {{0x8000, {{SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1}}}};
    // Four of the six tables matter here. The two keyboard tables are empty, and so is the last
    // one, for axis to stick direction.
    auto defaults = std::make_shared<ControllerDefaultMappings>(
        DefaultKeyboardKeyToButtonMappings{}, DefaultKeyboardKeyToAxisDirectionMappings{}, buttons, buttonStick, axes,
        DefaultSDLAxisDirectionToAxisDirectionMappings{});
    // A separate deck, because the defaults are passed in at construction; the fixture's `mDeck`
    // keeps the framework's tables.
    auto deck = std::make_shared<MappingTesting::PortlessDeck>(
        std::vector<uint16_t>{}, defaults, std::unordered_map<uint16_t, std::string>{}, mWindow, mCVars);
    uint8_t bits = 0;
    deck->Init(&bits);
    // The same mask occurs in the button and the axis table, and the results are added up instead
    // of one replacing the other. X is SDL button 2, and the left trigger is axis 4 with sign 1,
    // hence ADP.
    EXPECT_EQ(ButtonIds(ButtonMappingFactory::CreateDefaultSDLButtonMappings(3, 0x8000, mCVars, deck)),
              (std::vector<std::string>{"P3-B32768-SDLB2", "P3-B32768-SDLA4-ADP"}))
        << "buttons first, then axes";
    // The empty axis table does not remove the stick axes, so the built-in ones still follow the
    // two D-pad entries. Up and down therefore have two sources each: D2 comes from button 11 and
    // from axis 1 negative, D3 from button 12 and axis 1 positive.
    EXPECT_EQ(
        DirectionIds(AxisDirectionMappingFactory::CreateDefaultSDLAxisDirectionMappings(3, LEFT_STICK, mCVars, deck)),
        (std::vector<std::string>{"P3-S0-D2-SDLB11", "P3-S0-D3-SDLB12", "P3-S0-D0-SDLA0-ADN", "P3-S0-D1-SDLA0-ADP",
                                  "P3-S0-D2-SDLA1-ADN", "P3-S0-D3-SDLA1-ADP"}))
        << "gamepad buttons first, then the built-in stick axes";
}

} // namespace
