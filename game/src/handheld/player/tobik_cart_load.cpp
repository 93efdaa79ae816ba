/*
 * Brings a handheld cartridge into memory and hands it to the emulator core.
 * TobikEmu_LoadCartridge carves the caller's arena into buffers, has the cartridge identified,
 * points the channels at those buffers, installs the core's callbacks and resets the CPU. It then
 * either copies battery RAM and ROM whole or, when a bank list exists for the game, waits just for
 * bank 0 and lays a boot stub over it. After a streamed start TobikEmu_StepBoot must run once per
 * frame to put the covered bytes back. The steps share gTobikEmu and sCartLoad, which keeps the
 * view and the saved bytes between calls.
 */
#include "game/handheld/player/tobik_cart_load.h"

#include "game/handheld/tobik_emu_frame.h"
#include "game/runtime/scheduler.h"
#include "lumo/utils/StateRecords.h"
#include "port/handheld/tobik_apu.h"
#include "port/lift/frist_lift.h"
#include "port/os/port_os.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>

TobikEmuState gTobikEmu;
// Exists for the side effect of registering the record during static initialisation; nothing reads
// the constant.
[[maybe_unused]] const bool kTobikEmuRegistered =
    Lumo::StateRecords::Register("handheld cartridge load, emulator record", gTobikEmu);

namespace {

constexpr u32 kLoadRomHalf = 0x80000;
constexpr u8 kLoadRomCodeHalf = 4;
constexpr u8 kLoadRomCodeWestern = 5;
// Room for one picture with a spare margin before and after it; LoadCarve sets the border pointers
// past the first margin.
constexpr u32 kLoadFramePictureBuffer = TOBIK_FRAME_PICTURE_BYTES + 2 * TOBIK_FRAME_SPARE_BYTES;
constexpr u32 kLoadBankBytes = 0x4000;
constexpr u16 kLoadScyRegister = 0xFF42;
constexpr u8 kLoadBootScy = 100;
constexpr OSTime kLoadBlackTicks = 426666;
constexpr u8 kLoadSignatureMarker = 0xFF;
// A paced 8 KiB piece takes about 1,100 wait steps; this many means the I/O thread is stuck.
constexpr s64 kLoadMaxSpins = s64{1} << 22;

// A cursor that only moves forward: nothing is given back singly, and the next LoadCarve starts
// over. A next of 0 means that no arena has been carved yet.
struct LoadArena {
    uintptr_t next = 0;
    uintptr_t end = 0;

    bool operator==(const LoadArena&) const = default;
};

// The emulator thread alone uses these, between the load and the player's exit.
struct CartLoadState {
    LoadArena arena;
    TobikLoadView view{};
    TobikLoadProgress progress{};
    // The cartridge's own first 258 bytes, kept in the arena while the boot stub lies over them in
    // the ROM buffer.
    u8* bootSaved = nullptr;
    // Not 0 only while a streamed cartridge still boots on the stub. It keeps TobikEmu_StepBoot
    // from copying bootSaved back at any other time.
    u8 bootCountdown = 0;

    bool operator==(const CartLoadState&) const = default;
};

CartLoadState sCartLoad;
[[maybe_unused]] const bool kCartLoadRegistered = Lumo::StateRecords::Register("handheld cartridge load", sCartLoad);

void LoadBlackScreenAndFail(s32 code, s32* exitCode) {
    port_osViBlack(1);
    OSMesgQueue queue;
    OSMesg slot[1];
    OSTimer timer;
    port_osCreateMesgQueue(&queue, slot, 1);
    // An interval of 0 makes this a one-shot timer. The blocking receive below must stay, because
    // the queue, its slot and the timer live on this stack frame and have to outlast the timer.
    port_osSetTimer(&timer, kLoadBlackTicks, 0, &queue, OSMesg{});
    u32 message = 0;
    port_osRecvMesgSz(&queue, &message, OS_MESG_BLOCK, sizeof message);
    *exitCode = code;
}

bool LoadResetUnderWay() {
    return gScheduler.D_800A9710.preNmiCounter != 0;
}

// A link failure: exit code 2 when a cartridge check failed, else 1; the load's result says the same.
s32 LoadLinkFailure(const DovelChannel* ch, s32* exitCode) {
    const s32 code = ch->probeStage != 0 ? TOBIK_EXIT_CHECK : TOBIK_EXIT_LINK;
    LoadBlackScreenAndFail(code, exitCode);
    return code;
}

bool LoadCarve(u8* arena, u32 arenaSize) {
    // The start is rounded up to 64 while the end stays put, so up to 63 bytes are lost: an arena
    // at 0x1010 begins handing out memory at 0x1040.
    sCartLoad.arena.next = (reinterpret_cast<uintptr_t>(arena) + 63) & ~uintptr_t{63};
    sCartLoad.arena.end = reinterpret_cast<uintptr_t>(arena) + arenaSize;
    TobikEmuState& emu = gTobikEmu;
    emu.mem = static_cast<TobikEmuMemory*>(TobikEmu_AllocAligned64(sizeof(TobikEmuMemory)));
    u8* rom = static_cast<u8*>(TobikEmu_AllocAligned64(TOBIK_ROM_BUFFER_BYTES));
    emu.sram = static_cast<u8*>(TobikEmu_AllocAligned64(DOVEL_RAM_BYTES));
    u8* borders[2] = {static_cast<u8*>(TobikEmu_AllocAligned64(kLoadFramePictureBuffer)),
                      static_cast<u8*>(TobikEmu_AllocAligned64(kLoadFramePictureBuffer))};
    emu.framebuffer = static_cast<u16*>(TobikEmu_AllocAligned64(TOBIK_STRIP_BYTES));
    emu.accessStrip = static_cast<u16*>(TobikEmu_AllocAligned64(TOBIK_STRIP_BYTES));
    sCartLoad.bootSaved = static_cast<u8*>(TobikEmu_AllocAligned64(TOBIK_BOOT_STUB_BYTES));
    u8* verify = static_cast<u8*>(TobikEmu_AllocAligned64(DOVEL_BLOCK_BYTES));
    u8* dirty = static_cast<u8*>(TobikEmu_AllocAligned64(DOVEL_BLOCKS));
    // A refused allocation does not move the cursor, so a smaller one after it can still succeed.
    // That is why each pointer is tested and not just the last.
    if (emu.mem == nullptr || rom == nullptr || emu.sram == nullptr || borders[0] == nullptr || borders[1] == nullptr ||
        emu.framebuffer == nullptr || emu.accessStrip == nullptr || sCartLoad.bootSaved == nullptr ||
        verify == nullptr || dirty == nullptr) {
        return false;
    }
    emu.rom = rom;
    emu.curBorder = borders[0] + TOBIK_FRAME_SPARE_BYTES;
    emu.nextBorder = borders[1] + TOBIK_FRAME_SPARE_BYTES;
    // One verify block and one set of changed-block flags serve the channels of all the ports, as
    // a single cartridge is loaded at a time.
    for (s32 port = 0; port < DOVEL_PORTS; ++port) {
        DovelChannel* ch = Dovel_Channel(port);
        ch->verifyBuf = verify;
        ch->blockDirty = dirty;
    }
    return true;
}

// Makes each channel an alias of the same ROM, RAM and state arrays, then derives its game index
// from its own id. It has to run after the identify request, which is what the index of the loaded
// port depends on.
void LoadPointChannels(TobikEmuState& emu) {
    for (s32 port = 0; port < DOVEL_PORTS; ++port) {
        DovelChannel* ch = Dovel_Channel(port);
        ch->buf = const_cast<u8*>(emu.rom);
        ch->romBuf = const_cast<u8*>(emu.rom);
        ch->sramBuf = emu.sram;
        ch->ramBuf = emu.sram;
        ch->bankState = emu.mem->bankState;
        ch->sramState = emu.mem->sramState;
        ch->blockState = emu.mem->blockState;
        ch->ramSize = DOVEL_RAM_BYTES;
        ch->gameIndex = static_cast<u8>(Dovel_IdentifyCartridge(&ch->id));
    }
    std::memset(emu.mem->blockState, 0xFF, DOVEL_BLOCKS);
    // The channels share this array since LoadCarve, so filling it through channel 0 covers the
    // other ports too.
    std::memset(Dovel_Channel(0)->blockDirty, 0xFF, DOVEL_BLOCKS);
}

// Posts a request and waits for it, animating the loading screen meanwhile; false when the channel failed.
bool LoadTransfer(DovelChannel* ch, u8 request, u8* buf, s32 addr, s32 size) {
    ch->buf = buf;
    ch->addr = addr;
    ch->size = size;
    if (!Dovel_PostRequest(ch, request)) {
        return false;
    }
    for (s64 spins = 0; Dovel_IsBusy(); ++spins) {
        // The limit is 4,194,304 steps, some 3,800 times what a paced piece takes, so it ends a
        // wait on a stuck thread without cutting off a slow transfer.
        if (spins >= kLoadMaxSpins) {
            SPDLOG_ERROR("Tobik Player: a cartridge piece did not arrive; the load gives up");
            return false;
        }
        if (sCartLoad.view.animateLoadingScreen != nullptr) {
            sCartLoad.view.animateLoadingScreen();
        }
        Port_TobikIoSpin();
    }
    // Counted as soon as the channel is idle, before its error is looked at; the return value
    // alone tells whether the piece is good.
    sCartLoad.progress.piecesDone++;
    return ch->error == 0;
}

// The whole cartridge: battery RAM first, then the ROM, in 8 KiB pieces.
s32 LoadFullCopy(DovelChannel* ch, u16* frameBuffer, s32 port, TobikPlayerEmuBlock* block, s32* exitCode) {
    TobikEmuState& emu = gTobikEmu;
    ch->sum = 0;
    if (sCartLoad.view.drawLoadingScreen != nullptr) {
        // The index is known to be at least 1 here, because TobikEmu_LoadCartridge turns unknown
        // games away first; the screen therefore gets 0 to 3.
        sCartLoad.view.drawLoadingScreen(frameBuffer, block != nullptr ? block->params.partyIcons : nullptr, port,
                                         ch->gameIndex - 1);
    }
    if (sCartLoad.view.drawStatusBar != nullptr) {
        sCartLoad.view.drawStatusBar();
    }
    port_osViBlack(0);
    // The ROM's share is 128 pieces for 0x100000 bytes and 64 for 0x80000; the battery RAM's
    // pieces come on top.
    sCartLoad.progress = {0, static_cast<s32>((DOVEL_RAM_BYTES + emu.romSize) / TOBIK_LOAD_PIECE_BYTES)};
    for (u32 at = 0; at < DOVEL_RAM_BYTES; at += TOBIK_LOAD_PIECE_BYTES) {
        if (!LoadTransfer(ch, DOVEL_REQ_READ_RAM, emu.sram + at, static_cast<s32>(at), TOBIK_LOAD_PIECE_BYTES)) {
            return LoadLinkFailure(ch, exitCode);
        }
        // Looked at between pieces, so a console reset waits for one transfer at most. The result
        // is 0 as after a good load, and the stored exit code is what makes the frame loop leave.
        if (LoadResetUnderWay()) {
            LoadBlackScreenAndFail(TOBIK_EXIT_QUIT, exitCode);
            return 0;
        }
    }
    u8* rom = const_cast<u8*>(emu.rom);
    for (u32 at = 0; at < emu.romSize; at += TOBIK_LOAD_PIECE_BYTES) {
        if (!LoadTransfer(ch, DOVEL_REQ_READ_ROM, rom + at, static_cast<s32>(at), TOBIK_LOAD_PIECE_BYTES)) {
            return LoadLinkFailure(ch, exitCode);
        }
        if (LoadResetUnderWay()) {
            LoadBlackScreenAndFail(TOBIK_EXIT_QUIT, exitCode);
            return 0;
        }
    }
    // A 0x100000-byte ROM gives 64 banks and a 0x80000-byte one 32; the cap keeps the fill inside
    // bankState. Banks are marked present only now, so a copy that fails half-way leaves them
    // absent.
    const u32 banks = std::min<u32>(emu.romSize / kLoadBankBytes, DOVEL_ROM_BANKS);
    std::memset(emu.mem->bankState, kTobikBankPresent, banks);
    std::memset(emu.mem->sramState, kTobikBankPresent, DOVEL_RAM_BYTES / 0x2000);
    if (sCartLoad.view.decodeUnlockableFrames != nullptr) {
        sCartLoad.view.decodeUnlockableFrames();
    }
    if (sCartLoad.view.pauseAndBlankScreen != nullptr) {
        sCartLoad.view.pauseAndBlankScreen();
    }
    port_osViBlack(0);
    return 0;
}

// The program starts at once on the boot stub while bank 0 and then the rest stream in.
s32 LoadStreaming(DovelChannel* ch, s32 port, s32* exitCode) {
    TobikEmuState& emu = gTobikEmu;
    DovelIoFlags* io = Dovel_IoFlags();
    ch->sum = 0;
    if (sCartLoad.view.drawAccessOverlay != nullptr) {
        sCartLoad.view.drawAccessOverlay(0);
    }
    // Must come before the request, which answers -2 while there is no streaming. The request's
    // result is not needed, since the loop below watches the state of bank 0 itself.
    io->streamState = 1;
    Dovel_RequestBankLoad(port, 0);
    // Each step loads one bank, and a list holds at most 37: more steps than that means the stream is stuck.
    for (s32 steps = 0; emu.mem->bankState[0] != kTobikBankPresent; ++steps) {
        if (ch->error != 0 || steps > TOBIK_BANK_LIST_BYTES) {
            if (ch->error == 0) {
                SPDLOG_ERROR("Tobik Player: bank 0 never arrived from the stream");
                // Giving up on the count marks the channel as failed too, so that its error field
                // agrees with the result.
                ch->error = 1;
            }
            return LoadLinkFailure(ch, exitCode);
        }
        Port_TobikIoSpin();
        Dovel_WaitIdle();
        Dovel_QueueNextBankLoad(ch);
        if (LoadResetUnderWay()) {
            LoadBlackScreenAndFail(TOBIK_EXIT_QUIT, exitCode);
        }
    }
    u8* rom = const_cast<u8*>(emu.rom);
    // Bank 0 has to be present before this copy, and the copy has to come before the stub
    // overwrites the same bytes. Without a stub the saved bytes equal the ROM's, so putting them
    // back later changes nothing.
    std::memcpy(sCartLoad.bootSaved, rom, TOBIK_BOOT_STUB_BYTES);
    const u8* stub = reinterpret_cast<const u8*>(FLift_Resolve(TOBIK_BOOT_STUB_ADDR));
    if (stub != nullptr) {
        std::memcpy(rom, stub, TOBIK_BOOT_STUB_BYTES);
    } else {
        SPDLOG_WARN("Tobik Player: no boot stub in the game's data; the cartridge starts on its own bytes");
    }
    // With a countdown of 1 the boot completes at the first TobikEmu_StepBoot that finds the
    // program counter at 0x0100; the program itself starts at 0x0000, inside the stub.
    sCartLoad.bootCountdown = 1;
    emu.tobikPc = 0x0000;
    emu.mem->addressSpace[kLoadScyRegister] = kLoadBootScy;
    if (sCartLoad.view.pauseAndBlankScreen != nullptr) {
        sCartLoad.view.pauseAndBlankScreen();
    }
    port_osViBlack(0);
    return 0;
}

// This and the next two are the core's callbacks. They ignore the context because the I/O state is
// global, and the request goes to the port chosen with Dovel_SetActivePort.
s32 LoadCoreBankRequest(void* /*context*/, u8 bankId) {
    return Dovel_RequestBankLoadCurrentPort(bankId);
}

int LoadCoreIoBusy(void* /*context*/) {
    return Dovel_IsBusy();
}

void LoadCoreIoSpin(void* /*context*/) {
    Port_TobikIoSpin();
}

// Compares only as many bytes as the name has, so any title that begins with it matches, and the
// title needs no terminating zero.
bool LoadTitleIs(const OSDovelId* id, const char* name) {
    return std::memcmp(id->game_title, name, std::strlen(name)) == 0;
}

} // namespace

extern "C" {

void* TobikEmu_AllocAligned64(u32 n) {
    const uintptr_t at = sCartLoad.arena.next;
    // Rounding can carry the cursor past the end, so that is tested before the subtraction, which
    // would otherwise wrap to a huge value. Comparing the room left with n also avoids an overflow
    // in at + n.
    if (at == 0 || at > sCartLoad.arena.end || sCartLoad.arena.end - at < n) {
        SPDLOG_ERROR("Tobik Player: the emulator arena cannot hold {} more bytes", n);
        return nullptr;
    }
    // 258 bytes taken at 0x1000 move the cursor to 0x1140, which is 320 bytes on, so the next
    // address is aligned again.
    sCartLoad.arena.next = (at + n + 63) & ~uintptr_t{63};
    return reinterpret_cast<void*>(at);
}

s32 Dovel_IsWesternCartridge(const OSDovelId* id) {
    if (id->country_code == 0 || id->rom_size != kLoadRomCodeWestern) {
        return 0;
    }
    return LoadTitleIs(id, "VORPLIN UZO") || LoadTitleIs(id, "VORPLIN KWEV") || LoadTitleIs(id, "VORPLIN CIR");
}

// Builds a 24-byte row from the cartridge's header and compares it with the four known ones. When
// none matches, or the table cannot be resolved, the titles of the Western editions decide.
s32 Dovel_IdentifyCartridge(const OSDovelId* id) {
    const u8* known = reinterpret_cast<const u8*>(FLift_Resolve(TOBIK_KNOWN_CARTS_ADDR));
    if (known != nullptr) {
        // Title, then the eight header bytes from the licensee code; the cartridge type (the fourth) may differ.
        u8 header[TOBIK_KNOWN_CART_BYTES];
        std::memcpy(header, id->game_title, sizeof id->game_title);
        const u8* tail = reinterpret_cast<const u8*>(&id->company_code);
        header[16] = tail[0];
        header[17] = tail[1];
        header[18] = id->body_code;
        header[20] = id->rom_size;
        header[21] = id->ram_size;
        header[22] = id->country_code;
        header[23] = id->fixed2;
        for (s32 entry = 0; entry < 4; ++entry) {
            const u8* row = known + entry * TOBIK_KNOWN_CART_BYTES;
            // Taking the type byte from the row under comparison makes that position match by
            // itself, which is how the type is left out of the test.
            header[19] = row[19];
            if (std::memcmp(header, row, TOBIK_KNOWN_CART_BYTES) == 0) {
                // The rows run from game 4 down to game 1: a match in row 0 gives 4, one in row 3
                // gives 1.
                return 4 - entry;
            }
        }
    }
    // Game 2 has no title here, so it is recognised through the table alone.
    if (id->country_code != 0 && id->rom_size == kLoadRomCodeWestern) {
        if (LoadTitleIs(id, "VORPLIN UZO")) {
            return 1;
        }
        if (LoadTitleIs(id, "VORPLIN KWEV")) {
            return 3;
        }
        if (LoadTitleIs(id, "VORPLIN CIR")) {
            return 4;
        }
    }
    return 0;
}

// Maps game and version to one of five lists stored back to back: game 1 uses lists 0 and 1, game
// 2 lists 2 and 3, game 3 list 4. Game 2 in version 1 thus lies 3 * 224 = 672 bytes in. Null is an
// ordinary answer and makes the loader copy the cartridge whole.
const u8* Dovel_BankListFor(s32 gameIndex, s32 version) {
    s32 list = -1;
    if (gameIndex == 1 && (version == 0 || version == 1)) {
        list = version;
    } else if (gameIndex == 2 && (version == 0 || version == 1)) {
        list = 2 + version;
    } else if (gameIndex == 3 && version == 0) {
        list = 4;
    }
    if (list < 0) {
        return nullptr;
    }
    const u8* lists = reinterpret_cast<const u8*>(FLift_Resolve(TOBIK_BANK_LISTS_ADDR));
    return lists != nullptr ? lists + list * TOBIK_BANK_LIST_BYTES : nullptr;
}

// The pointer stays valid, but the numbers behind it change during a load. A streamed load leaves
// both at 0, so check the total before dividing by it.
const TobikLoadProgress* TobikEmu_LoadProgress(void) {
    return &sCartLoad.progress;
}

s32 TobikEmu_LoadCartridge(u16* frameBuffer, u8* arena, u32 arenaSize, s32 port, TobikPlayerEmuBlock* block,
                           const TobikLoadView* view, s32* exitCode) {
    s32 ignored = 0;
    exitCode = exitCode != nullptr ? exitCode : &ignored;
    // Copied rather than pointed to, because TobikEmu_StepBoot still calls into the view after
    // this function has returned.
    sCartLoad.view = view != nullptr ? *view : TobikLoadView{};
    sCartLoad.progress = {};
    // A boot left unfinished by an earlier cartridge must not put its saved bytes into this one.
    sCartLoad.bootCountdown = 0;
    DovelChannel* ch = Dovel_Channel(port);
    if (frameBuffer == nullptr || arena == nullptr || ch == nullptr || !LoadCarve(arena, arenaSize)) {
        SPDLOG_ERROR("Tobik Player: no room for the cartridge (port {}, arena of {} bytes)", port, arenaSize);
        *exitCode = TOBIK_EXIT_FAILED;
        return TOBIK_EXIT_FAILED;
    }
    TobikEmuState& emu = gTobikEmu;
    Dovel_SetActivePort(port);
    DovelIoFlags* io = Dovel_IoFlags();
    io->writeBackOn = 1;
    io->streamState = 0;
    emu.savingIndicator = 0;
    std::memset(emu.mem->addressSpace, 0, 0xFF80);
    std::memset(emu.mem->bankState, kTobikBankAbsent, sizeof emu.mem->bankState);
    std::memset(emu.mem->sramState, kTobikBankAbsent, sizeof emu.mem->sramState);
    std::memset(emu.framebuffer, 0, TOBIK_STRIP_BYTES);
    std::memset(emu.accessStrip, 0, TOBIK_STRIP_BYTES);

    // A refused request is turned into a channel error, so that both kinds of failure leave
    // through the one check below.
    if (Dovel_PostRequest(ch, DOVEL_REQ_IDENTIFY)) {
        Dovel_WaitIdle();
    } else {
        ch->error = 1;
    }
    LoadPointChannels(emu);
    if (ch->error != 0) {
        return LoadLinkFailure(ch, exitCode);
    }
    if (ch->gameIndex == 0) {
        SPDLOG_ERROR("Tobik Player: the cartridge in controller {} is not a game the player knows", port + 1);
        LoadBlackScreenAndFail(TOBIK_EXIT_LINK, exitCode);
        return -1;
    }
    emu.colorIndex = static_cast<u8>(ch->gameIndex - 1);
    if (Dovel_WriteVerifiedSramBlock(port, 0, kLoadSignatureMarker) != 0) {
        return LoadLinkFailure(ch, exitCode);
    }
    // Any size code other than 4 counts as the full 0x100000 bytes, which is also the size of the
    // buffer.
    emu.romSize = ch->id.rom_size == kLoadRomCodeHalf ? kLoadRomHalf : TOBIK_ROM_BUFFER_BYTES;
    emu.sramSize = DOVEL_RAM_BYTES;
    emu.paused = 1;
    TobikCoreSeams seams;
    seams.requestBankLoad = LoadCoreBankRequest;
    seams.ioBusy = LoadCoreIoBusy;
    seams.ioSpin = LoadCoreIoSpin;
    // Gets the seams before they are installed, so whatever it sets in them reaches the core as
    // well.
    TobikApu_AttachToCore(&seams);
    Port_TobikCoreSetSeams(seams);
    if (emu.defaultFrameImage == nullptr || emu.defaultFramePalette == nullptr) {
        // No default frame picture was decoded: the handheld starts inside a black frame.
        static u8 sLoadBlankFrame[TOBIK_FRAME_PICTURE_BYTES];
        static u8 sLoadBlankPalette[TOBIK_FRAME_PALETTE_BYTES];
        // The record keeps these pointers after the call, which is why the arrays are static;
        // static storage also starts out zeroed.
        emu.defaultFrameImage = sLoadBlankFrame;
        emu.defaultFramePalette = sLoadBlankPalette;
    }
    TobikCpu_Reset(&emu);
    // Set again so that the load goes on paused, whatever the reset left in the field.
    emu.paused = 1;

    // The Western test comes first because those editions share game indexes with the streamed
    // ones: without it, a Western game 1 in version 0 would be given list 0.
    ch->bankList = Dovel_IsWesternCartridge(&ch->id) ? nullptr : Dovel_BankListFor(ch->gameIndex, ch->id.version);
    if (ch->bankList != nullptr) {
        return LoadStreaming(ch, port, exitCode);
    }
    return LoadFullCopy(ch, frameBuffer, port, block, exitCode);
}

// Waits until the stub has run to 0x0100, then uncovers the cartridge's own bytes. It must be
// called with the program stopped exactly there.
s32 TobikEmu_StepBoot(void) {
    TobikEmuState& emu = gTobikEmu;
    if (emu.tobikPc != 0x0100 || sCartLoad.bootCountdown == 0) {
        return 0;
    }
    if (--sCartLoad.bootCountdown != 0) {
        return 0;
    }
    if (sCartLoad.view.decodeUnlockableFrames != nullptr) {
        sCartLoad.view.decodeUnlockableFrames();
    }
    // The 258 bytes cover 0x0000 to 0x0101, so they include the byte at the program counter: the
    // copy has to be done before the next instruction is fetched.
    std::memcpy(const_cast<u8*>(emu.rom), sCartLoad.bootSaved, TOBIK_BOOT_STUB_BYTES);
    return 1;
}

} // extern "C"

// Frees nothing, as the arena belongs to the caller. With the cursor back at 0,
// TobikEmu_AllocAligned64 refuses requests until the next load carves an arena.
void TobikCartLoad::Reset() {
    gTobikEmu = {};
    sCartLoad = {};
}
