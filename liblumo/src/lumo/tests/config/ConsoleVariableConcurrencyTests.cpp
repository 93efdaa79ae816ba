#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"

#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {
using Json = nlohmann::json;
using Fakes::TemporaryFolder;
using Lumo::Config;
using Lumo::ConsoleVariable;

bool IsOneOf(const char* text, const std::vector<std::string>& values) {
    for (const std::string& value : values) {
        if (std::strcmp(text, value.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

// Game threads read while the main thread sets, clears, saves and reloads. Under the address sanitizer a text
// pointer freed behind a reader's back would be caught here.
TEST(ConsoleVariableConcurrency, ReadersNeverSeeFreedTextsOrTornValues) {
    TemporaryFolder dir;
    Fakes::ScopedEnv home("LUMO_HOME", dir.Path());
    const auto config = std::make_shared<Config>(dir.File("quenlow.cfg.json"), nullptr);
    ConsoleVariable store(config);
    std::vector<std::string> texts;
    for (int i = 0; i < 8; i++) {
        texts.push_back("value number " + std::to_string(i) + " long enough not to fit a short string");
    }
    store.SetString("gText", texts[0].c_str());
    store.SetColor("gTint", {1, 1, 1, 1});
    store.Save();

    {
        Fakes::Watchdog watchdog("console variable readers and setters");
        std::atomic<bool> stop{false};
        std::vector<std::thread> readers;
        for (int r = 0; r < 3; r++) {
            readers.emplace_back([&] {
                while (!stop.load()) {
                    const char* text = store.GetString("gText", "missing");
                    // Hold on to the pointer across further sets before reading it.
                    std::this_thread::yield();
                    EXPECT_TRUE(std::strcmp(text, "missing") == 0 || IsOneOf(text, texts)) << text;
                    const Color_RGBA8 tint = store.GetColor("gTint", {0, 0, 0, 0});
                    EXPECT_TRUE(tint.r == tint.g && tint.g == tint.b && tint.b == tint.a) << "a torn colour";
                    const int32_t count = store.GetInteger("gCount", 0);
                    EXPECT_GE(count, 0);
                }
            });
        }
        for (int i = 0; i < 2000; i++) {
            store.SetString("gText", texts[i % texts.size()].c_str());
            const auto channel = static_cast<uint8_t>(i);
            store.SetColor("gTint", {channel, channel, channel, channel});
            store.SetInteger("gCount", i);
            if (i % 250 == 0) {
                store.ClearVariable("gText");
                store.Save();
                store.Load();
            }
        }
        stop.store(true);
        for (auto& reader : readers) {
            reader.join();
        }
    }
    store.Save();
    EXPECT_EQ(Json::parse(TemporaryFolder::Read(config->GetPath()))["CVars"]["gCount"], 1999);
}

// The thread sanitizer does not see a plain mutex end, so a mutex made later at the same address inherits the
// lock order of the old one. A configuration's locks and the console variables' locks must form no cycle even
// then: each configuration is made where the console variables are made next, at every alignment.
TEST(ConsoleVariableConcurrency, LockOrderHasNoCycleWhenObjectsReuseMemory) {
    TemporaryFolder dir;
    Fakes::ScopedEnv home("LUMO_HOME", dir.Path());
    const std::string path = dir.File("quenlow.cfg.json");
    TemporaryFolder::Write(path, R"({"CVars": {"gCount": 3}})");
    constexpr size_t kVariablesAt = 1024;
    static_assert(alignof(Config) <= alignof(std::mutex) && alignof(ConsoleVariable) <= alignof(std::mutex));
    alignas(std::max_align_t) static unsigned char sArena[kVariablesAt + sizeof(ConsoleVariable) + sizeof(Config)];
    for (size_t at = 0; at <= kVariablesAt + sizeof(ConsoleVariable); at += alignof(std::mutex)) {
        auto* config = new (sArena + at) Config(path, nullptr);
        config->~Config();
        auto* store = new (sArena + kVariablesAt) ConsoleVariable(std::make_shared<Config>(path, nullptr));
        EXPECT_EQ(store->GetInteger("gCount", 0), 3);
        store->~ConsoleVariable();
    }
}

} // namespace
