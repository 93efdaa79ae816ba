#pragma once

#include "fakes/ScriptedGameThreads.h"

#include "fakes/TemporaryFolder.h"
#include "lumo_box/Env.h"
#include "port/devices/pi_bus.h"
#include "port/devices/save_devices.h"
#include "port/devices/sram_codec.h"
#include "port/userfiles/protected_save.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace OsTesting {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadBytes(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A save image whose bytes say where they are: byte i holds i * 7 + seed (never all 0).
inline Bytes Pattern(size_t size, uint8_t seed = 1) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; i++) {
        bytes[i] = static_cast<uint8_t>(i * 7 + seed);
    }
    return bytes;
}

// A stand-in for the save data's byte-order services: a file starting "VORP" is in QZX order, one starting
// "PROV" has every 32-bit word reversed, all 0 is blank, anything else is rejected. Host field order reverses
// every aligned 16-bit pair that lies wholly inside the range.
struct FakeSramCodec {
    static bool Normalize(const Bytes& in, Bytes& out, Port::SramOrder* order, std::string& error) {
        out = in;
        if (std::all_of(in.begin(), in.end(), [](uint8_t b) { return b == 0; })) {
            *order = Port::SramOrder::Blank;
            return true;
        }
        if (std::memcmp(in.data(), "VORP", 4) == 0) {
            *order = Port::SramOrder::QZX;
            return true;
        }
        if (std::memcmp(in.data(), "PROV", 4) == 0) {
            for (size_t i = 0; i + 4 <= out.size(); i += 4) {
                std::reverse(out.begin() + static_cast<ptrdiff_t>(i), out.begin() + static_cast<ptrdiff_t>(i + 4));
            }
            *order = Port::SramOrder::WordSwapped;
            return true;
        }
        out.clear();
        error = "no single byte order yields valid save records";
        return false;
    }
    static const char* OrderName(Port::SramOrder order) {
        return order == Port::SramOrder::WordSwapped ? "word-swapped order" : "some order";
    }
    static void Swap(uint8_t* bytes, size_t offset, size_t length) {
        for (size_t i = (offset + 1) & ~size_t{1}; i + 2 <= offset + length; i += 2) {
            std::swap(bytes[i - offset], bytes[i - offset + 1]);
        }
    }
    static void Install() {
        Port::SramCodec codec;
        codec.normalize = &Normalize;
        codec.orderName = &OrderName;
        codec.toHost = &Swap;
        codec.toQZX = &Swap;
        Port::SetSramCodec(codec);
    }
};

// The OS fixture with a save folder of its own: PORT_SRAM_FILE and PORT_FLASH_FILE point into it.
class DeviceTest : public OsTest {
protected:
    void SetUp() override {
        OsTest::SetUp();
        Env("PORT_SRAM_FILE", SramFile());
        Env("PORT_FLASH_FILE", FlashFile());
        Env("PORT_TRACE", std::nullopt);
        Env("PORT_TRACE_FLASH", std::nullopt);
        sWrites.store(0);
        Port::SetProtectedSaveStageHookForTesting(&CountWrite);
    }

    std::string SramFile() const { return mFolder.File("saves/tarvel.sra"); }
    std::string FlashFile() const { return mFolder.File("quenlow.flash"); }
    std::string Backups(const std::string& save) const { return save + ".backups"; }

    static size_t FileCount(const std::string& folder) {
        std::error_code error;
        size_t count = 0;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            count++;
        }
        return count;
    }

    // Every file in the save's folder whose name holds the text.
    static std::vector<std::string> FilesBeside(const std::string& save, const std::string& part) {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(save).parent_path())) {
            if (entry.path().filename().string().find(part) != std::string::npos) {
                found.push_back(entry.path().string());
            }
        }
        return found;
    }

    static OSPiHandle* Handle(u8 type) {
        static OSPiHandle handles[16];
        handles[type] = OSPiHandle{};
        handles[type].type = type;
        return &handles[type];
    }

    // One DMA from this host thread; true when its completion (the request record) arrived.
    static bool Dma(OSPiHandle* handle, s32 direction, u32 devAddr, void* buffer, size_t size) {
        OSMesg slot[1];
        OSMesgQueue queue{};
        port_osCreateMesgQueue(&queue, slot, 1);
        OSIoMesg request{};
        request.hdr.retQueue = &queue;
        request.dramAddr = buffer;
        request.devAddr = devAddr;
        request.size = size;
        EXPECT_EQ(port_osEPiStartDma(handle, &request, direction), 0);
        OSMesg done{};
        return port_osRecvMesg(&queue, &done, OS_MESG_NOBLOCK) == 0 && done.ptr == &request;
    }

    static Bytes SramRead(u32 offset, size_t size) {
        Bytes bytes(size, 0xEE);
        EXPECT_TRUE(Dma(Handle(DEVICE_TYPE_SRAM), OS_READ, offset, bytes.data(), size));
        return bytes;
    }
    static void SramWrite(u32 offset, Bytes bytes) {
        EXPECT_TRUE(Dma(Handle(DEVICE_TYPE_SRAM), OS_WRITE, offset, bytes.data(), bytes.size()));
    }

    // Protected writes made since the test began.
    static int Writes() { return sWrites.load(); }

    Fakes::TemporaryFolder mFolder;

private:
    static void CountWrite(Port::ProtectedSaveStage stage) {
        if (stage == Port::ProtectedSaveStage::TemporaryWritten) {
            sWrites.fetch_add(1);
        }
    }
    static inline std::atomic<int> sWrites{0};
};

} // namespace OsTesting
