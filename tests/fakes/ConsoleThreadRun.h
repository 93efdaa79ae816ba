#pragma once

// Benchmarks that time game code needing a console thread (DMA through the storage thread, pool states) run their
// body on one and wait for it here; the ROM they read is a byte image written to a temporary file and loaded.

#include "port/devices/rom_image.h"
#include "port/os/port_os.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace Fakes {

// Loads `rom` as the running ROM image.
inline void LoadRomBytes(const std::vector<char>& rom, const std::string& name) {
    const auto path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary).write(rom.data(), static_cast<std::streamsize>(rom.size()));
    Port::LoadRom(path.c_str());
    std::filesystem::remove(path);
}

// Runs `body` on console thread 6 at priority 20 and returns once it has finished.
inline void RunOnConsoleThread(const std::function<void()>& body) {
    struct Run {
        OSThread thread{};
        const std::function<void()>* body;
        std::atomic<bool> done{false};
    } run;
    run.body = &body;
    osCreateThread(
        &run.thread, 6,
        [](void* arg) -> void* {
            auto* r = static_cast<Run*>(arg);
            (*r->body)();
            r->done = true;
            return nullptr;
        },
        &run, nullptr, 20);
    osStartThread(&run.thread);
    while (!run.done.load()) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

} // namespace Fakes
