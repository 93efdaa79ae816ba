/*
 * Wires the game's modules together and gives each a place in the teardown list. Installing the
 * seams hands routines and tables of the game to the port, the harness, the save model and the
 * renderer, which reach them through those links. ComposeModules installs the seams first and then
 * adds one named reset after another. Reset builds a list of its own, with the runtime before the
 * modules and the console threads after them, and runs it from the last entry to the first. The
 * order of the Add calls therefore decides what still stands when a module is reset.
 */
#include "game/composition/game_modules.h"

#include "game/audio/announcer.h"
#include "game/audio/audio_effects.h"
#include "game/audio/audio_manager.h"
#include "game/audio/audio_port.h"
#include "game/audio/audio_sound_data.h"
#include "game/audio/cries/tobik_audio.h"
#include "game/audio/cries/tobik_audio_render.h"
#include "game/audio/player/player_control.h"
#include "game/audio/subtitles.h"
#include "game/audio/synth/n_libaudio.h"
#include "game/battle/ai/com_ai.h"
#include "game/battle/anim/anim_effect_list.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_render.h"
#include "game/battle/anim/auxiliary_effect.h"
#include "game/battle/anim/particle_descriptor_table.h"
#include "game/battle/anim/particle_matrix.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_faults.h"
#include "game/battle/battle_frame.h"
#include "game/battle/battle_records.h"
#include "game/battle/battle_scene.h"
#include "game/battle/camera/camera_paths.h"
#include "game/battle/camera/scene_camera_framing.h"
#include "game/battle/effects/effect_materials.h"
#include "game/battle/effects/particle_models.h"
#include "game/battle/flow/action_steps.h"
#include "game/battle/flow/faint_sequence.h"
#include "game/battle/flow/opening.h"
#include "game/battle/flow/phases.h"
#include "game/battle/flow/residual_phases.h"
#include "game/battle/flow/turn_actions.h"
#include "game/battle/geometry/geometry_reset.h"
#include "game/battle/harness_seams.h"
#include "game/battle/hud/hud_primitives.h"
#include "game/battle/hud/status_boxes.h"
#include "game/battle/messages/battle_message.h"
#include "game/battle/move_anim/state_rows.h"
#include "game/battle/participant_cues.h"
#include "game/battle/participants.h"
#include "game/battle/rules/battle_random.h"
#include "game/battle/rules/move_effects.h"
#include "game/battle/rules/rule_context.h"
#include "game/battle/scene/battle_stage.h"
#include "game/battle/scene/com_roster.h"
#include "game/battle/scene/demo_modes.h"
#include "game/battle/scene/scene_dispatch.h"
#include "game/battle/stage/stage_shell.h"
#include "game/battle/stage/strip_wipe.h"
#include "game/battle/turn_input/command_input.h"
#include "game/composition/main.h"
#include "game/gfx/display_worker.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_rect.h"
#include "game/gfx/jpeg/jpeg_decoder.h"
#include "game/handheld/link/brel_access.h"
#include "game/handheld/link/tobik_save_port.h"
#include "game/handheld/player/dovel_io.h"
#include "game/handheld/player/tobik_cart_load.h"
#include "game/handheld/player/tobik_emu_run.h"
#include "game/handheld/player/tobik_emu_screen.h"
#include "game/handheld/player/tobik_player_launch.h"
#include "game/handheld/player/tobik_player_text.h"
#include "game/handheld/sequence/audio_engine_output.h"
#include "game/handheld/tobik_audio_frame.h"
#include "game/handheld/tobik_set_next_buffer.h"
#include "game/input/brel_poll.h"
#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/models/fragment_loader.h"
#include "game/models/model_animation_events.h"
#include "game/models/model_loader.h"
#include "game/models/model_renderer.h"
#include "game/models/model_renderer_callbacks.h"
#include "game/models/model_vertex.h"
#include "game/models/particle_data.h"
#include "game/modes/cartridge_check/cartridge_check.h"
#include "game/modes/catalon/catalon.h"
#include "game/modes/catalon/catalon_menu.h"
#include "game/modes/creature_list/creature_list.h"
#include "game/modes/cup_clear/cup_clear.h"
#include "game/modes/free_battle/free_battle.h"
#include "game/modes/game_state.h"
#include "game/modes/lab_terminal/lab_terminal.h"
#include "game/modes/language_select/language_select.h"
#include "game/modes/main_menu/main_menu.h"
#include "game/modes/order_select/order_select.h"
#include "game/modes/party_screen/party_screen.h"
#include "game/modes/registration/registration.h"
#include "game/modes/session_setup.h"
#include "game/modes/species025_reward/species025_reward.h"
#include "game/modes/stage_loader.h"
#include "game/modes/state_overlays.h"
#include "game/modes/title/title_screen.h"
#include "game/modes/vs_scene/vs_scene.h"
#include "game/records/battle_crin.h"
#include "game/records/tobik_data.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/disk/durm.h"
#include "game/runtime/disk/libdurm/durm.h"
#include "game/runtime/dma.h"
#include "game/runtime/memory/memory_main.h"
#include "game/runtime/port_fragments.h"
#include "game/runtime/profiler.h"
#include "game/runtime/rom_device.h"
#include "game/runtime/scheduler.h"
#include "game/runtime/storage_thread.h"
#include "game/save/save_data.h"
#include "game/scene/geo_layout.h"
#include "game/scene/geo_render.h"
#include "game/screens/crash_screen.h"
#include "game/screens/fatal_error_screen.h"
#include "game/screens/profiler_overlay.h"
#include "game/text/font.h"
#include "game/text/text_renderer.h"
#include "game/ui/image_grid.h"
#include "game/ui/vorp_icon.h"
#include "gu/gu.h"
#include "port/dovel/dovel.h"
#include "port/engine/runtime.h"
#include "port/harness/xcheck_hooks.h"
#include "port/tobik_save_convert/tobik_save_convert.h"

#include <cstddef>

namespace Game {
namespace {

// The battle creature fields that cross-check case files may set, by their names there.
std::vector<Port::Xcheck::CrinField> CaseCrinFields() {
    // offsetof yields a size_t, and the braces below do not allow a silent narrowing to int, so
    // the cast is made once here.
    auto at = [](size_t offset) { return static_cast<int>(offset); };
    // An entry is the name used in case files, a byte offset and a width in bytes. The width has
    // to match the field: hp, maxhp and the four stats take 2, and a 1 there would set only half
    // the value. m1 to m4 and p1 to p4 reach the array elements by adding 0 to 3 to the array's
    // offset, which holds only while the elements are one byte wide.
    return {{"species", at(offsetof(BattleCrin, species.id)), 1},
            {"hp", at(offsetof(BattleCrin, hp)), 2},
            {"status", at(offsetof(BattleCrin, statusCondition)), 1},
            {"type1", at(offsetof(BattleCrin, type1)), 1},
            {"type2", at(offsetof(BattleCrin, type2)), 1},
            {"m1", at(offsetof(BattleCrin, moves)), 1},
            {"m2", at(offsetof(BattleCrin, moves) + 1), 1},
            {"m3", at(offsetof(BattleCrin, moves) + 2), 1},
            {"m4", at(offsetof(BattleCrin, moves) + 3), 1},
            {"p1", at(offsetof(BattleCrin, mp)), 1},
            {"p2", at(offsetof(BattleCrin, mp) + 1), 1},
            {"p3", at(offsetof(BattleCrin, mp) + 2), 1},
            {"p4", at(offsetof(BattleCrin, mp) + 3), 1},
            {"level", at(offsetof(BattleCrin, level)), 1},
            {"maxhp", at(offsetof(BattleCrin, maxHp)), 2},
            {"atk", at(offsetof(BattleCrin, attack)), 2},
            {"def", at(offsetof(BattleCrin, defense)), 2},
            {"spd", at(offsetof(BattleCrin, speed)), 2},
            {"spc", at(offsetof(BattleCrin, special)), 2}};
}

// The seams through which the port, the harness and the save model reach the game's own routines.
void InstallGameSeams() {
    // The lambda fixes the parameter as uint32_t, so the harness does not depend on the exact
    // signature of Port_GuRandomSeed.
    Port::Xcheck::SetGameSeams(
        {.guRandomSeed = [](uint32_t seed) { Port_GuRandomSeed(seed); }, .crinFields = CaseCrinFields()});
    BattleHarness::InstallSeams();
    // The accessory code is given the routine to call on a fatal condition, so this has to be in
    // place before the first access that could meet one.
    BrelAccess::SetFatalSeam(Game_ShutdownAndLoadFragment);
    BrelPoll::SetWatch(TobikPlayer_WatchBrels);
    // The function itself is passed, not its result, so the active port can be asked for at the
    // time of use instead of being fixed during composition.
    TobikPlayer_SetPortSource(TobikSave_GetActivePort);
    TobikSaveConvert::SetGameTables({.charset = D_80076FD4_jp,
                                     .speciesFromInternal = [](int index) { return Species_FromInternalIndex(index); },
                                     .japaneseSpeciesName =
                                         [](int number, uint8_t* codes) {
                                             // The name passes through this buffer in the game's
                                             // own text form before it is turned into codes. A
                                             // species name must fit 16 bytes with its terminator;
                                             // a longer one would need a larger buffer here.
                                             char text[16];
                                             Text_CopySpeciesName(text, number);
                                             Text_TranscodeName(codes, text);
                                         }});
    // The console save's creature entries go through the handheld record and name conversions.
    static constexpr SaveCrinLink kCrinLink = {
        .fromTobikRecord = Vorplin_FromTobikRecord,
        .toTobikRecord = [](BattleCrin* in, u8* record) { Vorplin_ToTobikRecord(in, record); },
        .recalcStats = Vorplin_RecalcStats,
        .untranscodeName = Text_UntranscodeName,
        .transcodeName =
            [](u8* codes, const u8* text) {
                // The game holds names as char and the link as u8, hence the cast. The link also
                // expects the output pointer back, which the lambda returns itself.
                Text_TranscodeName(codes, reinterpret_cast<const char*>(text));
                return codes;
            },
    };
    // Only the address is handed over. The table is static, so it remains valid after this
    // function has returned; a local one would leave a dangling pointer.
    Save_SetCrinLink(&kCrinLink);
    // NodeKinds is called now and its result is passed on, unlike the function pointers above.
    GeoRender_SetModelNodeKinds(ModelAnimation::NodeKinds());
    StageLoader_SetDebugOverlay({.queueText = ProfilerOverlay_QueueMetrics, .draw = ProfilerOverlay_Draw});
    PortRegisterWordArrays_fragments_vs_scene_vs_scene_c();
}

} // namespace

void ComposeModules(Port::ModuleTeardown& teardown) {
    // The links are set at once, while the entries below run only when the teardown list does.
    // Reset also comes through here, so it installs the links again before the first module is
    // reset.
    InstallGameSeams();
    // The first module entry is the last of them to be reset. A new module belongs after those its
    // own reset still relies on; placed before them, it would be reset when they are already gone.
    teardown.Add("graphics-utility random sequence", &GuRandom::Reset);
    teardown.Add("fragment runtime", &Port::Fragments::Reset);
    // Standing this early, the pools are reset after the modules listed below, whose resets can
    // therefore still work with pool memory.
    teardown.Add("memory pools", &MemoryPools::Reset);
    teardown.Add("DMA completion", &Dma::Reset);
    teardown.Add("ROM device", &RomDevice::Reset);
    teardown.Add("disk-drive library", &DurmLibrary::Reset);
    // The storage thread is reset before the ROM device and the DMA completion added above it, so
    // they still stand while it is taken down.
    teardown.Add("storage thread", &Storage::Reset);
    teardown.Add("disk boot", &DurmBoot::Reset);
    teardown.Add("asset archive", &AssetArchive::Reset);
    teardown.Add("scheduler", &Scheduler::Reset);
    teardown.Add("display-list arenas", &GfxBuffer::Reset);
    // Being added after the scheduler and the display-list arenas, the worker is reset before
    // either of them.
    teardown.Add("display worker", &DisplayWorker::Reset);
    teardown.Add("image rectangles", &GfxRect::Reset);
    teardown.Add("stage loader", &StageLoader::Reset);
    teardown.Add("layout interpreter", &GeoLayout::Reset);
    teardown.Add("scene-graph renderer", &GeoRender::Reset);
    teardown.Add("model animation", &ModelAnimation::Reset);
    teardown.Add("fragment loader", &FragmentLoader::Reset);
    teardown.Add("model loader", &ModelLoader::Reset);
    teardown.Add("controllers", &Controllers::Reset);
    teardown.Add("input repeat", &InputRepeat::Reset);
    teardown.Add("accessory poll", &BrelPoll::Reset);
    teardown.Add("accessory access", &BrelAccess::Reset);
    // This has to stay above the cartridge link: in reverse order the link flushes its changes
    // first, and the saves are reset only afterwards.
    teardown.Add("cartridge saves", &TobikSavePorts::Reset);
    teardown.Add("encyclopedia name order", &CatalonNameOrder::Reset);
    // The cartridges' last changes reach their saves whole when the run ends, before the link forgets them.
    teardown.Add("cartridge link", [] {
        // The flush must come before the two resets. Port::Dovel::Reset would otherwise drop the
        // changes before they had been written.
        Port::Dovel::FlushAll();
        Port::Dovel::Reset();
        TobikSaveConvert::ResetStore();
    });
    teardown.Add("save data", &Save_Reset);
    teardown.Add("synthesizer", &NAudio_ResetModule);
    // The player follows the synthesizer in the list, so it is reset while the synthesizer is
    // still there.
    teardown.Add("music and effect player", &Player_ResetModule);
    teardown.Add("sound data", &SoundData::Reset);
    teardown.Add("sound effects", &SoundEffects::Reset);
    teardown.Add("battle announcer", &BattleAnnouncer::Reset);
    teardown.Add("handheld music", &TobikMusic_ResetModule);
    teardown.Add("handheld sound rendering", &TobikAudioRender_ResetModule);
    // From here to the emulator run the handheld entries are undone from the bottom up: the run
    // and its menus go first, the sequence engine after them.
    teardown.Add("handheld sequence engine", &AudioEngine::Reset);
    teardown.Add("handheld output frame", &TobikAudioFrame::Reset);
    teardown.Add("handheld buffer hand-over", &TobikSetNextBuffer::Reset);
    teardown.Add("handheld player texts", &TobikPlayerText::Reset);
    teardown.Add("handheld cartridge load", &TobikCartLoad::Reset);
    teardown.Add("handheld player launch", &TobikPlayerLaunch::Reset);
    teardown.Add("handheld cartridge I/O", &DovelIo::Reset);
    teardown.Add("handheld emulator menus", &TobikEmuMenus::Reset);
    teardown.Add("handheld emulator run", &TobikEmuRun::Reset);
    teardown.Add("audio manager", &AudioManager_ResetModule);
    // Reset before the audio manager, and both go before the players, effects and synthesizer
    // listed further up.
    teardown.Add("audio port", &AudioPort_ResetModule);
    teardown.Add("subtitles", &Subtitles::Reset);
    teardown.Add("language screen", &LanguageSelect::Reset);
    teardown.Add("session context", &Session_Reset);
    teardown.Add("image grid", &ImageGrid_Reset);
    teardown.Add("bitmap fonts", &BitmapFont::Reset);
    // Queued text goes before the fonts, so no text is left in the queue when the fonts are reset.
    teardown.Add("queued text", &TextRenderer::Reset);
    teardown.Add("JPEG decoder", &Jpeg_Reset);
    teardown.Add("crash screen", &CrashScreenState::Reset);
    teardown.Add("fatal error screen", &FatalErrorScreen::Reset);
    teardown.Add("profiler", &Profiler::Reset);
    teardown.Add("profiler overlay", &ProfilerOverlay::Reset);
    // The screens and menus below are reset before the loop, which is still in its last state
    // while they are cleared.
    teardown.Add("game-state loop", &GameState::Reset);
    teardown.Add("screen overlay stand-ins", &StateOverlays::Reset);
    teardown.Add("order select", &OrderSelect::Reset);
    // Order select has two entries because its instruction text has a reset of its own; in reverse
    // order the text is cleared before the screen's state.
    teardown.Add("order select, instruction text", &OrderSelect::ResetInstructionText);
    teardown.Add("versus scene", &VsScene::Reset);
    teardown.Add("cup clear", &CupClear::Reset);
    teardown.Add("Species025 reward", &Species025Reward::Reset);
    teardown.Add("title screen", &TitleScreen::Reset);
    teardown.Add("cartridge check", &CheckScreen::Reset);
    teardown.Add("main menu", &MainMenuFragment::Reset);
    teardown.Add("lab terminal", &LabTerminalFragment::Reset);
    teardown.Add("registration", &RegistrationFragment::Reset);
    teardown.Add("party screen", &PartyScreenFragment::Reset);
    teardown.Add("catalon", &CatalonFragment::Reset);
    teardown.Add("catalon menu", &CatalonMenuFragment::Reset);
    teardown.Add("free battle setup", &FreeBattleSetup::Reset);
    teardown.Add("creature list", &LabPCListModule::Reset);
    teardown.Add("game entry", &GameEntry::Reset);
    teardown.Add("soft-vertex models", &ModelVertexModule::Reset);
    // Display objects and slot models come long after the model loader in the list, so they are
    // given up before the loader is reset.
    teardown.Add("display objects and slot models", &ModelRenderer::Reset);
    teardown.Add("model callback tables", &ModelTextures::Reset);
    teardown.Add("model particles", &ModelParticles::Reset);
    teardown.Add("creature icons", &VorpIcon::Reset);
    // The rule state, the participants and the scene record open the run of battle entries. The
    // scene modes, flow steps, messages and effects below are thus reset while these three shared
    // records still stand.
    teardown.Add("battle rule state", &BattleRecords::Reset);
    teardown.Add("battle participants", &BattleParticipants::Reset);
    teardown.Add("battle scene record", &BattleSceneRecord::Reset);
    teardown.Add("battle scene mode tables", &BattleSceneDispatch::Reset);
    teardown.Add("battle demo, attract and showcase modes", &DemoModes::Reset);
    teardown.Add("battle opening", &BattleOpening::Reset);
    teardown.Add("battle withdraw and send-out phases", &BattleSwitchPhases::Reset);
    teardown.Add("battle action steps", &BattleActionSteps::Reset);
    teardown.Add("battle turn flow", &BattleTurnActions::Reset);
    teardown.Add("battle faint sequence", &BattleFaintSequence::Reset);
    teardown.Add("battle messages", &BattleMessages::Reset);
    teardown.Add("battle HUD port log", &BattleHudData::Reset);
    teardown.Add("battle HUD showcase alpha and time", &BattleHudBoxes::Reset);
    teardown.Add("battle random source", &BattleRandom::Reset);
    // Clears the command input after the computer player below it has been reset, as the list runs
    // backwards.
    teardown.Add("battle command input", &BattleCommandInput::Reset);
    teardown.Add("computer player", &BattleAi::Reset);
    teardown.Add("move effects", &MoveEffects::Reset);
    teardown.Add("battle data faults", &BattleFaults::Reset);
    teardown.Add("battle stage entry", &BattleStageEntry::Reset);
    teardown.Add("battle frame roots", &BattleFrame::Reset);
    teardown.Add("computer team pick tables", &ComRoster::Reset);
    teardown.Add("battle harness work record", &BattleHarness::Reset);
    teardown.Add("battle stage shell", &BattleStage::Reset);
    teardown.Add("battle strip wipe", &StripWipe::Reset);
    // The effect entries start here. Particle pools and matrices stand further down, so they are
    // reset before the descriptors.
    teardown.Add("particle descriptors", &ParticleDescriptorTable::Reset);
    teardown.Add("battle effect queue", &BattleAnimQueue::Reset);
    teardown.Add("battle effect assets", &BattleAnimAssets::Reset);
    teardown.Add("battle effect colours", &BattleAnimColors::Reset);
    teardown.Add("battle effect materials", &EffectMaterials::Reset);
    teardown.Add("battle effect model textures", &ParticleModelGfx::Reset);
    teardown.Add("move animation state rows", &MoveAnimRows::Reset);
    teardown.Add("battle species assets", &SpeciesAssets::ResetModule);
    teardown.Add("battle camera framing", &BattleCameraFraming::Reset);
    // The paths are reset before the framing entry above, and both before the scene record.
    teardown.Add("battle camera paths", &BattleCameraPaths::Reset);
    teardown.Add("battle rule context", &BattleRuleContext::Reset);
    teardown.Add("battle sparkles", &AuxiliaryEffects::Reset);
    teardown.Add("battle effect callbacks", &BattleAnimEffectCallbacks::Reset);
    teardown.Add("battle particle pools", &ParticleSystem::Reset);
    teardown.Add("battle particle matrices", &ParticleMatrices::Reset);
    teardown.Add("move geometry", &BattleGeometry::Reset);
    // As the last module entry, this is the first module to be reset. Adding a module below it
    // puts that one ahead of the whole battle group.
    teardown.Add("battle phase demo tables", &BattlePhases::Reset);
}

void Reset() {
    // The list is local to the call, so entries do not pile up when Reset is called again.
    Port::ModuleTeardown teardown;
    // The runtime is composed first so that its entries are undone last, after the game modules
    // that run on top of it.
    Port::ComposeRuntime(teardown);
    ComposeModules(teardown);
    // Composed last, so what the console threads add is undone first, before the modules those
    // threads could be using are cleared.
    Port::ComposeConsoleThreads(teardown);
    // Up to this point the resets have only been gathered; this call carries them out, from the
    // newest entry to the oldest.
    teardown.RunInReverse();
}

} // namespace Game
