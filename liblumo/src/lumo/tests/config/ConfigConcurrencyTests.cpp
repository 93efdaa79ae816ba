/*
 * Runs three setters, a reader and a saver against one Lumo::Config at the same time, then checks
 * that each save left valid JSON on disk and that the last value of each key survived.
 */
#include "lumo/config/Config.h"

#include "fakes/TemporaryFolder.h"
#include "fakes/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {
using Json = nlohmann::json;
using Fakes::TemporaryFolder;
using Lumo::Config;

// Game threads and the main thread set, read and save at once; every save must still write a whole, valid file.
TEST(ConfigConcurrency, SettersReadersAndSavesOnManyThreadsKeepEveryValue) {
    TemporaryFolder dir;
    const std::string path = dir.File("quenlow.cfg.json");
    Config config(path, nullptr);
    static constexpr int kRounds = 400;

    {
        Fakes::Watchdog watchdog("config setters, readers and saves");
        std::vector<std::thread> threads;
        for (int writer = 0; writer < 3; writer++) {
            // The index is captured by value because the loop changes it while the threads run.
            // Each writer has its own keys, so their last values are known.
            threads.emplace_back([&config, writer] {
                for (int i = 0; i < kRounds; i++) {
                    config.SetInt("Thread" + std::to_string(writer) + ".Count", i);
                    config.SetString("Thread" + std::to_string(writer) + ".Name", "n" + std::to_string(i));
                }
            });
        }
        threads.emplace_back([&config] {
            for (int i = 0; i < kRounds; i++) {
                // -1 is the default before the first write; after it the value lies between 0 and
                // 399.
                const int32_t value = config.GetInt("Thread0.Count", -1);
                EXPECT_GE(value, -1);
                EXPECT_LT(value, kRounds);
                config.Contains("Thread1.Name");
            }
        });
        threads.emplace_back([&config, &path] {
            for (int i = 0; i < 20; i++) {
                config.Save();
                EXPECT_TRUE(Json::accept(TemporaryFolder::Read(path)));
            }
        });
        // Destroying a std::thread that is still joinable terminates the program, so the joins
        // come before the vector goes.
        for (auto& thread : threads) {
            thread.join();
        }
    }

    // The saving thread may finish before the writers, so one more save puts the last values, 399
    // and "n399", on disk.
    config.Save();
    const Json saved = Json::parse(TemporaryFolder::Read(path));
    for (int writer = 0; writer < 3; writer++) {
        const std::string block = "Thread" + std::to_string(writer);
        EXPECT_EQ(saved[block]["Count"], kRounds - 1);
        EXPECT_EQ(saved[block]["Name"], "n" + std::to_string(kRounds - 1));
    }
}

} // namespace
