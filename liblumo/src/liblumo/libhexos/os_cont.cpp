#include "liblumo/libhexos/os_cont.h"

#include "liblumo/bridge/controllerbridge.h"
#include "liblumo/libhexos/os.h"
#include "liblumo/libhexos/os_mesg.h"
#include "lumo/controller/physicaldevice/ControllerDatabase.h"
#include "lumo/core/Context.h"
#include "lumo/utils/GuardedLog.h"
#include "lumo/utils/StateRecords.h"

#include <SDL2/SDL.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

// Run state under its SDK name, which the game's code shares: LibHexos::Reset takes it back.
u8 __osMaxControllers = MAXCONTROLLERS;

namespace {
struct KeptDeckState {
    // Empty until osContInit has run.
    std::shared_ptr<Lumo::ControlDeck> keptDeck;
    bool operator==(const KeptDeckState&) const = default;
};

// Guards sKeptDeck; a mutex, so kept beside the record.
std::mutex sKeptDeckLock;
KeptDeckState sKeptDeck; // guarded by sKeptDeckLock
[[maybe_unused]] const bool kKeptDeckRegistered =
    Lumo::StateRecords::Register("console SDK layer, control deck", sKeptDeck);

std::shared_ptr<Lumo::ControlDeck> KeptDeck() {
    std::lock_guard lock(sKeptDeckLock);
    return sKeptDeck.keptDeck;
}
} // namespace

void LibHexos::Reset() {
    std::shared_ptr<Lumo::ControlDeck> deck;
    {
        std::lock_guard lock(sKeptDeckLock);
        deck = std::exchange(sKeptDeck.keptDeck, nullptr);
    }
    __osMaxControllers = MAXCONTROLLERS;
    __osCurrentTime = 0;
    std::memset(__osEventStateTab, 0, sizeof __osEventStateTab);
    // The deck, if this was its last owner, goes here, outside the lock.
}

extern "C" s32 osContInit(OSMesgQueue* /*mq*/, u8* controllerBits, OSContStatus* status) {
    *controllerBits = 0;
    status[0].status |= 1;

    const std::string dbPath = Lumo::Context::LocateFileAcrossAppDirs(Lumo::CONTROLLER_DATABASE_NAME);
    // A first run leaves the user a database to add controllers to.
    Lumo::CreateControllerDatabaseIfMissing(dbPath, Lumo::Context::GetAppDirectoryPath());
    const int added = Lumo::AddControllerMappings(dbPath);
    if (added >= 0) {
        SPDLOG_INFO("Added SDL game controllers from \"{}\" ({})", dbPath, added);
    }

    SDL_SetHint(SDL_HINT_JOYSTICK_THREAD, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) < 0) {
        SPDLOG_ERROR("Failed to initialize SDL game controllers ({})", SDL_GetError());
        if (auto* logger = Lumo::DefaultLoggerOrNull()) {
            logger->flush();
        }
        std::_Exit(1);
    }

    auto deck = ControllerGetControlDeck();
    if (!deck) {
        SPDLOG_ERROR("osContInit: ControlDeck not found in context");
        return -1;
    }
    {
        std::lock_guard lock(sKeptDeckLock);
        sKeptDeck.keptDeck = deck;
    }
    deck->Init(controllerBits);
    return 0;
}

extern "C" s32 osContStartReadData(OSMesgQueue* /*mesg*/) {
    return 0;
}

extern "C" void osContGetReadData(OSContPad* pad) {
    std::memset(pad, 0, sizeof(OSContPad) * __osMaxControllers);
    auto deck = KeptDeck();
    if (!deck) {
        SPDLOG_WARN("osContGetReadData: ControlDeck not initialized");
        return;
    }
    deck->WriteToPad(pad);
}

extern "C" s32 osMotorInit(OSMesgQueue* /*ctrlrqueue*/, OSPfs* pfs, s32 channel) {
    pfs->channel = channel;
    return 0;
}

extern "C" s32 __osMotorAccess(OSPfs* pfs, u32 vibrate) {
    auto deck = KeptDeck();
    if (!deck) {
        SPDLOG_ERROR("__osMotorAccess: ControlDeck not initialized (call osContInit first)");
        return -1;
    }
    // The game thread only posts the request: the gamepads that rumble belong to the main thread, whose pump
    // applies it.
    deck->PostRumbleRequest(static_cast<uint8_t>(pfs->channel), vibrate != 0);
    return 0;
}
