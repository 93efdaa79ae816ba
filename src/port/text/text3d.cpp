/*
 * Replaces the models of the game's 3D title words with extruded meshes of the translated text.
 * Port_Text3D_Build measures the original glyph lists, lays the font's outlines out over the same
 * space, shares the glyphs among the word's parts, and registers one mesh per part under the
 * address of the list it stands in for. While drawing, Port_Text3D_Replacement looks an address up
 * and returns the new list, or null to keep the original. Port_Text3D_Clear ends the replacements
 * but parks their memory, which a later build frees. All of it shares one state object.
 */
#include "port/text/text3d.h"

#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"
#include "lumo_box/Utf8.h"
#include "port/gfx/gfx_translate.h"
#include "port/text/outline_font.h"
#include "port/text/text3d_mesh.h"
#include "port/text/text_lookup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Port::Text3D {
namespace {

constexpr const char* kFontPath = "assets/font/text3d_subset.otf";
// Bounds the walk over a list in which no end command turns up.
constexpr int kMaxProfileCommands = 4096;
// Addresses below 4 GiB are taken as the game's 32-bit links and those from there up as host
// pointers. ReadProfile follows only the latter, and the replacement map holds only the former.
constexpr uintptr_t kHostAddressFloor = 0x100000000ull;

// Prints how each 3D title word is built.
constinit Lumo::EnvSwitch sLogSwitch("PORT_TEXT3D_LOG");

// Bounds and depths of one glyph list, in its own model units. The bounds start inverted so that
// the first vertex sets both ends, and they mean nothing until ok is true.
struct Profile {
    bool ok = false;
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    float zFace = 0;
    float zWall = 0;
};

// One glyph's shapes and ink bounds in font units, with its place along the line already added to
// x.
struct Placed {
    std::vector<Shape> shapes;
    float x0, x1, y0, y1;
};

// A small display list that draws a follower under a matrix of its own. gfx[0] holds the address
// of mtx in the same object, so a Follower must not be copied or moved once filled; it lives
// behind a unique_ptr for that reason.
struct Follower {
    alignas(8) int32_t mtx[16] = {}; // a console fixed-point matrix
    Gfx gfx[4] = {};
    uint32_t link = 0;
};

// Bounds of several parts together, with their scale and position applied. height is the tallest
// single part, not top - bottom, so parts set at different heights do not make the letters larger.
struct Extent {
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f, height = 0;
};

// Maps font units to the word's space: x * ux + originX and y * uy + baseline. The remaining
// values serve the bevel, the followers and the log.
struct Layout {
    float ux, uy, originX, baseline, sx, uniform, followerShift, width, avail;
};

// Touched by console threads only, one at a time (no lock): builds and clears in the versus scene, lookups while
// its scene graph is drawn.
struct Text3DState {
    // Keyed by the 32-bit link of the original list. The pointers here and in followerOf are not
    // owned: they lead into live and followers, so the maps must be emptied before that memory is
    // freed.
    std::unordered_map<uint32_t, Gfx*> replacements;
    std::unordered_map<uint32_t, Follower*> followerOf;
    std::vector<std::unique_ptr<Follower>> followers;
    // Followers and meshes no longer registered but kept alive, since a list handed out earlier
    // may still point at them.
    std::vector<std::unique_ptr<Follower>> retiredFollowers;
    std::vector<std::unique_ptr<Built>> live;
    bool fontTried = false;
    Text::OutlineFont font;
    std::vector<std::unique_ptr<Built>> retired;
    bool any = false;
    Port3DTranslateMatrix translate = nullptr;
    bool operator==(const Text3DState&) const = default;
};

// A static inside the function is built on first use, so the registration below can reach it
// during static initialisation.
Text3DState& TheText3DState() {
    static Text3DState state;
    return state;
}

[[maybe_unused]] const bool kText3DRegistered = Lumo::StateRecords::Register("3D words", TheText3DState());

// The font is loaded once. A failure is remembered too, so later words neither read the file nor
// print the message again until Reset.
bool FontReady(Text3DState& s) {
    if (!s.fontTried) {
        s.fontTried = true;
        std::string where;
        std::string why;
        switch (Text::LoadOutlineFont(kFontPath, s.font, where, why)) {
        case Text::FontLoad::Missing:
            std::fprintf(stderr, "[text3d] %s not found: 3D words stay in the original\n", where.c_str());
            break;
        case Text::FontLoad::NotAFont:
            std::fprintf(stderr, "[text3d] %s: not a font\n", where.c_str());
            break;
        case Text::FontLoad::Loaded:
            break;
        }
    }
    return s.font.ok;
}

Profile ReadProfile(uint32_t link) {
    Profile profile;
    const auto* g = static_cast<const Gfx*>(Port_GfxPrepareDL(link));
    // Null or the unchanged link means that the list could not be resolved to host memory.
    if (g == nullptr || reinterpret_cast<uintptr_t>(g) == link) {
        return profile;
    }
    std::vector<float> depths;
    for (int i = 0; i < kMaxProfileCommands; i++) {
        const uint32_t op = static_cast<uint32_t>(g[i].w0 >> 24 & 0xFF);
        if (op == 0xDF) {
            break;
        }
        // Commands other than vertex loads are passed over and called lists are not entered, so
        // only vertices loaded by this list itself count.
        if (op != 0x01) {
            continue;
        }
        const int n = static_cast<int>(g[i].w0 >> 12 & 0xFF);
        if (n <= 0 || g[i].w1 < kHostAddressFloor) {
            continue;
        }
        const auto* v = reinterpret_cast<const Vtx*>(g[i].w1);
        for (int k = 0; k < n; k++) {
            profile.x0 = std::min(profile.x0, static_cast<float>(v[k].v.ob[0]));
            profile.x1 = std::max(profile.x1, static_cast<float>(v[k].v.ob[0]));
            profile.y0 = std::min(profile.y0, static_cast<float>(v[k].v.ob[1]));
            profile.y1 = std::max(profile.y1, static_cast<float>(v[k].v.ob[1]));
            // The absolute value makes the front and back of the model count as one depth.
            depths.push_back(std::abs(static_cast<float>(v[k].v.ob[2])));
        }
        profile.ok = true;
    }
    if (!depths.empty()) {
        std::sort(depths.begin(), depths.end());
        profile.zFace = depths.back();
        // The depths are sorted, so the last one more than 0.5 below the face is the next level
        // down: for 0, 8, 8, 10 the face is 10 and the wall 8. Where no such level lies above
        // zero, as in 0, 10, the wall becomes 0.8 * 10 = 8.
        float wall = -1;
        for (const float d : depths) {
            if (d < profile.zFace - 0.5f) {
                wall = d;
            }
        }
        profile.zWall = wall > 0 ? wall : 0.8f * profile.zFace;
    }
    return profile;
}

// Applies the slot's scale and position to the part's bounds. The scales are taken as positive; a
// negative one would swap left and right.
void Widen(Extent& e, const Port3DTextSlot& slot, const Profile& p) {
    e.left = std::min(e.left, p.x0 * slot.scaleX + slot.x);
    e.right = std::max(e.right, p.x1 * slot.scaleX + slot.x);
    e.bottom = std::min(e.bottom, p.y0 * slot.scaleY + slot.y);
    e.top = std::max(e.top, p.y1 * slot.scaleY + slot.y);
    e.height = std::max(e.height, (p.y1 - p.y0) * slot.scaleY);
}

void Fit(float w, float a, float unit, Layout& l) {
    const Fitted f = FitWidth(w, a, unit);
    l.ux = f.ux;
    l.uy = f.uy;
    l.sx = f.sx;
    l.uniform = f.uniform;
}

bool LogOn() {
    return sLogSwitch.IsSet();
}

// The word being replaced: its id and translated text, and the parts of the game's model that draw it.
struct Word {
    const char* id;
    const char* text;
    const Port3DTextSlot* slots;
    int count;
};

// Every part's glyph list must be readable; their extents together make the word's.
bool ReadProfiles(const Word& word, std::vector<Profile>& profiles, Extent& extent) {
    profiles.assign(static_cast<size_t>(word.count), Profile{});
    for (int i = 0; i < word.count; i++) {
        profiles[i] = ReadProfile(word.slots[i].dl);
        if (!profiles[i].ok) {
            std::fprintf(stderr, "[text3d] %s: glyph list 0x%08X not readable, keeping the original\n", word.id,
                         word.slots[i].dl);
            return false;
        }
        Widen(extent, word.slots[i], profiles[i]);
    }
    return true;
}

// The translated text's code points, decoded more leniently than the glyph source does: a sequence cut short yields
// the bits gathered so far, and nothing becomes U+FFFD.
std::vector<uint32_t> DecodeUtf8(const char* text) {
    return Lumo::Utf8::CodePoints(text, Lumo::Utf8::Policy::Lenient);
}

// The translated text's glyph outlines, set side by side in font units.
std::vector<Placed> PlaceGlyphs(const Text3DState& s, const Word& word) {
    const stbtt_fontinfo& info = s.font.info;
    const float em = s.font.unitsPerEm;
    const float track = 0.06f * em;
    std::vector<Placed> placed;
    float pen = 0;
    for (const uint32_t cp : DecodeUtf8(word.text)) {
        const int glyph = s.font.Glyph(cp);
        int advance = 0;
        int bearing = 0;
        Text::Truetype::GetGlyphHMetrics(&info, glyph, &advance, &bearing);
        // A missing character is reported but does not stop the word: nothing is drawn for it, and
        // the pen still moves by the advance of glyph 0.
        if (glyph == 0 && cp != 0x20) {
            std::fprintf(stderr, "[text3d] %s: U+%04X is not in text3d_subset.otf\n", word.id, cp);
        }
        if (glyph != 0) {
            std::vector<Contour> contours = GlyphContours(info, glyph);
            // Contours that CleanContour turns down are dropped. A glyph left with none, such as a
            // space, only moves the pen.
            std::erase_if(contours, [](Contour& c) { return !CleanContour(c); });
            if (!contours.empty()) {
                Placed p{{}, 1e9f, -1e9f, 1e9f, -1e9f};
                for (Contour& c : contours) {
                    for (Vec2& v : c) {
                        v.x += pen;
                        p.x0 = std::min(p.x0, v.x);
                        p.x1 = std::max(p.x1, v.x);
                        p.y0 = std::min(p.y0, v.y);
                        p.y1 = std::max(p.y1, v.y);
                    }
                }
                p.shapes = ToShapes(std::move(contours));
                placed.push_back(std::move(p));
            }
        }
        // Code points below U+2E80, Latin letters among them, get extra spacing of 0.06 em: with
        // 1000 units per em, an advance of 600 moves the pen by 660.
        pen += static_cast<float>(static_cast<int16_t>(advance)) + (cp < 0x2E80 ? track : 0);
    }
    return placed;
}

// Where and how large the text goes: centred on the word alone, or as one line with the parts that follow it
// (which then move aside). None when the followers cannot be read or moved.
std::optional<Layout> LayOut(const Text3DState& s, const Word& word, const std::vector<Placed>& placed,
                             const Extent& extent, float maxGrow, const Port3DTextSlot* followers, int followerCount) {
    const float em = s.font.unitsPerEm;
    // Bounds of the whole line's ink. placed must not be empty, or they stay inverted;
    // Port_Text3D_Build returns before that case.
    float inkL = 1e9f, inkR = -1e9f, inkB = 1e9f, inkT = -1e9f;
    for (const Placed& p : placed) {
        inkL = std::min(inkL, p.x0);
        inkR = std::max(inkR, p.x1);
        inkB = std::min(inkB, p.y0);
        inkT = std::max(inkT, p.y1);
    }

    Layout l{};
    if (followerCount < 1) {
        // Makes 0.88 em as tall as the tallest original part: a height of 88 at 1000 units per em
        // gives 0.1 per font unit.
        const float unit = extent.height / 0.88f / em;
        l.width = (inkR - inkL) * unit;
        l.avail = (extent.right - extent.left) * maxGrow;
        Fit(l.width, l.avail, unit, l);
        // Puts the middle of the ink on the middle of the original: for a word from 0 to 200, ink
        // from 100 to 900 and ux 0.2, originX is 100 - 500 * 0.2 = 0.
        l.originX = (extent.left + extent.right) / 2 - (inkL + inkR) / 2 * l.ux;
        // A point 0.38 em above the baseline goes to the middle of the height. The ink is not
        // consulted, so letters with descenders do not shift the line.
        l.baseline = (extent.bottom + extent.top) / 2 - 0.38f * em * l.uy;
        l.followerShift = 0;
        return l;
    }
    Extent tail;
    for (int i = 0; i < followerCount; i++) {
        const Profile p = ReadProfile(followers[i].dl);
        if (!p.ok) {
            std::fprintf(stderr, "[text3d] %s: list 0x%08X not readable, keeping the original\n", word.id,
                         followers[i].dl);
            return std::nullopt;
        }
        Widen(tail, followers[i], p);
    }
    // Beside followers the ink itself is made as tall as they are, unlike the em-based size above.
    const float unit = tail.height / (inkT - inkB);
    const float w = (inkR - inkL) * unit;
    const float gap = tail.left - extent.right;
    const float fw = tail.right - tail.left;
    // The whole line may grow, but the gap and the followers keep their size. With the word from 0
    // to 100, the followers from 110 to 150 and maxGrow 1.2, the text may take 150 * 1.2 - 10 - 40
    // = 130.
    l.avail = (tail.right - extent.left) * maxGrow - gap - fw;
    Fit(w, l.avail, unit, l);
    l.width = std::min(w, l.avail);
    // The new line keeps the old line's centre. In the same example a text 120 wide starts at 75 -
    // (120 + 10 + 40) / 2 = -10, and the followers shift by -10 + 120 + 10 - 110 = 10.
    const float lineLeft = (extent.left + tail.right) / 2 - (l.width + gap + fw) / 2;
    l.originX = lineLeft - inkL * l.ux;
    l.baseline = (tail.bottom + tail.top) / 2 - (inkB + inkT) / 2 * l.uy;
    l.followerShift = lineLeft + l.width + gap - tail.left;
    if (l.followerShift != 0 && s.translate == nullptr) {
        std::fprintf(stderr, "[text3d] %s: no way to move the parts beside the word, keeping the original\n", word.id);
        return std::nullopt;
    }
    return l;
}

// Each glyph goes to the part whose centre is nearest to its own (the lower part on a tie).
std::vector<std::vector<const Placed*>> AssignToParts(const Word& word, const std::vector<Profile>& profiles,
                                                      const std::vector<Placed>& placed, const Layout& l) {
    // The entries point into placed, which has to stay unchanged until the meshes are built. A
    // part may end up with no glyphs; it still gets a mesh, so its original letter is replaced all
    // the same.
    std::vector<std::vector<const Placed*>> owned(static_cast<size_t>(word.count));
    for (const Placed& p : placed) {
        const float centre = (p.x0 + p.x1) / 2 * l.ux + l.originX;
        int best = 0;
        float bestDistance = 0;
        for (int i = 0; i < word.count; i++) {
            const float slotCentre = (profiles[i].x0 + profiles[i].x1) / 2 * word.slots[i].scaleX + word.slots[i].x;
            const float distance = std::abs(slotCentre - centre);
            if (i == 0 || distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        owned[static_cast<size_t>(best)].push_back(&p);
    }
    return owned;
}

// Every mesh is built before any is registered: a letter that cannot be triangulated keeps the whole word as the
// game drew it.
bool BuildMeshes(const Word& word, const std::vector<Profile>& profiles,
                 const std::vector<std::vector<const Placed*>>& owned, const Layout& l,
                 std::vector<std::unique_ptr<Built>>& meshes, std::vector<std::pair<size_t, size_t>>& stats) {
    for (int i = 0; i < word.count; i++) {
        const Port3DTextSlot& slot = word.slots[i];
        const Profile& profile = profiles[i];
        // The bevel shrinks with the letters but never grows past the original's: face 10, wall 8
        // and a uniform scale of 0.5 give 1.
        const float bevel = (profile.zFace - profile.zWall) * std::min(1.0f, l.uniform);
        std::vector<MeshTri> tris;
        for (const Placed* p : owned[static_cast<size_t>(i)]) {
            // A copy, because the points are rewritten in place and the laid-out glyph is const.
            for (Shape shape : p->shapes) {
                const auto place = [&](Contour& c) {
                    for (Vec2& v : c) {
                        // Undoes the slot's position and scale, which still apply when the part is
                        // drawn: x 150 in a slot at 100 with scale 0.5 becomes 100.
                        v = {(v.x * l.ux + l.originX - slot.x) / slot.scaleX,
                             (v.y * l.uy + l.baseline - slot.y) / slot.scaleY};
                    }
                };
                place(shape.outer);
                for (Contour& hole : shape.holes) {
                    place(hole);
                }
                if (!Extrude(shape, profile.zFace, profile.zWall, bevel, tris)) {
                    std::fprintf(stderr,
                                 "[text3d] %s: a letter of \"%s\" cannot be triangulated, keeping the original\n",
                                 word.id, word.text);
                    return false;
                }
            }
        }
        stats.emplace_back(owned[static_cast<size_t>(i)].size(), tris.size());
        meshes.push_back(Emit(tris));
    }
    return true;
}

// The meshes replace the parts' glyph lists, and the followers are moved aside by a matrix of their own.
void Register(Text3DState& s, const Word& word, const Layout& l, std::vector<std::unique_ptr<Built>> meshes,
              const std::vector<std::pair<size_t, size_t>>& stats, const Port3DTextSlot* followers, int followerCount) {
    const bool log = LogOn();
    size_t total = 0;
    for (int i = 0; i < word.count; i++) {
        const Port3DTextSlot& slot = word.slots[i];
        Built* mesh = meshes[static_cast<size_t>(i)].get();
        // The pointer stays good after the move below, which hands over ownership without moving
        // the mesh itself.
        s.replacements[slot.dl] = mesh->gfx.data();
        s.live.push_back(std::move(meshes[static_cast<size_t>(i)]));
        s.any = true;
        total += stats[static_cast<size_t>(i)].second;
        if (log) {
            std::fprintf(stderr, "[text3d] %s part %d (0x%08X at %.0f,%.0f): %zu glyphs, %zu triangles\n", word.id, i,
                         slot.dl, static_cast<double>(slot.x), static_cast<double>(slot.y),
                         stats[static_cast<size_t>(i)].first, stats[static_cast<size_t>(i)].second);
        }
    }
    // With no shift the followers are left unregistered and draw from their own lists.
    if (followerCount >= 1 && l.followerShift != 0) {
        for (int i = 0; i < followerCount; i++) {
            auto record = std::make_unique<Follower>();
            // The matrix acts inside the follower's own scale, so the shift is divided by it: 10
            // at scale 0.5 becomes 20.
            s.translate(record->mtx, l.followerShift / followers[i].scaleX, 0, 0);
            record->gfx[0] = {0xDA380000, reinterpret_cast<uintptr_t>(record->mtx)};
            // The address is still zero here; Port_Text3D_Replacement fills in the follower's
            // original list at each lookup, before this list is returned.
            record->gfx[1] = {0xDE000000, 0};
            record->gfx[2] = {0xD8380002, 64};
            record->gfx[3] = {0xDF000000, 0};
            record->link = followers[i].dl;
            s.followerOf[followers[i].dl] = record.get();
            s.replacements[followers[i].dl] = record->gfx;
            s.followers.push_back(std::move(record));
            s.any = true;
        }
    }
    if (log) {
        std::fprintf(stderr,
                     "[text3d] %s \"%s\": %zu triangles, width %.0f of %.0f, narrowed %.2f, scaled %.2f, shift %.0f\n",
                     word.id, word.text, total, static_cast<double>(l.width), static_cast<double>(l.avail),
                     static_cast<double>(l.sx), static_cast<double>(l.uniform), static_cast<double>(l.followerShift));
    }
}

} // namespace

// Unlike Port_Text3D_Clear, this frees meshes and followers at once and forgets the font and the
// translate function, so no list handed out before may still be in use.
void Reset() {
    TheText3DState() = {};
}

} // namespace Port::Text3D

using namespace Port::Text3D;

extern "C" {

int Port_Text3D_Enabled(void) {
    return Port_Text_GetLanguage() != PORT_LANG_ORIGINAL ? 1 : 0;
}

// Needed before building a word whose followers have to move; without it LayOut gives that word
// up. Reset drops it.
void Port_Text3D_SetTranslateMatrix(Port3DTranslateMatrix make) {
    TheText3DState().translate = make;
}

// Words add up over several calls until Port_Text3D_Clear. Each step that can fail comes before
// Register, so an early return leaves this word's original lists in use and none of its parts half
// replaced.
void Port_Text3D_Build(const char* id, const Port3DTextSlot* slots, int count, float maxGrow,
                       const Port3DTextSlot* followers, int followerCount) {
    if (count < 1 || Port_Text_GetLanguage() == PORT_LANG_ORIGINAL) {
        return;
    }
    const char* text = Port_Text_LookupId(id);
    if (text == nullptr || *text == '\0') {
        return;
    }
    Text3DState& s = TheText3DState();
    if (!FontReady(s)) {
        return;
    }
    // An empty map means this is the first word since a clear, or that none has been registered
    // yet. Only now are the parked meshes and followers freed, not in the clear itself.
    if (s.replacements.empty()) {
        s.retired.clear();
        s.retiredFollowers.clear();
    }

    const Word word{id, text, slots, count};
    std::vector<Profile> profiles;
    Extent extent;
    if (!ReadProfiles(word, profiles, extent)) {
        return;
    }
    const std::vector<Placed> placed = PlaceGlyphs(s, word);
    // A text of spaces alone has no outlines and leaves the original in place.
    if (placed.empty()) {
        return;
    }
    const std::optional<Layout> layout = LayOut(s, word, placed, extent, maxGrow, followers, followerCount);
    if (!layout) {
        return;
    }
    const std::vector<std::vector<const Placed*>> owned = AssignToParts(word, profiles, placed, *layout);
    std::vector<std::unique_ptr<Built>> meshes;
    std::vector<std::pair<size_t, size_t>> stats; // glyphs, triangles
    if (!BuildMeshes(word, profiles, owned, *layout, meshes, stats)) {
        return;
    }
    Register(s, word, *layout, std::move(meshes), stats, followers, followerCount);
}

void* Port_Text3D_Replacement(uintptr_t dl) {
    Text3DState& s = TheText3DState();
    if (dl >= kHostAddressFloor || !s.any) {
        return nullptr;
    }
    const auto entry = s.replacements.find(static_cast<uint32_t>(dl));
    if (entry == s.replacements.end()) {
        return nullptr;
    }
    // A follower's list is resolved anew at each lookup, so the address in its call is current. If
    // that fails, null lets the original draw unshifted.
    if (const auto follower = s.followerOf.find(static_cast<uint32_t>(dl)); follower != s.followerOf.end()) {
        void* g = Port_GfxPrepareDL(dl);
        if (g == nullptr || reinterpret_cast<uintptr_t>(g) == dl) {
            return nullptr;
        }
        follower->second->gfx[1].w1 = reinterpret_cast<uintptr_t>(g);
    }
    return entry->second;
}

// The maps go first, so no later lookup finds the parked objects. The font and the translate
// function stay for the next word.
void Port_Text3D_Clear(void) {
    Text3DState& s = TheText3DState();
    s.replacements.clear();
    s.followerOf.clear();
    s.any = false;
    for (auto& f : s.followers) {
        s.retiredFollowers.push_back(std::move(f));
    }
    s.followers.clear();
    for (auto& b : s.live) {
        s.retired.push_back(std::move(b));
    }
    s.live.clear();
}

} // extern "C"
