/*
 * Checks how an environment switch interprets its value and when it reads it. A table runs values
 * through each accessor; the later tests show that a reading is kept until Env::Set, SetIfUnset or
 * Unset changes the variable, and that reader threads can run during such changes.
 */
#include "fakes/ScopedEnv.h"
#include "fakes/Watchdog.h"
#include "lumo_box/Env.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kName = "QUENLOW_ENV_TEST_SWITCH";

// One value and what each accessor must return for it. The fallback -7 lies outside 1 to 100, so a
// fallback cannot be mistaken for a number in range.
struct Reading {
    std::optional<std::string> value; // nothing: unset
    bool isSet;
    // On when the leading integer is not zero: "42abc" and "-3" are on, "yes" and "0.75" are off.
    bool flag;
    // The fallback is for an unset variable only; text without a number gives 0, and a number too
    // large stops at LLONG_MAX.
    long long integer; // Integer(-7)
    // Outside the range the fallback is returned, not the nearest bound: "101" gives -7, not 100.
    long long inRange; // IntegerInRange(1, 100, -7)
    // Falls back also when the text holds no number, so "yes" gives 2.5 while "0" gives 0.0.
    double real;       // Real(2.5)
};

// One row per rule: what counts as set, as on and as a number.
const Reading kReadings[] = {
    {std::nullopt, false, false, -7, -7, 2.5},
    {"", true, false, 0, -7, 2.5},
    {"1", true, true, 1, 1, 1.0},
    {"0", true, false, 0, -7, 0.0},
    {"00", true, false, 0, -7, 0.0},
    {"yes", true, false, 0, -7, 2.5},
    {"42abc", true, true, 42, 42, 42.0},
    {"  12", true, true, 12, 12, 12.0},
    {"-3", true, true, -3, -7, -3.0},
    {"100", true, true, 100, 100, 100.0},
    {"101", true, true, 101, -7, 101.0},
    {"99999999999999999999", true, true, LLONG_MAX, -7, 1e20},
    {"0.75", true, false, 0, -7, 0.75},
};

// GoogleTest finds this by its name and the argument's namespace, and uses it to show the row when
// a case fails.
void PrintTo(const Reading& reading, std::ostream* os) {
    *os << (reading.value ? "\"" + *reading.value + "\"" : std::string("unset"));
}

class EnvSwitchRules : public ::testing::TestWithParam<Reading> {};

TEST_P(EnvSwitchRules, ReadsTheValueByTheRuleOfEachAccessor) {
    const Reading& row = GetParam();
    Fakes::ScopedEnv env(kName, row.value);
    const Lumo::EnvSwitch sw(kName);
    EXPECT_EQ(sw.IsSet(), row.isSet);
    EXPECT_EQ(sw.Text(), row.value.value_or(""));
    // A null CString tells an unset variable from an empty one, which Text cannot.
    EXPECT_EQ(sw.CString() != nullptr, row.isSet);
    EXPECT_EQ(sw.Path(), row.value.value_or(""));
    EXPECT_EQ(sw.Flag(), row.flag);
    EXPECT_EQ(sw.Integer(-7), row.integer);
    EXPECT_EQ(sw.IntegerInRange(1, 100, -7), row.inRange);
    EXPECT_DOUBLE_EQ(sw.Real(2.5), row.real);
}

INSTANTIATE_TEST_SUITE_P(Values, EnvSwitchRules, ::testing::ValuesIn(kReadings));

TEST(EnvSwitch, KeepsItsFirstReadingUntilTheEnvironmentIsChangedThroughTheReader) {
    Fakes::ScopedEnv env(kName, std::string("first"));
    // constinit demands constant initialization, so the environment cannot have been read before
    // the first Text call below.
    static constinit Lumo::EnvSwitch sSwitch(kName);
    const std::string& first = sSwitch.Text();
    EXPECT_EQ(first, "first");

    ::setenv(kName, "behind its back", 1);
    EXPECT_EQ(sSwitch.Text(), "first");

    Lumo::Env::Set(kName, "second");
    EXPECT_EQ(sSwitch.Text(), "second");
    // A text handed out before stays readable.
    EXPECT_EQ(first, "first");

    // Leaves "second" alone because the variable is set; after Unset the same call takes effect.
    Lumo::Env::SetIfUnset(kName, "third");
    EXPECT_EQ(sSwitch.Text(), "second");
    Lumo::Env::Unset(kName);
    EXPECT_FALSE(sSwitch.IsSet());
    Lumo::Env::SetIfUnset(kName, "third");
    EXPECT_EQ(sSwitch.Text(), "third");
}

TEST(EnvSwitch, ASwitchReadNowSeesAChangeMadeBehindTheReadersBack) {
    Fakes::ScopedEnv env(kName, std::nullopt);
    const Lumo::EnvSwitch sw(kName);
    EXPECT_FALSE(sw.IsSet());
    // As a debugger would set it.
    ::setenv(kName, "1", 1);
    EXPECT_FALSE(sw.IsSet());
    EXPECT_TRUE(sw.IsSetNow());
}

TEST(EnvSwitch, ThreadsReadWhileTheEnvironmentChanges) {
    Fakes::Watchdog watchdog("switch readers");
    static constinit Lumo::EnvSwitch sSwitch(kName);
    Fakes::ScopedEnv env(kName, std::string("1"));
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; i++) {
        readers.emplace_back([] {
            for (int n = 0; n < 2000; n++) {
                // The reference is used while the main thread may be replacing the value, so the
                // text it names must outlive the change.
                const std::string& text = sSwitch.Text();
                EXPECT_TRUE(text == "1" || text == "22") << text;
                // Both values written are nonzero numbers, so the flag holds whichever one a
                // reader sees.
                EXPECT_TRUE(sSwitch.Flag());
            }
        });
    }
    for (int n = 0; n < 200; n++) {
        Lumo::Env::Set(kName, n % 2 == 0 ? "22" : "1");
    }
    for (auto& reader : readers) {
        reader.join();
    }
}

} // namespace
