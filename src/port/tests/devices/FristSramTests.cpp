#include "port/devices/frist_sram.h"

#include "fakes/SramImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>

namespace {

using Bytes = std::vector<uint8_t>;
using FristSram::Order;

// The file in another order, as other tools write it.
Bytes Reordered(const Bytes& image, Order order) {
    Bytes file(image.size());
    const size_t x = order == Order::WordSwapped ? 3 : order == Order::HalfSwapped ? 1 : 0;
    for (size_t i = 0; i < image.size(); i++) {
        file[i] = image[i ^ x];
    }
    if (order == Order::HostFields) {
        FristSram::ToHost(file.data(), 0, file.size());
    }
    return file;
}

struct Normalized {
    bool ok;
    Bytes bytes;
    Order order;
    std::string error;
};

Normalized NormalizeFile(const Bytes& file) {
    Normalized result{false, {}, Order::Blank, "untouched"};
    result.ok = FristSram::Normalize(file, result.bytes, &result.order, result.error);
    return result;
}

const char* const kOrderNames[] = {"QZX", "WordSwapped", "HalfSwapped", "HostFields"};

class EveryOrder : public ::testing::TestWithParam<Order> {};

TEST_P(EveryOrder, ComesBackInTheConsolesOrderAndNamesTheOrderItFound) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        const Bytes save = Fakes::VariedSram(seed);
        const Normalized result = NormalizeFile(Reordered(save, GetParam()));
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.order, GetParam());
        EXPECT_TRUE(result.bytes == save) << "seed " << seed;
        EXPECT_EQ(result.error, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, EveryOrder,
                         ::testing::Values(Order::QZX, Order::WordSwapped, Order::HalfSwapped, Order::HostFields),
                         [](const auto& order) { return std::string(kOrderNames[static_cast<int>(order.param)]); });

TEST(Normalize, BlankFilesPassAsTheyAre) {
    for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
        const Bytes blank(FristSram::kImageSize, fill);
        const Normalized result = NormalizeFile(blank);
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.order, Order::Blank);
        EXPECT_EQ(result.bytes, blank);
    }
}

TEST(Normalize, RefusesFilesOfAnotherSizeOrWithoutValidRecords) {
    const std::string wrongSize = "Choose a raw 32 KiB Pellaroo Tarvel (Japan) SRAM save (.sra), not a save state, a "
                                  "Membrik file or a Vorplin Tarvel flash save.";
    const std::string noOrder = "No valid Pellaroo Tarvel save records found in a single byte order. The file may be "
                                "damaged, a save state, or for another game.";
    std::mt19937 random(7);
    Bytes noise(FristSram::kImageSize);
    std::generate(noise.begin(), noise.end(), [&random] { return static_cast<uint8_t>(random()); });
    const struct {
        Bytes file;
        std::string error;
    } cases[] = {
        {Bytes(32767, 0), wrongSize},
        {Bytes(32769, 0), wrongSize},
        {Bytes(), wrongSize},
        {noise, noOrder},
    };
    for (const auto& c : cases) {
        Bytes out{1, 2, 3};
        Order order = Order::HostFields;
        std::string error = "old";
        EXPECT_FALSE(FristSram::Normalize(c.file, out, &order, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(order, Order::HostFields); // only set on success
    }
}

TEST(Normalize, TwoOrdersThatFitEquallyWellAreAmbiguous) {
    Bytes file(FristSram::kImageSize, 0);
    // The options record's primary is valid as it stands, its backup only when every word is reversed.
    uint8_t* primary = Fakes::SramRecord(file, 4, 0, 0);
    primary[1] = 1;
    Fakes::SealSramRecord(primary, 16);
    Bytes backup(16, 0);
    backup[1] = 1;
    backup[3] = 2; // the sound flags: a different record
    backup[7] = 9;
    Fakes::SealSramRecord(backup.data(), 16);
    uint8_t* stored = Fakes::SramRecord(file, 4, 0, 1);
    for (size_t i = 0; i < 16; i++) {
        stored[i] = backup[i ^ 3];
    }
    ASSERT_EQ(FristSram::ValidCopies(file.data()), 1);
    const Normalized result = NormalizeFile(file);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error.rfind("No valid Pellaroo Tarvel save records", 0), 0u) << result.error;

    // A third valid copy in the console's order settles it.
    uint8_t* list = Fakes::SramRecord(file, 3, 0, 0);
    list[1] = 1;
    Fakes::SealSramRecord(list, 4512);
    const Normalized settled = NormalizeFile(file);
    ASSERT_TRUE(settled.ok) << settled.error;
    EXPECT_EQ(settled.order, Order::QZX);
}

// The first eight bytes of one record copy (flags, then the name at 2..7), written into the file as they stand.
struct NameBytes {
    size_t kind; // index into Fakes::kSramKinds
    int slot;
    int copy;
    std::array<uint8_t, 8> bytes;
};

// Read as they stand, bytes 2..7 hold a name with its terminator; read with every word reversed they are zeros.
constexpr std::array<uint8_t, 8> kNameAsItStands = {0, 0, 0x81, 0x82, 0x50, 0, 0, 0};
// Read with every word reversed, bytes 2..3 come from 1..0: a code and the terminator; as they stand, zeros.
constexpr std::array<uint8_t, 8> kNameWordsReversed = {0x50, 0x81, 0, 0, 0, 0, 0, 0};

// Every name field of every copy (teams, boxes, item boxes) holding a name only when read with words reversed.
std::vector<NameBytes> EveryNameWordsReversed() {
    std::vector<NameBytes> names;
    for (size_t kind = 0; kind < 3; kind++) {
        for (int slot = 0; slot < Fakes::kSramKinds[kind].slots; slot++) {
            for (int copy = 0; copy < 2; copy++) {
                names.push_back({kind, slot, copy, kNameWordsReversed});
            }
        }
    }
    return names;
}

TEST(Normalize, NameCreditsBreakATieOfValidCopies) {
    struct Case {
        const char* name;
        std::vector<NameBytes> names;
        bool secondValidCopy; // one more copy valid in the console's order
        bool ok;
        Order order;
    };
    const Case cases[] = {
        {"NoNameEitherWay", {}, false, false, Order::QZX},
        {"TeamBackupAsItStands", {{0, 15, 1, kNameAsItStands}}, false, true, Order::QZX},
        {"BoxNameStartingWithTheTerminator", {{1, 3, 0, {0, 0, 0x50, 0, 0, 0, 0, 0}}}, false, true, Order::QZX},
        {"ItemBoxWithWordsReversed", {{2, 0, 1, kNameWordsReversed}}, false, true, Order::WordSwapped},
        {"TeamWithWordsReversed", {{0, 0, 0, kNameWordsReversed}}, false, true, Order::WordSwapped},
        {"ZeroBeforeTheTerminatorEarnsNothing", {{0, 2, 0, {0, 0, 0x81, 0, 0x50, 0, 0, 0}}}, false, false, Order::QZX},
        {"NoTerminatorEarnsNothing", {{2, 1, 0, {0, 0, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81}}}, false, false, Order::QZX},
        {"ListNameDoesNotCount", {{3, 0, 0, kNameAsItStands}}, false, false, Order::QZX},
        {"ContinueNameDoesNotCount", {{5, 0, 1, kNameAsItStands}}, false, false, Order::QZX},
        {"OneCreditEachStaysATie",
         {{0, 1, 0, kNameAsItStands}, {1, 0, 1, kNameWordsReversed}},
         false,
         false,
         Order::QZX},
        {"TwoCreditsBeatOne",
         {{0, 1, 0, kNameAsItStands}, {1, 0, 1, kNameWordsReversed}, {2, 3, 1, kNameWordsReversed}},
         false,
         true,
         Order::WordSwapped},
        {"ValidCopiesCountBeforeNames",
         {{0, 1, 0, kNameWordsReversed}, {1, 0, 1, kNameWordsReversed}, {2, 3, 1, kNameWordsReversed}},
         true,
         true,
         Order::QZX},
        {"AllFortyEightNamesDoNotOutweighOneValidCopy", EveryNameWordsReversed(), true, true, Order::QZX},
    };
    for (const Case& c : cases) {
        Bytes file(FristSram::kImageSize, 0);
        // The options record: its primary valid as it stands, its backup, another record, only with words reversed.
        uint8_t* primary = Fakes::SramRecord(file, 4, 0, 0);
        primary[1] = 1;
        Fakes::SealSramRecord(primary, 16);
        Bytes backup(16, 0);
        backup[1] = 1;
        backup[7] = 9;
        Fakes::SealSramRecord(backup.data(), 16);
        uint8_t* stored = Fakes::SramRecord(file, 4, 0, 1);
        for (size_t i = 0; i < 16; i++) {
            stored[i] = backup[i ^ 3];
        }
        if (c.secondValidCopy) {
            uint8_t* list = Fakes::SramRecord(file, 3, 0, 0);
            list[1] = 1;
            Fakes::SealSramRecord(list, 4512);
        }
        for (const NameBytes& n : c.names) {
            std::copy(n.bytes.begin(), n.bytes.end(), Fakes::SramRecord(file, n.kind, n.slot, n.copy));
        }
        const Normalized result = NormalizeFile(file);
        ASSERT_EQ(result.ok, c.ok) << c.name << ": " << result.error;
        if (!c.ok) {
            EXPECT_EQ(result.error.rfind("No valid Pellaroo Tarvel save records", 0), 0u) << c.name;
            continue;
        }
        EXPECT_EQ(result.order, c.order) << c.name;
        EXPECT_TRUE(result.bytes == Reordered(file, c.order)) << c.name;
    }
}

// The score of one order from its whole image, the plain way: valid copies, then names with a terminator.
int PlainScore(const Bytes& image) {
    const int copies = FristSram::ValidCopies(image.data());
    if (copies == 0) {
        return 0;
    }
    int credits = 0;
    for (size_t kind = 0; kind < 3; kind++) {
        for (int copy = 0; copy < 2 * Fakes::kSramKinds[kind].slots; copy++) {
            const uint8_t* name = image.data() + Fakes::kSramKinds[kind].offset + copy * Fakes::kSramKinds[kind].size;
            for (size_t i = 2; i < 8 && name[i] != 0; i++) {
                if (name[i] == 0x50) {
                    credits++;
                    break;
                }
            }
        }
    }
    return copies * 1000 + credits;
}

// The file read in an order: the inverse of Reordered (every conversion is its own inverse).
Bytes ReadInOrder(const Bytes& file, Order order) {
    Bytes image = file;
    if (order == Order::HostFields) {
        FristSram::ToQZX(image.data(), 0, image.size());
    }
    return Reordered(image, order == Order::HostFields ? Order::QZX : order);
}

TEST(Normalize, FindsWhatScoringEveryWholeImageFinds) {
    // Files mixing copies of several orders, with copies resealed, damaged and names planted, so that orders win,
    // tie and lose by copies and by names.
    std::mt19937 random(23);
    const Order orders[] = {Order::QZX, Order::WordSwapped, Order::HalfSwapped, Order::HostFields};
    for (int round = 0; round < 60; round++) {
        const Bytes save = Fakes::VariedSram(static_cast<uint32_t>(round % 5));
        Bytes file = Reordered(save, orders[random() % 4]);
        for (int patch = 0; patch < static_cast<int>(random() % 40); patch++) {
            const size_t kind = random() % Fakes::kSramKinds.size();
            const int slot = static_cast<int>(random() % static_cast<uint32_t>(Fakes::kSramKinds[kind].slots));
            const int copy = static_cast<int>(random() % 2);
            const size_t size = Fakes::kSramKinds[kind].size;
            const size_t at = static_cast<size_t>(Fakes::SramRecord(file, kind, slot, copy) - file.data());
            switch (random() % 4) {
            case 0: { // this copy taken from the save in another order
                const Bytes other = Reordered(save, orders[random() % 4]);
                std::copy_n(other.begin() + static_cast<std::ptrdiff_t>(at), size, file.begin() + at);
                break;
            }
            case 1:
                file[at + random() % size] ^= static_cast<uint8_t>(1 + random() % 255);
                break;
            case 2:
                file[at + 2 + random() % 6] = (random() % 2) != 0 ? 0x50 : 0x00;
                break;
            default:
                std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(at), size, static_cast<uint8_t>(random()));
                break;
            }
        }
        if (round % 7 == 0) {
            std::fill(file.begin(), file.end(), 0); // nothing valid in any order: every order ties at zero
        }
        int bestScore = -1;
        Bytes best;
        Order bestOrder = Order::QZX;
        bool ambiguous = false;
        for (Order order : orders) {
            const Bytes image = ReadInOrder(file, order);
            const int score = PlainScore(image);
            if (score > bestScore) {
                bestScore = score;
                best = image;
                bestOrder = order;
                ambiguous = false;
            } else if (score == bestScore && image != best) {
                ambiguous = true;
            }
        }
        const Normalized result = NormalizeFile(file);
        if (round % 7 == 0) {
            EXPECT_EQ(result.order, Order::Blank) << round;
            continue;
        }
        ASSERT_EQ(result.ok, bestScore > 0 && !ambiguous) << round << ": " << result.error;
        if (result.ok) {
            EXPECT_EQ(result.order, bestOrder) << round;
            EXPECT_TRUE(result.bytes == best) << round;
        }
    }
}

TEST(ValidCopies, CountsEveryCopyWhoseFooterChecksOut) {
    Bytes save = Fakes::FreshSram();
    EXPECT_EQ(FristSram::ValidCopies(save.data()), 54);
    save[Fakes::kSramTail + 5] = 0x77; // the tail belongs to no record
    EXPECT_EQ(FristSram::ValidCopies(save.data()), 54);
    Fakes::SramRecord(save, 0, 3, 1)[290] = 'W'; // a team backup's magic
    EXPECT_EQ(FristSram::ValidCopies(save.data()), 53);
    Fakes::SealSramRecord(Fakes::SramRecord(save, 2, 1, 0), 224, Fakes::Footer::Pending);
    EXPECT_EQ(FristSram::ValidCopies(save.data()), 52);
    // "VORP" with the pending checksum is no valid copy either.
    uint8_t* list = Fakes::SramRecord(save, 3, 0, 0);
    Fakes::SealSramRecord(list, 4512, Fakes::Footer::Pending);
    std::memcpy(list + 4506, "VORP", 4);
    EXPECT_EQ(FristSram::ValidCopies(save.data()), 51);
}

// The sum goes eight bytes a step: lengths around the step, every byte at its largest (the lanes' worst case, over
// the largest record) and mixed bytes must all give the plain byte-by-byte sum.
TEST(ByteSum, EqualsThePlainSumAtEveryLengthAndByte) {
    std::mt19937 random(7);
    std::vector<uint8_t> mixed(4600);
    const std::vector<uint8_t>& mixedBytes = mixed;
    for (uint8_t& b : mixed) {
        b = static_cast<uint8_t>(random());
    }
    const std::vector<uint8_t> full(4600, 0xFF);
    const auto plain = [](const uint8_t* bytes, size_t n) {
        uint32_t sum = 0;
        for (size_t i = 0; i < n; i++) {
            sum += bytes[i];
        }
        return static_cast<uint16_t>(sum);
    };
    for (const std::vector<uint8_t>* bytes : {&mixedBytes, &full}) {
        for (size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{15}, size_t{16}, size_t{17},
                         size_t{290}, size_t{4510}, size_t{4600}}) {
            EXPECT_EQ(FristSram::ByteSum(bytes->data(), n), plain(bytes->data(), n)) << "n " << n;
        }
        // Unaligned starts read the same.
        EXPECT_EQ(FristSram::ByteSum(bytes->data() + 3, 641), plain(bytes->data() + 3, 641));
    }
}

TEST(SwapFields, ConvertsOnlyTheFieldsWhollyInsideTheRange) {
    const Bytes save = Fakes::VariedSram(11);
    const size_t options = Fakes::kSramKinds[4].offset;
    Bytes range(save.begin() + static_cast<std::ptrdiff_t>(options + 5),
                save.begin() + static_cast<std::ptrdiff_t>(options + 16));
    FristSram::SwapFields(range.data(), options + 5, range.size());
    const auto at = [&](size_t offset) { return range[offset - 5]; };
    // The button word (offset 4, four bytes) is cut by the range's start and stays as it was.
    for (size_t i = 5; i < 8; i++) {
        EXPECT_EQ(at(i), save[options + i]);
    }
    // progress (8, 9) is a byte string; the three footer words are reversed.
    EXPECT_EQ(at(8), save[options + 8]);
    EXPECT_EQ(at(9), save[options + 9]);
    for (size_t field : {10u, 12u, 14u}) {
        EXPECT_EQ(at(field), save[options + field + 1]);
        EXPECT_EQ(at(field + 1), save[options + field]);
    }
}

TEST(SwapFields, HostOrderAndBackAreTheSameConversion) {
    const Bytes save = Fakes::VariedSram(5);
    Bytes bytes = save;
    FristSram::ToHost(bytes.data(), 0, bytes.size());
    EXPECT_NE(bytes, save);
    // A team's flags word, trainer id and count, and the continue record's snapshot player id are reversed.
    for (size_t field : {0u, 8u, 18u}) {
        EXPECT_EQ(bytes[field], save[field + 1]);
    }
    const size_t cont = Fakes::kSramKinds[5].offset;
    EXPECT_EQ(bytes[cont + 288], save[cont + 289]);
    // Creature records are byte strings.
    EXPECT_EQ(bytes[20], save[20]);
    EXPECT_EQ(bytes[21], save[21]);
    FristSram::ToQZX(bytes.data(), 0, bytes.size());
    EXPECT_EQ(bytes, save);
}

TEST(OrderName, GivesEachOrdersText) {
    const std::pair<int, const char*> cases[] = {
        {0, "QZX byte order"},
        {1, "word-swapped (Mervane) byte order"},
        {2, "halfword-swapped byte order"},
        {3, "the byte order of earlier port builds"},
        {4, "a blank save"},
        {5, ""},
        {-1, ""},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_STREQ(FristSram::OrderName(static_cast<Order>(value)), text) << value;
    }
}

TEST(Kinds, ListTheSixRecordKindsInFileOrder) {
    const auto& kinds = FristSram::Kinds();
    ASSERT_EQ(kinds.size(), 6u);
    const char* keys[] = {"teams", "boxes", "item_boxes", "list", "options", "continue"};
    for (size_t i = 0; i < kinds.size(); i++) {
        EXPECT_EQ(kinds[i].key, keys[i]);
        EXPECT_EQ(kinds[i].offset, Fakes::kSramKinds[i].offset);
        EXPECT_EQ(kinds[i].size, Fakes::kSramKinds[i].size);
        EXPECT_EQ(kinds[i].slots, Fakes::kSramKinds[i].slots);
    }
}

TEST(WesternSidePath, AppendsToTheWholeSavePath) {
    EXPECT_EQ(FristSram::WesternSidePath("saves/tarvel.sra"), "saves/tarvel.sra.western");
    EXPECT_EQ(FristSram::WesternSidePath("a.b/c"), "a.b/c.western");
}

TEST(Codec, HandsTheSramDeviceTheseServices) {
    const Port::SramCodec codec = FristSram::Codec();
    const Bytes save = Fakes::VariedSram(8);
    Bytes out;
    Port::SramOrder order = Port::SramOrder::QZX;
    std::string error;
    ASSERT_TRUE(codec.normalize(Reordered(save, Order::HalfSwapped), out, &order, error)) << error;
    EXPECT_EQ(order, Port::SramOrder::HalfSwapped);
    EXPECT_EQ(out, save);
    EXPECT_STREQ(codec.orderName(Port::SramOrder::HalfSwapped), "halfword-swapped byte order");
    Bytes bytes = save;
    codec.toHost(bytes.data(), 0, bytes.size());
    codec.toQZX(bytes.data(), 0, bytes.size());
    EXPECT_EQ(bytes, save);
}

} // namespace
