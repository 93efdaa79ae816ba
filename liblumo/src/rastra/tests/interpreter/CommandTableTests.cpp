/*
 * Checks the command tables by opcode, name and handler, then runs commands one at a time to see
 * how their words are decoded. A CommandRow gives the table, the command words, the number of
 * payload pairs and an optional check. RunRow resets state, runs the command with its payloads and
 * a mark command behind it, and looks at two geometry mode bits: one shows that the list reached
 * the mark, the other that a payload was taken for a command. Rows of a test share one
 * interpreter, so state that RunRow does not reset carries over.
 */
#include "InterpreterFixture.h"

#include "fakes/LogCapture.h"
#include "rastra/interpreter/DispatchState.h"

#include <gmock/gmock.h>

#include <functional>
#include <map>
#include <string>

using namespace RastraTest;
using Rastra::UcodeHandler;

namespace {

// The names every table holds, opcode by opcode.
TEST(CommandTables, EveryOpcodeCarriesItsName) {
    const std::map<int, const char*> common = {
        {0x00, "G_SPNOOP"},
        {0x01, "G_MTX"},
        {0x03, "G_POPMEM"},
        {0x04, "G_VTX"},
        {0x06, "G_DL"},
        {0xB1, "G_TRI2"},
        {0xB2, "G_MODIFYVTX"},
        {0xB4, "mZdpHALF_1"},
        {0xB6, "G_CLEARGEOMETRYMODE"},
        {0xB7, "G_SETGEOMETRYMODE"},
        {0xB8, "G_ENDDL"},
        {0xB9, "G_SETOTHERMODE_L"},
        {0xBA, "G_SETOTHERMODE_H"},
        {0xBB, "G_TEXTURE"},
        {0xBC, "G_MOVEWORD"},
        {0xBD, "G_POPMTX"},
        {0xBE, "G_CULLDL"},
        {0xBF, "G_TRI1"},
        {0xC0, "G_NOOP"},
    };
    std::map<int, const char*> ex = common;
    ex[0xB5] = "G_QUAD";
    const std::map<int, const char*> ex2 = {
        {0x00, "G_NOOP"},
        {0x01, "G_VTX"},
        {0x02, "G_MODIFYVTX"},
        {0x03, "G_CULLDL"},
        {0x04, "G_BRANCH_Z"},
        {0x05, "G_TRI1"},
        {0x06, "G_TRI2"},
        {0x07, "G_QUAD"},
        {0xD7, "G_TEXTURE"},
        {0xD8, "G_POPMTX"},
        {0xD9, "G_GEOMETRYMODE"},
        {0xDA, "G_MTX"},
        {0xDB, "G_MOVEWORD"},
        {0xDC, "G_MOVEMEM"},
        {0xDE, "G_DL"},
        {0xDF, "G_ENDDL"},
        {0xE0, "G_SPNOOP"},
        {0xE1, "G_RDPHALF_1"},
        {0xE2, "G_SETOTHERMODE_L"},
        {0xE3, "G_SETOTHERMODE_H"},
    };
    // The same byte means different commands in different tables: 0xDA is G_OBJ_RECTANGLE_R here
    // and G_MTX in the EX2 table.
    const std::map<int, const char*> sprite = {
        {0x01, "G_OBJ_RECTANGLE"},   {0x09, "G_BG_1CYC"}, {0x0A, "G_BG_COPY"}, {0x0B, "G_OBJ_RENDERMODE"},
        {0xDA, "G_OBJ_RECTANGLE_R"}, {0xDE, "G_DL"},      {0xDF, "G_ENDDL"},
    };
    // 0x45, 0x46 and 0x4A lie in this range of opcodes but belong to the zdp table below.
    const std::map<int, const char*> kzr = {
        {0x20, "G_SETTIMG_KZR_HASH"}, {0x21, "G_SETFB"},
        {0x22, "G_RESETFB"},          {0x23, "G_SETTIMG_FB"},
        {0x24, "G_VTX_KZR_FILEPATH"}, {0x25, "G_SETTIMG_KZR_FILEPATH"},
        {0x26, "G_TRI1_KZR"},         {0x27, "G_DL_KZR_FILEPATH"},
        {0x28, "G_PUSHCD"},           {0x29, "G_MTX_KZR_FILEPATH"},
        {0x31, "G_DL_KZR_HASH"},      {0x32, "G_VTX_KZR_HASH"},
        {0x33, "G_MARKER"},           {0x34, "G_INVALTEXCACHE"},
        {0x35, "G_BRANCH_Z_KZR"},     {0x36, "G_MTX_KZR"},
        {0x37, "G_TEXRECT_WIDE"},     {0x38, "G_FILLWIDERECT"},
        {0x39, "G_SETGRAYSCALE"},     {0x3A, "G_EXTRAGEOMETRYMODE"},
        {0x3B, "G_COPYFB"},           {0x3C, "G_IMAGERECT"},
        {0x3D, "G_DL_INDEX"},         {0x3E, "G_READFB"},
        {0x3F, "G_REGBLENDEDTEX"},    {0x40, "G_SETINTENSITY"},
        {0x42, "KZR_G_MOVEMEM_HASH"}, {0x43, "G_PUSH_SHADER"},
        {0x44, "G_POP_SHADER"},       {0x47, "G_LOADBLOCK_WIDE"},
        {0x48, "G_VTX_WIDE"},         {0x49, "G_TRI1_WIDE"},
    };
    const std::map<int, const char*> zdp = {
        {0x45, "G_SETTILESIZE_INTERP"},
        {0x46, "G_SETTARGETINTERPINDEX"},
        {0x4A, "G_SETTILESIZE_LERP"},
        {0xE4, "G_TEXRECT"},
        {0xE5, "G_TEXRECTFLIP"},
        {0xE6, "mZdpLOADSYNC"},
        {0xE7, "mZdpPIPESYNC"},
        {0xE8, "mZdpTILESYNC"},
        {0xE9, "mZdpFULLSYNC"},
        {0xEA, "G_SETKEYGB"},
        {0xEB, "G_SETKEYR"},
        {0xEC, "G_SETCONVERT"},
        {0xED, "G_SETSCISSOR"},
        {0xEE, "G_SETPRIMDEPTH"},
        {0xEF, "mZdpSETOTHERMODE"},
        {0xF0, "G_LOADTLUT"},
        {0xF2, "G_SETTILESIZE"},
        {0xF3, "G_LOADBLOCK"},
        {0xF4, "G_LOADTILE"},
        {0xF5, "G_SETTILE"},
        {0xF6, "G_FILLRECT"},
        {0xF7, "G_SETFILLCOLOR"},
        {0xF8, "G_SETFOGCOLOR"},
        {0xF9, "G_SETBLENDCOLOR"},
        {0xFA, "G_SETPRIMCOLOR"},
        {0xFB, "G_SETENVCOLOR"},
        {0xFC, "G_SETCOMBINE"},
        {0xFD, "G_SETTIMG"},
        {0xFE, "G_SETZIMG"},
        {0xFF, "G_SETCIMG"},
    };
    const std::pair<const UcodeHandler*, const std::map<int, const char*>*> tables[] = {
        {&Rastra::rastraHandlers, &common},     {&Rastra::rastraexHandlers, &ex}, {&Rastra::rastraex2Handlers, &ex2},
        {&Rastra::sprastraexHandlers, &sprite}, {&Rastra::kzrHandlers, &kzr},     {&Rastra::zdpHandlers, &zdp},
    };
    for (const auto& [table, names] : tables) {
        // Goes through all 256 byte values, so an opcode missing from the names above must be
        // missing from the table too: a new handler needs an entry there. The counter is an int
        // because a uint8_t would wrap before reaching 256.
        for (int op = 0; op < 256; op++) {
            const auto it = names->find(op);
            if (it == names->end()) {
                EXPECT_FALSE(table->contains(static_cast<uint8_t>(op))) << std::hex << op;
            } else {
                ASSERT_TRUE(table->contains(static_cast<uint8_t>(op))) << std::hex << op;
                EXPECT_STREQ(table->at(static_cast<uint8_t>(op)).first, it->second);
                EXPECT_NE(table->at(static_cast<uint8_t>(op)).second, nullptr);
            }
        }
    }
    EXPECT_EQ(Rastra::ucode_handlers[0], &Rastra::rastraHandlers);
    EXPECT_EQ(Rastra::ucode_handlers[1], &Rastra::rastraHandlers);
    EXPECT_EQ(Rastra::ucode_handlers[3], &Rastra::rastraexHandlers);
}

using G = Rastra::Interpreter;
using A = Fakes::RecordingRenderingApi;

struct CommandRow {
    const char* name;
    // Becomes gDispatch.ucodeHandlerIndex; the rows here use 1, 2, 4 and 5, and RunRow picks the
    // mark command to suit.
    uint32_t set;
    uint64_t w0;
    uint64_t w1;
    // Number of word pairs after the command that its handler must consume itself. If it reads
    // fewer, a payload runs as a command; if it reads more, it swallows the mark.
    int payloads;
    // A null check still leaves RunRow's two geometry mode expectations, so the row at least tests
    // how many words the command takes.
    std::function<void(G&, A&)> check;
    // Runs after the shared reset, for a command that clears or replaces bits and needs some set
    // beforehand.
    std::function<void(G&)> before = nullptr;
};

// Static, because the command words carry plain addresses that must still be valid when the list
// runs. The differing coordinates tell which source vertex landed in a slot.
Rastra::RastraVtx sVerts[4] = {Vtx(10, 20, 0), Vtx(30, 40, 0), Vtx(-5, 7, 0), Vtx(1, 2, 3)};
Rastra::MtxS sDouble;
Rastra::RastraLight sLight;
const char sShaderPath[] = "__KZR__shaders/table";
const char sResourcePath[] = "some/resource";
class CommandWords : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        const float m2[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}};
        sDouble = ToMtx(m2);
        sLight = {};
        sLight.l.col[0] = 99;
        mIdentity = Identity();
        // With 0x4 the matrix goes to the projection, without it to the modelview; 0x2 loads
        // instead of multiplying.
        mGfx->GfxSpMatrix(0x4 | 0x2, mIdentity.m);
        mGfx->GfxSpMatrix(0x2, mIdentity.m);
    }

    // Runs [command, payloads..., mark, end]; a payload run as a command would set bit 20.
    void RunRow(const CommandRow& row) {
        // Vertices 0, 1 and 2 form a triangle at (0, 0), (0.5, 0) and (0, 0.5), which is in view
        // and has an area, so triangle rows have something to draw. It is rebuilt for each row
        // because vertex rows overwrite the slots.
        for (int i = 0; i < 4; i++) {
            Rastra::LoadedVertex& v = Zsp().loaded_vertices[i];
            v = {};
            v.x = i == 1 ? 0.5f : 0;
            v.y = i == 2 ? 0.5f : 0;
            v.w = 1;
            v.ortho = true;
            v.x_edge = NAN;
            Rastra::SetPositionCodes(Zsp(), i);
        }
        // Every row starts from identity matrices and cleared modes.
        mGfx->GfxSpMatrix(0x4 | 0x2, mIdentity.m);
        mGfx->GfxSpMatrix(0x2, mIdentity.m);
        Zdp().other_mode_l = Zdp().other_mode_h = 0;
        Rastra::gDispatch.ucodeHandlerIndex = row.set;
        // Has to follow the resets above, which would wipe the mode bits it sets.
        if (row.before) {
            row.before(*mGfx);
        }
        DisplayList dl;
        dl.Add(row.w0, row.w1);
        for (int i = 0; i < row.payloads; i++) {
            // To the EX2 table this is G_GEOMETRYMODE: 0xFFFFFF keeps the present bits and the
            // second word sets bit 20, so a payload left unread leaves a trace. The rows with
            // payloads all use set 4.
            dl.Add(0xD9FFFFFF, 1u << 20);
        }
        const bool rastraSet = row.set <= 3;
        if (rastraSet) {
            dl.Op(0xB7, 0, 1); // G_SETGEOMETRYMODE
            dl.Op(0xB8);
        } else if (row.set == 5) {
            // The sprite table has no 0xD9, so 0xDD first switches to table 4, where the mark can
            // run.
            dl.Op(0xDD, 4);
            dl.Op(0xD9, 0xFFFFFF, 1);
            dl.End();
        } else {
            dl.Op(0xD9, 0xFFFFFF, 1);
            dl.End();
        }
        mApi.Clear();
        // Clears only the two bits used as signals; a bit set by before, such as 0x10 for
        // G_CLEARGEOMETRYMODE, has to survive until the command runs.
        Zsp().geometry_mode &= ~((1u << 20) | 1u);
        Run(dl);
        // Fails if the command ended the list or read so many pairs that it swallowed the mark.
        EXPECT_EQ(Zsp().geometry_mode & 1u, 1u) << row.name << ": the command after it did not run";
        EXPECT_EQ(Zsp().geometry_mode & (1u << 20), 0u) << row.name << ": a payload ran as a command";
        if (row.check) {
            row.check(*mGfx, mApi);
        }
        // The index is global, so it goes back to EX2 before other code runs a list.
        Rastra::gDispatch.ucodeHandlerIndex = 4;
    }

    template <size_t N> void RunRows(const CommandRow (&rows)[N]) {
        Fakes::LogCapture quiet;
        for (const CommandRow& row : rows) {
            SCOPED_TRACE(row.name);
            // Checks compare with totals such as 1 or 2, so the count must start at zero for each
            // row.
            mApi.mTrianglesDrawn = 0;
            RunRow(row);
        }
    }

    Rastra::MtxS mIdentity{};
};

// The opcode is widened before the shift: as an int, 0xD9 << 24 would come out negative and fill
// the upper 32 bits with ones.
uint64_t Op(uint8_t op, uint32_t low = 0) {
    return (uint64_t{op} << 24) | low;
}

// The mode rows store 32 - shift - length and length - 1. For G_SETOTHERMODE_L, 29 and 1 give
// length 2 and shift 1, so bits 1 and 2 of all ones are replaced by 0x2, leaving 0xFFFFFFFB. For
// G_SETOTHERMODE_H, 10 and 1 give length 2 and shift 20, and the 0x3000 outside that field stays.
TEST_F(CommandWords, EveryRastraEx2CommandDecodesItsWords) {
    // Vertex indices are stored doubled, hence the shifts by 1, 9 and 17. G_VTX holds the count 2
    // and the end index 4, so it fills slots 2 and 3, and slot 3 gets the second source vertex
    // with y = 40. The ^ 1 in G_MTX is there because this set stores the push bit inverted. For
    // G_MOVEMEM the offset 6 counts 8-byte units: 48 bytes, or two entries of 24, skip the look-at
    // pair and reach light 0.
    const CommandRow rows[] = {
        {"EX2 G_NOOP anchor", 4, Op(0x00, 0x52 << 16 | 3), 0, 0,
         [](G&, A&) { EXPECT_EQ(Rastra::gRunFlags.anchor, 2); }},
        {"EX2 G_VTX", 4, Op(0x01, 2 << 12 | 4 << 1), Ptr(sVerts), 0,
         [](G& g, A&) { EXPECT_EQ(g.mZsp->loaded_vertices[3].y, 40.0f); }},
        {"EX2 G_MODIFYVTX", 4, Op(0x02, 0x14 << 16 | 5 << 1), 0x00100020, 0,
         [](G& g, A&) {
             EXPECT_EQ(g.mZsp->loaded_vertices[5].u, 16.0f);
             EXPECT_EQ(g.mZsp->loaded_vertices[5].v, 32.0f);
         }},
        {"EX2 G_CULLDL", 4, Op(0x03), 0, 0, nullptr},
        {"EX2 G_BRANCH_Z", 4, Op(0x04, 0), 0, 0, nullptr},
        {"EX2 G_TRI1", 4, Op(0x05, 0 << 17 | 1 << 9 | 2 << 1), 0, 0,
         [](G&, A& a) { EXPECT_EQ(a.mTrianglesDrawn, 1u); }},
        {"EX2 G_TRI2", 4, Op(0x06, 0 << 17 | 1 << 9 | 2 << 1), 2 << 17 | 1 << 9 | 0 << 1, 0,
         [](G&, A& a) {
             // Both triangles go out in one draw, so the last draw holds two; the assertion keeps
             // back() off an empty list.
             ASSERT_FALSE(a.mDrawTriangles.empty());
             EXPECT_EQ(a.mDrawTriangles.back(), 2u);
         }},
        {"EX2 G_QUAD", 4, Op(0x07, 0 << 17 | 1 << 9 | 2 << 1), 2 << 17 | 1 << 9 | 0 << 1, 0,
         [](G&, A& a) {
             ASSERT_FALSE(a.mDrawTriangles.empty());
             EXPECT_EQ(a.mDrawTriangles.back(), 2u);
         }},
        {"EX2 G_TEXTURE", 4, Op(0xD7, 2 << 8 | 1 << 1), 0x80004000, 0,
         [](G& g, A&) {
             EXPECT_EQ(g.mZsp->texture_scaling_factor.s, 0x8000);
             EXPECT_EQ(g.mZsp->texture_scaling_factor.t, 0x4000);
             EXPECT_EQ(g.mZdp->first_tile_index, 2);
         }},
        {"EX2 G_POPMTX", 4, Op(0xD8), 64, 0, [](G& g, A&) { EXPECT_EQ(g.mZsp->modelview_matrix_stack_size, 0); }},
        {"EX2 G_GEOMETRYMODE", 4, Op(0xD9, 0), 0x10, 0, [](G& g, A&) { EXPECT_NE(g.mZsp->geometry_mode & 0x10, 0u); }},
        {"EX2 G_MTX", 4, Op(0xDA, (0x4 | 0x2) ^ 1), Ptr(&sDouble), 0,
         [](G& g, A&) { EXPECT_EQ(g.mZsp->P_matrix[0][0], 2.0f); }},
        {"EX2 G_MOVEWORD fog", 4, Op(0xDB, 8 << 16), 0x00050006, 0,
         [](G& g, A&) {
             EXPECT_EQ(g.mZsp->fog_mul, 5);
             EXPECT_EQ(g.mZsp->fog_offset, 6);
         }},
        {"EX2 G_MOVEMEM light", 4, Op(0xDC, 6 << 8 | 10), Ptr(&sLight), 0,
         [](G& g, A&) { EXPECT_EQ(g.mZsp->current_lights[0].l.col[0], 99); }},
        {"EX2 G_SPNOOP preserve", 4, Op(0xE0, 0x51 << 16 | 1), 0, 0,
         [](G&, A&) { EXPECT_TRUE(Rastra::gRunFlags.preserveNextColorImage); }},
        {"EX2 G_RDPHALF_1", 4, Op(0xE1), 0x1234, 0, [](G& g, A&) { EXPECT_EQ(g.mRun.mRdpHalf1, 0x1234u); }},
        {"EX2 G_SETOTHERMODE_L", 4, Op(0xE2, 29 << 8 | 1), 0x2, 0,
         [](G& g, A&) { EXPECT_EQ(g.mZdp->other_mode_l, 0xFFFFFFFBu); },
         [](G& g) { g.mZdp->other_mode_l = 0xFFFFFFFF; }},
        {"EX2 G_SETOTHERMODE_H", 4, Op(0xE3, 10 << 8 | 1), 1 << 20, 0,
         [](G& g, A&) { EXPECT_EQ(g.mZdp->other_mode_h, 0x00100000u | 0x3000u); },
         [](G& g) { g.mZdp->other_mode_h = 0x00303000; }},
    };
    RunRows(rows);
}

// This set packs the same commands differently: the mode rows give shift and length as they are,
// so 3 and 2 cover bits 3 and 4, and 20 and 2 cover bits 20 and 21. The matrix flags differ too,
// with projection as 1 where EX2 has 4.
TEST_F(CommandWords, EveryRastraCommandDecodesItsWords) {
    // G_VTX starts at slot 4 and reads 32 bytes, two vertices of 16, so slot 5 holds the second
    // one with x = 30. G_TRI1 stores indices times ten, so 10, 20 and 0 are vertices 1, 2 and 0,
    // while G_TRI2 stores them doubled. The light count comes as 32 per light: 3 << 5 is 96,
    // giving 3.
    const CommandRow rows[] = {
        {"R G_SPNOOP", 1, Op(0x00), 0, 0, nullptr},
        {"R G_MTX", 1, Op(0x01, 0x3 << 16), Ptr(&sDouble), 0,
         [](G& g, A&) { EXPECT_EQ(g.mZsp->P_matrix[1][1], 2.0f); }},
        {"R G_POPMEM look-at", 1, Op(0x03, 0x82 << 16), Ptr(&sLight), 0,
         [](G& g, A&) { EXPECT_EQ(g.mZsp->lookat[0].col[0], 99); }},
        {"R G_VTX", 1, Op(0x04, 4 << 16 | 32), Ptr(sVerts), 0,
         [](G& g, A&) { EXPECT_EQ(g.mZsp->loaded_vertices[5].x, 30.0f * 1.0f); }},
        {"R G_TRI2", 1, Op(0xB1, 0 << 17 | 1 << 9 | 2 << 1), 2 << 17 | 1 << 9, 0,
         [](G&, A& a) { EXPECT_EQ(a.mTrianglesDrawn, 2u); }},
        {"R G_MODIFYVTX", 1, Op(0xB2, 7 << 1), 0x00030004, 0,
         [](G& g, A&) { EXPECT_EQ(g.mZsp->loaded_vertices[7].u, 3.0f); }},
        {"R mZdpHALF_1", 1, Op(0xB4), 0, 0, nullptr},
        {"R G_CLEARGEOMETRYMODE", 1, Op(0xB6), 0x10, 0, [](G& g, A&) { EXPECT_EQ(g.mZsp->geometry_mode & 0x10, 0u); },
         [](G& g) { g.mZsp->geometry_mode = 0x10; }},
        {"R G_SETGEOMETRYMODE", 1, Op(0xB7), 0x40, 0, [](G& g, A&) { EXPECT_NE(g.mZsp->geometry_mode & 0x40, 0u); }},
        {"R G_SETOTHERMODE_L", 1, Op(0xB9, 3 << 8 | 2), 0x8, 0,
         [](G& g, A&) { EXPECT_EQ(g.mZdp->other_mode_l, 0x8u); }},
        {"R G_SETOTHERMODE_H", 1, Op(0xBA, 20 << 8 | 2), 0x200000, 0,
         [](G& g, A&) { EXPECT_EQ(g.mZdp->other_mode_h, 0x200000u); }, [](G& g) { g.mZdp->other_mode_h = 0x300000; }},
        {"R G_TEXTURE", 1, Op(0xBB, 1 << 8 | 1), 0xFFFF0001, 0,
         [](G& g, A&) { EXPECT_EQ(g.mZdp->first_tile_index, 1); }},
        {"R G_MOVEWORD lights", 1, Op(0xBC, 2), 3 << 5, 0, [](G& g, A&) { EXPECT_EQ(g.mZsp->current_num_lights, 3); }},
        {"R G_POPMTX", 1, Op(0xBD), 0, 0, [](G& g, A&) { EXPECT_EQ(g.mZsp->modelview_matrix_stack_size, 0); }},
        {"R G_CULLDL", 1, Op(0xBE), 0, 0, nullptr},
        {"R G_TRI1", 1, Op(0xBF), 10 << 16 | 20 << 8 | 0, 0, [](G&, A& a) { EXPECT_EQ(a.mTrianglesDrawn, 1u); }},
        {"R G_NOOP", 1, Op(0xC0), 0, 0, nullptr},
    };
    RunRows(rows);
}

TEST_F(CommandWords, EveryRastraExAndSpriteCommandDecodesItsWords) {
    // G_VTX starts at slot 2 with a count of 2, so slot 3 gets the second source vertex, x = 30.
    // The sprite rows have zero operands and no check: they test that the command takes no payload
    // and lets the list go on.
    const CommandRow rows[] = {
        {"EX G_VTX", 2, Op(0x04, 2 << 17 | 2 << 10), Ptr(sVerts), 0,
         [](G& g, A&) { EXPECT_EQ(g.mZsp->loaded_vertices[3].x, 30.0f); }},
        {"EX G_QUAD", 2, Op(0xB5), 0u << 17 | 1u << 9 | 2u << 1 | 3u << 25, 0,
         [](G&, A& a) {
             // G_QUAD has all four indices in the second word, the fourth from bit 25 up, and
             // comes out as two triangles in one draw.
             ASSERT_FALSE(a.mDrawTriangles.empty());
             EXPECT_EQ(a.mDrawTriangles.back(), 2u);
         }},
        {"EX G_TRI1", 2, Op(0xBF), 0 << 17 | 1 << 9 | 2 << 1, 0, [](G&, A& a) { EXPECT_EQ(a.mTrianglesDrawn, 1u); }},
        // SprastraEX
        {"S G_OBJ_RECTANGLE", 5, Op(0x01), 0, 0, nullptr},
        {"S G_BG_1CYC", 5, Op(0x09), 0, 0, nullptr},
        {"S G_BG_COPY", 5, Op(0x0A), 0, 0, nullptr},
        {"S G_OBJ_RENDERMODE", 5, Op(0x0B), 0, 0, nullptr},
        {"S G_OBJ_RECTANGLE_R", 5, Op(0xDA), 0, 0, nullptr},
    };
    RunRows(rows);
}

TEST_F(CommandWords, EveryDisplayProcessorCommandDecodesItsWords) {
    // Scissor edges are in quarter pixels: 1280 is 320 pixels, and the expected 640 is twice that
    // after scaling. G_SETPRIMDEPTH takes the upper half of its word, and 0xFFFF has to end as the
    // 15-bit 0x7FFF.
    const CommandRow rows[] = {
        {"G_SETTILESIZE_INTERP", 4, Op(0x45), 0, 2, nullptr},
        {"G_SETTARGETINTERPINDEX", 4, Op(0x46), 3, 0,
         [](G& g, A&) { EXPECT_EQ(g.mCycle.mInterpolationIndexTarget, 3); }},
        {"G_SETTILESIZE_LERP", 4, Op(0x4A), 0, 4, nullptr},
        {"G_TEXRECT", 4, Op(0xE4), 0, 2, nullptr},
        {"G_TEXRECTFLIP", 4, Op(0xE5), 0, 2, nullptr},
        {"mZdpLOADSYNC", 4, Op(0xE6), 0, 0, nullptr},
        {"mZdpPIPESYNC", 4, Op(0xE7), 0, 0, nullptr},
        {"mZdpTILESYNC", 4, Op(0xE8), 0, 0, nullptr},
        {"mZdpFULLSYNC", 4, Op(0xE9), 0, 0, nullptr},
        {"G_SETKEYGB", 4, Op(0xEA), 0x11223344, 0,
         [](G& g, A&) {
             EXPECT_EQ(g.mZdp->key_center.g, 0x11);
             EXPECT_EQ(g.mZdp->key_scale.b, 0x44);
         }},
        {"G_SETKEYR", 4, Op(0xEB), 0x5566, 0,
         [](G& g, A&) {
             EXPECT_EQ(g.mZdp->key_center.r, 0x55);
             EXPECT_EQ(g.mZdp->key_scale.r, 0x66);
         }},
        {"G_SETCONVERT", 4, Op(0xEC, 0x100 << 13 | 0x0FF << 4 | 0x8), 0x100 << 18 | 0x1FF << 9 | 0x100, 0,
         [](G& g, A&) {
             // Six signed nine-bit values, so 0x100 is -256 and 0x1FF is -1. The third straddles
             // the words: its upper four bits are the low bits of the first word and its lower
             // five the top of the second, so 0x8 becomes 0x8 << 5 = 0x100.
             EXPECT_EQ(g.mZdp->convert_k[0], -256);
             EXPECT_EQ(g.mZdp->convert_k[1], 255);
             EXPECT_EQ(g.mZdp->convert_k[2], -256);
             EXPECT_EQ(g.mZdp->convert_k[3], -256);
             EXPECT_EQ(g.mZdp->convert_k[4], -1);
             EXPECT_EQ(g.mZdp->convert_k[5], -256);
         }},
        {"G_SETSCISSOR", 4, Op(0xED, 0), 1280 << 12 | 960, 0, [](G& g, A&) { EXPECT_EQ(g.mZdp->scissor.width, 640u); }},
        {"G_SETPRIMDEPTH", 4, Op(0xEE), 0xFFFF0000, 0, [](G& g, A&) { EXPECT_EQ(g.mZdp->prim_depth, 0x7FFF); }},
        {"mZdpSETOTHERMODE", 4, Op(0xEF, 0x123456), 0x89ABCDEF, 0,
         [](G& g, A&) {
             // The mask drops the opcode byte: only the low 24 bits of the first word belong to
             // the mode, here 0x123456.
             EXPECT_EQ(g.mZdp->other_mode_h, 0xEF123456u & 0xFFFFFF);
             EXPECT_EQ(g.mZdp->other_mode_l, 0x89ABCDEFu);
         }},
        {"G_LOADTLUT", 4, Op(0xF0), 0, 0, nullptr},
        {"G_SETTILESIZE", 4, Op(0xF2, 4 << 12 | 8), 3u << 24 | 124 << 12 | 60, 0,
         [](G& g, A&) {
             // Coordinates stay in the quarter-texel units of the command: 4 and 60 are not
             // divided down to 1 and 15.
             EXPECT_EQ(g.mZdp->texture_tile[3].uls, 4.0f);
             EXPECT_EQ(g.mZdp->texture_tile[3].lrt, 60.0f);
             EXPECT_TRUE(g.mZdp->textures_changed[1]);
         }},
        {"G_LOADBLOCK", 4, Op(0xF3), 0, 0, nullptr},
        {"G_LOADTILE", 4, Op(0xF4), 0, 0, nullptr},
        {"G_SETTILE", 4, Op(0xF5, 2 << 21 | 1 << 19 | 4 << 9 | 256),
         5u << 24 | 3 << 20 | 1 << 18 | 5 << 14 | 2 << 10 | 0 << 8 | 0 << 4 | 1, 0,
         [](G& g, A&) {
             const Rastra::TileState& t = g.mZdp->texture_tile[5];
             EXPECT_EQ(t.fmt, 2);
             EXPECT_EQ(t.siz, 1);
             // The line is given in 8-byte words: 4 * 8 = 32.
             EXPECT_EQ(t.line_size_bytes, 32u);
             EXPECT_EQ(t.tmem, 256);
             // Word 256 is the middle of the 512-word texture memory, so it counts as the second
             // half, index 1.
             EXPECT_EQ(t.tmem_index, 1);
             EXPECT_EQ(t.palette, 3);
             EXPECT_EQ(t.cmt, 1);
             EXPECT_EQ(t.maskt, 5);
             EXPECT_EQ(t.shiftt, 2);
             EXPECT_EQ(t.cms, 2); // wrap without a mask clamps
             EXPECT_EQ(t.shifts, 1);
         }},
        {"G_FILLRECT", 4, Op(0xF6), 0, 0, nullptr},
        {"G_SETFILLCOLOR", 4, Op(0xF7), 0xFFFF, 0, [](G& g, A&) { EXPECT_EQ(g.mZdp->fill_color.a, 255); }},
        {"G_SETFOGCOLOR", 4, Op(0xF8), 0x01020304, 0, [](G& g, A&) { EXPECT_EQ(g.mZdp->fog_color.g, 2); }},
        {"G_SETBLENDCOLOR", 4, Op(0xF9), 0x01020304, 0, [](G& g, A&) { EXPECT_EQ(g.mZdp->blend_color.b, 3); }},
        {"G_SETPRIMCOLOR", 4, Op(0xFA, 0x0580), 0x01020304, 0,
         [](G& g, A&) {
             EXPECT_EQ(g.mZdp->prim_lod_fraction, 0x80);
             EXPECT_EQ(g.mZdp->prim_color.a, 4);
         }},
        {"G_SETENVCOLOR", 4, Op(0xFB), 0x01020304, 0, [](G& g, A&) { EXPECT_EQ(g.mZdp->env_color.r, 1); }},
        {"G_SETCOMBINE", 4, 0xFCFFFFFF, 0xFFFE793C, 0,
         [](G& g, A&) { EXPECT_EQ(g.mZdp->combine_mode, 0x9ff9fff9ff9fffULL); }},
        {"G_SETTIMG", 4, Op(0xFD, 0 << 21 | 2 << 19 | 31), Ptr(sVerts), 0,
         [](G& g, A&) {
             // The command stores the width less one: 31 stands for 32.
             EXPECT_EQ(g.mZdp->texture_to_load.width, 32u);
             EXPECT_EQ(g.mZdp->texture_to_load.siz, 2);
             EXPECT_EQ(g.mZdp->texture_to_load.addr, reinterpret_cast<const uint8_t*>(sVerts));
         }},
        {"G_SETZIMG", 4, Op(0xFE), Ptr(sVerts), 0, [](G& g, A&) { EXPECT_EQ(g.mZdp->z_buf_address, sVerts); }},
        {"G_SETCIMG", 4, Op(0xFF), Ptr(sVerts), 0, nullptr},
    };
    RunRows(rows);
}

// Order matters for the shader rows: G_POP_SHADER comes after G_PUSH_SHADER and so finds one to
// pop, and the expected size of 1 relies on no earlier row pushing a shader.
TEST_F(CommandWords, EveryExtensionCommandDecodesItsWords) {
    // Commands that name a resource by hash take one further pair, as does G_VTX_KZR_FILEPATH; the
    // other FILEPATH commands take none. G_EXTRAGEOMETRYMODE starts with bit 0 set and a keep mask
    // of 0, so just the new bit 1 is left. G_VTX_WIDE has count 1 and end index 1, which fills
    // slot 0.
    const CommandRow rows[] = {
        {"G_SETTIMG_KZR_HASH", 4, Op(0x20), 0, 1, nullptr},
        {"G_SETFB", 4, Op(0x21), 1, 0, nullptr},
        {"G_RESETFB", 4, Op(0x22), 0, 0, nullptr},
        {"G_SETTIMG_FB", 4, Op(0x23), 4, 0, [](G&, A& a) { EXPECT_EQ(a.Calls("SelectTextureFb").size(), 1u); }},
        {"G_VTX_KZR_FILEPATH", 4, Op(0x24), Ptr(sResourcePath), 1, nullptr},
        {"G_SETTIMG_KZR_FILEPATH", 4, Op(0x25), Ptr(sResourcePath), 0, nullptr},
        {"G_TRI1_KZR", 4, Op(0x26, 0), 1 << 16 | 2, 0, [](G&, A& a) { EXPECT_EQ(a.mTrianglesDrawn, 1u); }},
        {"G_DL_KZR_FILEPATH", 4, Op(0x27), Ptr(sResourcePath), 0, nullptr},
        {"G_PUSHCD", 4, Op(0x28), Ptr(sResourcePath), 0, nullptr},
        {"G_MTX_KZR_FILEPATH", 4, Op(0x29), Ptr(sResourcePath), 0, nullptr},
        {"G_DL_KZR_HASH", 4, Op(0x31), 0, 1, nullptr},
        {"G_VTX_KZR_HASH", 4, Op(0x32), 0, 1, nullptr},
        {"G_MARKER", 4, Op(0x33), 0, 1, [](G& g, A&) { EXPECT_FALSE(g.mRun.mMarkerOn); }},
        {"G_INVALTEXCACHE", 4, Op(0x34), 0, 0, nullptr},
        {"G_BRANCH_Z_KZR", 4, Op(0x35), 0, 1, nullptr},
        {"G_MTX_KZR", 4, Op(0x36), 0, 1, nullptr},
        {"G_TEXRECT_WIDE", 4, Op(0x37), 0, 2, nullptr},
        {"G_FILLWIDERECT", 4, Op(0x38), 0, 1, nullptr},
        {"G_SETGRAYSCALE", 4, Op(0x39), 1, 0, [](G& g, A&) { EXPECT_TRUE(g.mZdp->grayscale); }},
        {"G_EXTRAGEOMETRYMODE", 4, Op(0x3A, 0), 2, 0, [](G& g, A&) { EXPECT_EQ(g.mZsp->extra_geometry_mode, 2u); },
         [](G& g) { g.mZsp->extra_geometry_mode = 1; }},
        {"G_COPYFB", 4, Op(0x3B), 0, 0, nullptr},
        {"G_IMAGERECT", 4, Op(0x3C), 0, 2, nullptr},
        {"G_DL_INDEX", 4, Op(0x3D), 0, 0, nullptr},
        {"G_READFB", 4, Op(0x3E), 0, 1, nullptr},
        {"G_REGBLENDEDTEX", 4, Op(0x3F), Ptr(sResourcePath), 1, nullptr},
        {"G_SETINTENSITY", 4, Op(0x40), 0x0A0B0C0D, 0, [](G& g, A&) { EXPECT_EQ(g.mZdp->grayscale_color.a, 0x0D); }},
        {"KZR_G_MOVEMEM_HASH", 4, Op(0x42), 0, 1, nullptr},
        {"G_PUSH_SHADER", 4, Op(0x43), Ptr(sShaderPath), 0,
         [](G& g, A&) { EXPECT_EQ(g.mShading.mShaders.size(), 1u); }},
        {"G_POP_SHADER", 4, Op(0x44), 0, 0, nullptr},
        {"G_LOADBLOCK_WIDE", 4, Op(0x47), 0, 1, nullptr},
        {"G_VTX_WIDE", 4, Op(0x48, 1 << 12 | 1 << 1), Ptr(sVerts), 0,
         [](G& g, A&) { EXPECT_EQ(g.mZsp->loaded_vertices[0].x, 10.0f); }},
        {"G_TRI1_WIDE", 4, Op(0x49, 0 << 17 | 1 << 9 | 2 << 1), 0, 0,
         [](G&, A& a) { EXPECT_EQ(a.mTrianglesDrawn, 1u); }},
    };
    RunRows(rows);
}

} // namespace
