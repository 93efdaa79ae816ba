/*
 * Checks the way game data travels from ROM into memory: a ROM range or archive file passes
 * through a staging buffer into an arena, is relocated as a fragment, has its layouts built into
 * graph nodes and is then asked for headers, animations or resource entries. The fixture builds
 * its own ROM image, and the model images it keeps serve as expected values. Work on pools and
 * fragments runs on a console thread, entered through WithArena or RunGame. Loads by archive index
 * or species need VorpIcon_OpenModelArchives first; the other tests open an archive themselves or
 * pass a ROM range.
 */
#include "fakes/GameStorageFixture.h"

#include "fakes/ByteVectors.h"
#include "fakes/LogCapture.h"
#include "fakes/ModelFragments.h"
#include "game/models/fragment_loader.h"
#include "game/models/model_animation_events.h"
#include "game/models/model_data.h"
#include "game/models/model_loader.h"
#include "game/runtime/port_fragments.h"
#include "lumo/utils/ByteOrder.h"
#include "port/gfx/memmap.h"
#include "port/lift/addrmap.h"

#include <cstring>
#include <string>
#include <vector>

using namespace StorageTesting;
using namespace ModelFragments;

namespace {

constexpr u32 kPlainAt = 0x1000;
constexpr u32 kPackedAt = 0x2000;
constexpr u32 kPictureAt = 0x3000;
constexpr u32 kModelFragmentId = 239;
// Has to reach past the end of the last archive that SetUp puts into the image.
constexpr u32 kRomBytes = 0x540000;

// Texels stay in console byte order in memory, so texel n is the big-endian pair at bytes 2n and
// 2n + 1; texel 3 is read from bytes 6 and 7.
u16 TexelAt(const u8* texels, int n) {
    return Lumo::LoadBe16(texels + 2 * n);
}

// Picture decoder with a fixed result: it answers -1 unless the data starts with "jpeg" and 40
// bytes fit in the output, and otherwise fills exactly 40 bytes with 0x33. The known length and
// fill let a test find the end of the picture in its arena.
s32 FortyBytePicture(const u8* jpeg, u32 size, u8* out, u32 outSize) {
    if (size < 4 || std::memcmp(jpeg, "jpeg", 4) != 0 || outSize < 40) {
        return -1;
    }
    std::memset(out, 0x33, 40);
    return 40;
}

// A synthetic ROM with the model archive (three models) and the battle-animation archive (two resource files),
// plus loose plain, compressed and picture data.
class ModelLoading : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        mRom.resize(kRomBytes, 0);
        // The three models differ on purpose: the second has three parts to count, the third has
        // padded entry code, two transform tracks and one event track. File n of the archive is
        // mModels[n], whose modelId is n + 1.
        mModels = {MakeModel({.modelId = 1}), MakeModel({.modelId = 2, .parts = 3}),
                   MakeModel({.modelId = 3, .codePad = 11, .transformTracks = 2, .eventTracks = 1})};
        std::vector<std::vector<uint8_t>> models;
        for (const ModelImage& m : mModels) {
            models.push_back(m.bytes);
        }
        // The archive bytes are kept as well as put into the ROM, because ModelRomStart reads the
        // file offsets back from them.
        mModelArchive = MakeArchive(kModelFragmentId, models);
        Put(MODEL_ARCHIVE_ROM, mModelArchive);
        Put(BATTLE_ANIM_ARCHIVE_ROM,
            MakeArchive(18, {MakeResourceFile(0x100, 2, 0xCAFEF00D), MakeResourceFile(0x200, 1, 0x12345678)}));
        mPlain.resize(200);
        for (size_t i = 0; i < mPlain.size(); i++) {
            // The values wrap at 256 (byte 51 is 5 * 51 + 1 = 256, stored as 0), and as 5 is odd
            // no value comes twice in the 200 bytes, so a shifted or repeated run in the decoded
            // data shows up.
            mPlain[i] = static_cast<uint8_t>(i * 5 + 1);
        }
        const auto stream = Fakes::Kiv9Encode(mPlain);
        // The stream holds 200 bytes but its header asks for 256, which leaves 56 bytes that the
        // loader has to clear.
        mPacked = Fakes::PersSzp(stream, 200, 256);
        Put(kPackedAt, mPacked);
        // The picture has a 16-byte header, made of the tag and two big-endian words, and the text
        // at offset 16 starts with the "jpeg" that FortyBytePicture looks for.
        PutText(kPictureAt, "PRESJPEG");
        PutBe(kPictureAt + 8, 16);
        PutBe(kPictureAt + 12, 100);
        PutText(kPictureAt + 16, "jpeg data");
        // Comes last, after the whole image has been written into mRom.
        LoadRom();
    }

    // An arena and a staging buffer of the loader's size, on a console thread.
    void WithArena(const std::function<void(MainPoolState*, void*)>& body, u32 arenaBytes = 0x40000) {
        // The arena is taken from the left side of the main pool and the staging buffer from the
        // right, so the two do not lie next to each other. A failed ASSERT leaves only this
        // lambda, which means that body does not run without both blocks.
        RunGame([&] {
            MainPoolState* arena = MainPool_AllocState(arenaBytes, MAIN_POOL_SIDE_LEFT);
            void* staging = MainPool_Alloc(MODEL_STAGING_SIZE, MAIN_POOL_SIDE_RIGHT);
            ASSERT_NE(arena, nullptr);
            ASSERT_NE(staging, nullptr);
            body(arena, staging);
        });
    }

    // Model file n of the archive, loaded into the arena as a fragment.
    static Fragment* LoadModelFile(MainPoolState* arena, BinArchive* archive, s32 n, void* staging) {
        return static_cast<Fragment*>(BinArchive_LoadFileToPool(arena, archive, n, staging, MODEL_STAGING_SIZE));
    }

    // A model part at the origin, neither turned nor scaled.
    static DisplayObject* PlainModelPart(MainPoolState* arena) {
        Vec3f zero = {0, 0, 0};
        Vec3s none = {0, 0, 0};
        Vec3f unit = {1, 1, 1};
        // The scale must be one on each axis, since a zero scale would flatten the part.
        return GeoNode_CreateModelPart(arena, nullptr, 1, &zero, &none, &unit);
    }

    // The arena's left head is read as a count of used bytes and its right head as the address
    // where the arena starts, so Base + Used is the first address behind what has been allocated.
    static s32 Used(MainPoolState* arena) { return static_cast<s32>(reinterpret_cast<uintptr_t>(arena->listHeadL)); }
    static u8* Base(MainPoolState* arena) { return reinterpret_cast<u8*>(arena->listHeadR); }

    // The ROM range of model file n.
    u32 ModelRomStart(int n) const { return MODEL_ARCHIVE_ROM + Fakes::GetBe32(mModelArchive, 16 + 16 * n); }

    // Kept for the whole test: the offsets of headers, texels and tracks in these images are what
    // the loaded fragments are compared against.
    std::vector<ModelImage> mModels;
    std::vector<uint8_t> mModelArchive;
    std::vector<uint8_t> mPlain;
    std::vector<uint8_t> mPacked;
};

// Transfers go in units of 16 bytes, so a range of one byte takes 16 bytes of the arena and brings
// the 15 neighbouring ROM bytes along.
TEST_F(ModelLoading, OneByteRangeReadsAndCopiesSixteen) {
    WithArena([&](MainPoolState* arena, void* staging) {
        auto* block =
            static_cast<u8*>(Fragment_LoadFromRomRange(arena, kPlainAt, kPlainAt + 1, staging, MODEL_STAGING_SIZE));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Used(arena), 16);
        EXPECT_EQ(std::memcmp(block, mRom.data() + kPlainAt, 16), 0);
    });
}

TEST_F(ModelLoading, RangeLargerThanTheStagingBufferFails) {
    WithArena([&](MainPoolState* arena, void* staging) {
        // A range of exactly the buffer's size is the largest that still loads; the call after it
        // asks for one byte more.
        EXPECT_NE(Fragment_LoadFromRomRange(arena, 0x10000, 0x10000 + MODEL_STAGING_SIZE, staging, MODEL_STAGING_SIZE),
                  nullptr);
        EXPECT_EQ(
            Fragment_LoadFromRomRange(arena, 0x10000, 0x10000 + MODEL_STAGING_SIZE + 1, staging, MODEL_STAGING_SIZE),
            nullptr)
            << "rounded up to 16 it passes the buffer";
    });
}

// The arena is charged the full 256 bytes that the header names, not the 200 that the stream
// yields, and bytes 200 to 255 must read as zero instead of keeping what the pool held before.
TEST_F(ModelLoading, CompressedFileDecodesToItsFullSizeWithZerosAfter) {
    WithArena([&](MainPoolState* arena, void* staging) {
        auto* block = static_cast<u8*>(Fragment_LoadFromRomRange(
            arena, kPackedAt, kPackedAt + static_cast<u32>(mPacked.size()), staging, MODEL_STAGING_SIZE));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(std::memcmp(block, mPlain.data(), mPlain.size()), 0);
        EXPECT_EQ(std::vector<uint8_t>(block + 200, block + 256), std::vector<uint8_t>(56, 0));
        EXPECT_EQ(Used(arena), 256);
    });
}

TEST_F(ModelLoading, PictureShrinksItsArenaToTheDecodedBytes) {
    // The decoder has to be in place before the load, because the loader calls it while it fills
    // the arena.
    Asset_SetJpegDecoder(FortyBytePicture);
    WithArena([&](MainPoolState* arena, void* staging) {
        // Uses up four bytes first, so the picture does not simply start at the beginning of the
        // arena and the alignment check below has something to prove.
        MainPool_AllocAligned(arena, 4, 4);
        auto* block = static_cast<u8*>(
            Fragment_LoadFromRomRange(arena, kPictureAt, kPictureAt + 32, staging, MODEL_STAGING_SIZE));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        EXPECT_EQ(Base(arena) + Used(arena), block + 40) << "the arena ends right after the picture";
        // Byte 39 is the last one the decoder writes, so the picture was not cut short when the
        // arena shrank.
        EXPECT_EQ(block[39], 0x33);
    });
}

// Installs no decoder of its own; with FortyBytePicture in place this same range would load. The
// room taken for the output has to be returned on failure, so the used count must be back at its
// old value.
TEST_F(ModelLoading, PictureThatDecodesToNothingFailsAndGivesItsRoomBack) {
    WithArena([&](MainPoolState* arena, void* staging) {
        const s32 before = Used(arena);
        EXPECT_EQ(Fragment_LoadFromRomRange(arena, kPictureAt, kPictureAt + 32, staging, MODEL_STAGING_SIZE), nullptr);
        EXPECT_EQ(Used(arena), before);
    });
}

// The host has no disk drive: a file of an archive on the disk cannot be measured and fails at once.
TEST_F(ModelLoading, DiskArchiveFileFailsWithoutADrive) {
    WithArena([&](MainPoolState* arena, void* staging) {
        // Puts one file entry directly behind the archive header, as a table that is already in
        // memory.
        struct {
            BinArchive archive;
            BinArchiveFile files[1];
        } disk{};
        disk.archive.flags = BINARCHIVE_TABLE_ONLY | BINARCHIVE_ON_DISK;
        disk.archive.num_files = 1;
        disk.files[0] = BinArchiveFile{0x100, 0x200, 0, {}};
        EXPECT_EQ(BinArchive_LoadFileToPool(arena, &disk.archive, 0, staging, MODEL_STAGING_SIZE), nullptr);
        // Index 1 is past num_files, so it must be refused as well, and neither call may leave
        // anything behind in the arena.
        EXPECT_EQ(BinArchive_LoadFileToPool(arena, &disk.archive, 1, staging, MODEL_STAGING_SIZE), nullptr);
        EXPECT_EQ(Used(arena), 0);
    });
}

// One entry routine as instruction words and the header address the scan should read from it;
// address 0 stands for "no pair found".
struct HeaderScanCase {
    const char* name;
    std::vector<uint32_t> code;
    uint32_t address;
};

class ModelHeaderScan : public ::testing::TestWithParam<HeaderScanCase> {};

TEST_P(ModelHeaderScan, FindsTheFirstMatchingPairInTheFirstTwelveWords) {
    FragmentImage f;
    f.Words(GetParam().code);
    // The zero words keep the scanned range inside the fragment: the shortest case has just two
    // words of code, while the scan looks at twelve.
    f.Words(std::vector<uint32_t>(16, 0));
    std::vector<uint8_t> bytes = f.Finish();
    EXPECT_EQ(ModelData_FindHeaderAddress(reinterpret_cast<const Fragment*>(bytes.data())), GetParam().address);
}

// Puts `pad` zero words in front of `tail`; with an empty tail it gives code without any pair.
std::vector<uint32_t> Padded(int pad, std::vector<uint32_t> tail) {
    std::vector<uint32_t> code(static_cast<size_t>(pad), 0);
    code.insert(code.end(), tail.begin(), tail.end());
    return code;
}

// A pair is a lui and an addiu that work on the same register. The addiu sign-extends its low
// half, so for 0x8FF0D190 the lui must hold 0x8FF1: 0x8FF10000 - 0x2E70 = 0x8FF0D190. A pair may
// start at word 11 at the latest, counted from 0. In the case with two pairs the first mixes
// registers 8 and 9 and is passed over, and the second gives 0x8FF10000 + 0x336C = 0x8FF1336C.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelHeaderScan,
    ::testing::Values(HeaderScanCase{"AtTheStart", HeaderEntryCode(0x8FF36B0C), 0x8FF36B0C},
                      HeaderScanCase{"LowHalfCarriesIntoTheHighHalf", HeaderEntryCode(0x8FF0D190, 3), 0x8FF0D190},
                      HeaderScanCase{"PairAtWordEleven", HeaderEntryCode(0x8FF044B4, 11), 0x8FF044B4},
                      HeaderScanCase{"PairAtWordTwelveIsTooFar", HeaderEntryCode(0x8FF044B4, 12), 0},
                      HeaderScanCase{"OtherRegisterIsNoPair", {Lui(8, 0x8FF1), Addiu(2, 9, 0x336C)}, 0},
                      HeaderScanCase{"SecondPairWhenTheFirstDoesNotMatch",
                                     {Lui(8, 0x8FF1), Addiu(2, 9, 0x1111), Lui(9, 0x8FF1), Addiu(2, 9, 0x336C)},
                                     0x8FF1336C},
                      HeaderScanCase{"NoPair", Padded(12, {}), 0}),
    [](const auto& test) { return std::string(test.param.name); });

using ModelEntry = uintptr_t (*)(s32, s32);

TEST_F(ModelLoading, HeaderAccessorAnswersIndexZeroOnly) {
    // Works on a copy, so that relocating the fragment does not alter the image the other checks
    // use.
    std::vector<uint8_t> bytes = mModels[0].bytes;
    auto* fragment = reinterpret_cast<Fragment*>(bytes.data());
    RunGame([&] {
        EXPECT_EQ(ModelData_GetHeader(0, 0), 0u) << "no model fragment mapped";
        Memmap_RelocateFragment(kModelFragmentId, fragment);
        // The accessors answer with the address the model was linked at plus the header's offset,
        // not with a host pointer into `bytes`.
        const uintptr_t header = kModelLink + mModels[0].header;
        EXPECT_EQ(ModelData_GetHeader(0, 0), header);
        // The second argument has no influence on the answer; only the first one selects.
        EXPECT_EQ(ModelData_GetHeader(0, 77), header);
        EXPECT_EQ(ModelData_GetHeader(1, 0), 0u);
        EXPECT_EQ(ModelData_GetHeader(-1, 0), 0u);
        // The named accessors hold no model of their own: they read whichever fragment is mapped
        // at kModelFragmentId, so all four give the header of mModels[0].
        for (ModelEntry named : {&Species025Model_GetHeader, &Species151Model_GetHeader, &DecoyDollModel_GetHeader,
                                 &VorpBallModel_GetHeader}) {
            EXPECT_EQ(named(0, 5), header);
            EXPECT_EQ(named(1, 0), 0u);
        }
        // `bytes` dies with this test, so the mapping must go first or the fragment table would
        // keep a pointer to freed memory.
        Memmap_ClearFragmentMemmap(kModelFragmentId);
    });
}

// The fragment table's model rows name each model's accessor; loaded by its ROM range, each model fragment answers
// with its own header's address, read from its code.
TEST_F(ModelLoading, ModelRowsOfTheFragmentTableAnswerWithTheirOwnHeaders) {
    // Has an entry for each file, though only files 0 and 2 get a row, so that the file number can
    // be used directly as the index.
    const ModelEntry accessors[] = {&Species001Model_GetHeader, &Species002Model_GetHeader, &Species003Model_GetHeader};
    // Both rows carry the same link address, so only the ROM start can tell them apart. The zero
    // row closes the table.
    const PortFragmentEntry rows[] = {
        {ModelRomStart(0), kModelLink, reinterpret_cast<void*>(accessors[0]), "fragment106"},
        {ModelRomStart(2), kModelLink, reinterpret_cast<void*>(accessors[2]), "fragment108"},
        {0, 0, nullptr, nullptr}};
    const Port::Fragments::Tables tables{rows, nullptr, 0, nullptr, 0};
    Port::Fragments::SetTables(&tables);
    RunGame([&] {
        for (int n : {0, 2}) {
            const u32 start = ModelRomStart(n);
            auto entry = reinterpret_cast<ModelEntry>(
                Fragment_Load(0, start, start + static_cast<u32>(mModels[static_cast<size_t>(n)].bytes.size())));
            ASSERT_EQ(entry, accessors[n]);
            EXPECT_EQ(entry(0, 0), kModelLink + mModels[static_cast<size_t>(n)].header) << "model " << n + 1;
            // The argument is not the file number: even the fragment of file 2 answers 0 for index
            // 2.
            EXPECT_EQ(entry(2, 0), 0u);
        }
    });
    // `rows` and `tables` are locals, so they must be taken out of use before the test returns. A
    // failed ASSERT in the lambda leaves just the lambda, and this line is still reached.
    Port::Fragments::Reset();
}

TEST_F(ModelLoading, ModelFileBecomesARelocatedFragmentWithItsLayoutsBuilt) {
    WithArena([&](MainPoolState* arena, void* staging) {
        BinArchive* archive = BinArchive_Open(MODEL_ARCHIVE_ROM, MODEL_ARCHIVE_ROM, 1, 1);
        ASSERT_NE(archive, nullptr);
        // File 1 is the model with modelId 2 and three parts.
        Fragment* fragment = LoadModelFile(arena, archive, 1, staging);
        ASSERT_NE(fragment, nullptr);
        EXPECT_EQ(Base(arena) + Used(arena), reinterpret_cast<u8*>(fragment) + fragment->sizeInRam)
            << "the arena ends at the fragment's RAM size";
        EXPECT_EQ(reinterpret_cast<u8*>(fragment)[fragment->sizeInRam - 1], 0) << "its cleared data is cleared";
        // Loading also enters the fragment under its id, which lets link addresses inside the
        // model be resolved to this memory.
        EXPECT_EQ(gFragments[kModelFragmentId].vaddr, reinterpret_cast<uintptr_t>(fragment));
        EXPECT_EQ(Port_VIsRaw(fragment), 1);

        // Needs a fragment that is already relocated. The default colour variant asks for no
        // change of colours.
        ModelLoadResult* model = Fragment_ProcessGeoLayout(arena, fragment, ModelColorVariant{});
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->modelId, 2);
        EXPECT_EQ(model->extra, 0x5A);
        EXPECT_EQ(model->nodeCount, 1);
        EXPECT_EQ(model->fragment, fragment);
        ASSERT_NE(model->modelRoot[0], nullptr);
        // The list of roots is closed by a null entry, here directly behind the single root.
        EXPECT_EQ(model->modelRoot[1], nullptr);
        auto* bank = reinterpret_cast<GeoTextureBankNode*>(model->modelRoot[0]);
        ASSERT_EQ(bank->node.type, GEO_NODE_TEXTURE_BANK);
        EXPECT_EQ(bank->modelFragment, fragment);
        int parts = 0;
        // Siblings form a ring: the last child points back to the first, not to null. The walk
        // therefore stops when the next node is the first child again; with three parts it counts
        // 1, 2, 3 and ends.
        for (GraphNode* n = bank->node.children; n != nullptr;) {
            parts++;
            n = n->nextSibling == bank->node.children ? nullptr : n->nextSibling;
        }
        EXPECT_EQ(parts, 3);
    });
}

TEST_F(ModelLoading, ColourVariantRecoloursTheBanksTexelsAndZeroLeavesThem) {
    WithArena([&](MainPoolState* arena, void* staging) {
        BinArchive* archive = BinArchive_Open(MODEL_ARCHIVE_ROM, MODEL_ARCHIVE_ROM, 1, 1);
        ModelColorVariant shift{};
        shift.hueShift = 120 * 64;
        for (const bool recolour : {false, true}) {
            // Each round loads a fresh copy of the file, so the recoloured round starts from the
            // original texels and not from those of the round before.
            Fragment* fragment = LoadModelFile(arena, archive, 0, staging);
            ASSERT_NE(fragment, nullptr);
            ASSERT_NE(Fragment_ProcessGeoLayout(arena, fragment, recolour ? shift : ModelColorVariant{}), nullptr);
            const u8* texels = reinterpret_cast<u8*>(fragment) + mModels[0].texels;
            const u8* original = mModels[0].bytes.data() + mModels[0].texels;
            for (int n = 0; n < 4; n++) {
                // The expected colour is worked out from the untouched image with the same colour
                // function, so this checks which texels are changed and in which byte order, not
                // the colour formula itself.
                const u16 want = recolour ? Color_AdjustRGB5551(TexelAt(original, n), shift) : TexelAt(original, n);
                EXPECT_EQ(TexelAt(texels, n), want) << "texel " << n << (recolour ? " recoloured" : " as loaded");
            }
        }
    });
}

TEST_F(ModelLoading, FragmentWhoseRamPassesItsArenaIsRefused) {
    WithArena(
        [&](MainPoolState* arena, void* staging) {
            BinArchive* archive = BinArchive_Open(MODEL_ARCHIVE_ROM, MODEL_ARCHIVE_ROM, 1, 1);
            Fakes::LogCapture log;
            EXPECT_EQ(BinArchive_LoadFileToPool(arena, archive, 0, staging, MODEL_STAGING_SIZE), nullptr);
            // The arena has 48 bytes more than the file, so the file's own bytes are not what
            // exceeds it; the log text tells this refusal from other null results.
            EXPECT_NE(log.Text().find("do not fit its arena"), std::string::npos);
        },
        static_cast<u32>(mModels[0].bytes.size()) + 32 + 16);
}

// Two models linked at the same console address are loaded at once; each still finds its own header.
TEST_F(ModelLoading, TwoLoadedModelsEachAnswerWithTheirOwnHeader) {
    WithArena([&](MainPoolState* arena, void* staging) {
        BinArchive* archive = BinArchive_Open(MODEL_ARCHIVE_ROM, MODEL_ARCHIVE_ROM, 1, 1);
        std::vector<DisplayObject*> objects;
        for (s32 file : {0, 2}) {
            Fragment* fragment = LoadModelFile(arena, archive, file, staging);
            ModelLoadResult* model = Fragment_ProcessGeoLayout(arena, fragment, ModelColorVariant{});
            ASSERT_NE(model, nullptr);
            DisplayObject* object = PlainModelPart(arena);
            // The model is found through the object's children, so the root has to be attached
            // before a header can be asked for.
            GraphNode_AppendChild(&object->node, model->modelRoot[0]);
            objects.push_back(object);
        }
        ModelHeaderInfo first{};
        ModelHeaderInfo second{};
        // The headers are read only after both loads. Both models share one fragment id and one
        // link address, so a lookup by id alone would give the same model twice; the answer must
        // come from the fragment behind each object.
        ASSERT_EQ(ModelData_ReadHeader(ModelAnim_GetAnimationRecord(objects[0], 0), &first), 1);
        ASSERT_EQ(ModelData_ReadHeader(ModelAnim_GetAnimationRecord(objects[1], 0), &second), 1);
        EXPECT_EQ(first.modelId, 1);
        EXPECT_EQ(second.modelId, 3);
        EXPECT_EQ(ModelAnim_GetAnimationRecord(objects[0], 1), nullptr) << "index 1 has no header";
    });
}

// Animations are selected by id from the bank of the object's loaded model.
TEST_F(ModelLoading, AnimationsAreBoundByIdFromTheModelsBank) {
    WithArena([&](MainPoolState* arena, void* staging) {
        BinArchive* archive = BinArchive_Open(MODEL_ARCHIVE_ROM, MODEL_ARCHIVE_ROM, 1, 1);
        Fragment* fragment = LoadModelFile(arena, archive, 2, staging);
        ModelLoadResult* model = Fragment_ProcessGeoLayout(arena, fragment, ModelColorVariant{});
        ASSERT_NE(model, nullptr);
        DisplayObject* object = PlainModelPart(arena);
        const auto* bytes = reinterpret_cast<u8*>(fragment);

        // Attaching the model is the precondition for binding; without it the call answers 0.
        EXPECT_EQ(ModelAnim_SetAnimation(object, 1), 0) << "no model under the object yet";
        GraphNode_AppendChild(&object->node, model->modelRoot[0]);
        EXPECT_EQ(ModelAnim_SetAnimation(object, 1), 1);
        // The track data is used in place: the pointer leads into the loaded fragment at the
        // offset the image records for track 1.
        EXPECT_EQ(reinterpret_cast<u8*>(object->transformAnim.data), bytes + mModels[2].transforms[1]);
        EXPECT_EQ(object->transformAnim.animationId, 1);
        EXPECT_EQ(object->transformAnim.speedFixed, 0x10000);
        EXPECT_EQ(ModelAnim_SetAnimation(object, 2), 0) << "two tracks only";
        EXPECT_EQ(object->transformAnim.animationId, 1) << "a refused id changes nothing";
        // An id of -1 also answers 0, but unlike an id past the end it unbinds the current track.
        EXPECT_EQ(ModelAnim_SetAnimation(object, -1), 0);
        EXPECT_EQ(object->transformAnim.data, nullptr);

        EXPECT_EQ(ModelAnim_SetEventTrack(object, 0), 1);
        EXPECT_EQ(reinterpret_cast<u8*>(object->eventTrack.data), bytes + mModels[2].events[0]);
        // A newly bound event track stands at frame -1, before its first frame, so an event on
        // frame 0 is still ahead.
        EXPECT_EQ(object->eventTrack.frame, -1);
        EXPECT_EQ(ModelAnim_SetEventTrack(object, 1), 0);
        EXPECT_EQ(ModelAnim_SetEventTrack(object, -1), 0);
        EXPECT_EQ(object->eventTrack.trackId, -1);
    });
}

TEST_F(ModelLoading, BattleAnimationFileGivesItsResourceTableWithLayoutsBuilt) {
    RunGame([&] {
        // Opens the archives that the load by number reads from; it must come before the first
        // load.
        VorpIcon_OpenModelArchives();
        ResourceTableEntry* table = BattleAnim_LoadResourceTable(0);
        ASSERT_NE(table, nullptr);
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(table[i].kind, RESOURCE_LAYOUT);
            // File 0 was built with first id 0x100 and two layouts, so the ids run 0x100, 0x101,
            // and each layout's value has been replaced by a pointer to its built root.
            EXPECT_EQ(table[i].id, 0x100 + i);
            auto* root = reinterpret_cast<GeoModelRootNode*>(table[i].value);
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(root->node.type, GEO_NODE_MODEL_ROOT);
            EXPECT_EQ(root->rootId, i);
        }
        EXPECT_EQ(table[2].kind, 7);
        EXPECT_EQ(table[2].id, 0x4444);
        // The top bit of this word is set, so a signed widening to 64 bits would give
        // 0xFFFFFFFFCAFEF00D.
        EXPECT_EQ(table[2].value, 0xCAFEF00Du) << "other kinds keep their value, widened without sign";
        EXPECT_EQ(table[3].kind, RESOURCE_END);
        // The archive holds two files, so number 5 is out of range.
        EXPECT_EQ(BattleAnim_LoadResourceTable(5), nullptr);
    });
}

TEST_F(ModelLoading, ResourceTableWithoutItsClosingEntryIsRefused) {
    WithArena([&](MainPoolState* arena, void*) {
        // Fills the whole block with the byte 0x07, so that none of its entries reads as the
        // closing one. The conversion must stop with a log line and not run on past the block.
        std::vector<u8> entries(64, 0x07);
        void* copy = MainPool_Alloc(64, MAIN_POOL_SIDE_LEFT);
        std::memcpy(copy, entries.data(), 64);
        Fakes::LogCapture log;
        EXPECT_EQ(Port_ConvertResourceTable(arena, copy), nullptr);
        EXPECT_NE(log.Text().find("no closing entry"), std::string::npos);
    });
}

TEST_F(ModelLoading, SynchronousModelLoadTakesTheFreeLeftSideAndGivesBackTheRest) {
    RunGame([&] {
        VorpIcon_OpenModelArchives();
        const s32 before = MainPool_GetAvailable();
        // This index counts from 1: index 3 is the third file, while 0 and 4 fall outside the
        // three models.
        ModelLoadResult* model = Model_LoadByArchiveIndex(3);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->modelId, 3);
        // While loading, the arena spans the free left side. If it were not shrunk afterwards, the
        // available amount would drop by far more than 0x10000 and leave no room for further
        // loads.
        EXPECT_GT(MainPool_GetAvailable(), before - 0x10000) << "the arena shrank to what it used";
        EXPECT_EQ(Model_LoadByArchiveIndex(4), nullptr) << "no fourth model";
        EXPECT_EQ(Model_LoadByArchiveIndex(0), nullptr);
    });
}

TEST_F(ModelLoading, CreatureLoadsTheModelOfItsSpecies) {
    RunGame([&] {
        VorpIcon_OpenModelArchives();
        BattleCrin crin{};
        // The species id serves directly as the 1-based archive index, so species 2 gets the
        // second model.
        crin.species.id = 2;
        ModelLoadResult* model = Model_LoadForVorplin(&crin);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->modelId, 2);
        crin.species.id = 0;
        EXPECT_EQ(Model_LoadForVorplin(&crin), nullptr) << "no species, no model";
        EXPECT_EQ(Model_LoadForVorplin(nullptr), nullptr);
    });
}

} // namespace
