#include "lumo/config/Config.h"

#include "fakes/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <random>
#include <string>

namespace {
using Fakes::TemporaryFolder;
using Json = nlohmann::json;

// Large enough that writing one version takes several system calls: a torn write would show.
const std::string& Payload() {
    static const std::string sPayload(256 * 1024, 'p');
    return sPayload;
}

// Saves version after version of the configuration through the real code until it is killed.
[[noreturn]] void SaveForever(const std::string& path) {
    Lumo::Config config(path, nullptr);
    for (int version = 1;; version++) {
        config.SetInt("Version", version);
        config.SetString("Payload", Payload());
        config.Save();
    }
}

// Killing a program at any moment of a save leaves the previous version or the new one, whole; never a mix, an
// empty file or none at all.
TEST(ConfigKilledSave, TheFileIsAlwaysAWholeVersionAfterAKillAtAnyMoment) {
    TemporaryFolder folder;
    const std::string path = folder.File("quenlow.cfg.json");
    {
        Lumo::Config config(path, nullptr);
        config.SetInt("Version", 0);
        config.SetString("Payload", Payload());
        config.Save();
    }
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicroseconds(0, 4000);
    for (int round = 0; round < 200; round++) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SaveForever(path);
        }
        ::usleep(static_cast<useconds_t>(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const std::string text = TemporaryFolder::Read(path);
        const Json saved = Json::parse(text, nullptr, false);
        ASSERT_TRUE(saved.is_object()) << "round " << round << ": " << text.size() << " bytes";
        ASSERT_TRUE(saved["Version"].is_number_integer()) << "round " << round;
        ASSERT_EQ(saved["Payload"], Payload()) << "round " << round;
        ASSERT_EQ(text, saved.dump(4)) << "round " << round;
    }
}

} // namespace
