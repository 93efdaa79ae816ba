#include "port/devices/frist_sram.h"

#include "lumo/utils/ByteOrder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace FristSram {
namespace {

static_assert(static_cast<int>(Order::Blank) == static_cast<int>(Port::SramOrder::Blank) &&
                  static_cast<int>(Order::HostFields) == static_cast<int>(Port::SramOrder::HostFields) &&
                  static_cast<int>(Order::WordSwapped) == static_cast<int>(Port::SramOrder::WordSwapped),
              "the SRAM device names the orders by the same values");

struct Field {
    uint32_t offset;
    uint8_t width;
};

struct KindFields {
    const char* key;
    std::vector<Field> fields; // offsets inside one record copy
};

// The footer of every kind: both magic halves and the checksum, as three 16-bit fields.
std::vector<Field> WithFooter(std::vector<Field> fields, uint32_t size) {
    fields.push_back({size - 6, 2});
    fields.push_back({size - 4, 2});
    fields.push_back({size - 2, 2});
    return fields;
}

std::vector<Field> FieldsOf(const RecordKind& kind) {
    const std::string& key = kind.key;
    if (key == "teams" || key == "boxes") {
        return WithFooter({{0, 2}, {8, 2}, {18, 2}}, kind.size);
    }
    if (key == "item_boxes") {
        return WithFooter({{0, 2}, {8, 2}, {10, 2}}, kind.size);
    }
    if (key == "list") {
        return WithFooter({{0, 2}, {2, 2}}, kind.size);
    }
    if (key == "options") {
        return WithFooter({{0, 2}, {4, 4}}, kind.size);
    }
    return WithFooter({{0, 2}, {14, 2}, {288, 2}}, kind.size); // continue; 288 is the snapshot's player id
}

// Every multi-byte field of the image, ascending by offset (kinds, copies and fields all come in file order).
const std::vector<Field>& FieldTable() {
    static const std::vector<Field> table = [] {
        std::vector<Field> all;
        for (const RecordKind& kind : Kinds()) {
            const std::vector<Field> fields = FieldsOf(kind);
            for (uint32_t copy = 0; copy < 2u * static_cast<uint32_t>(kind.slots); copy++) {
                for (const Field& field : fields) {
                    all.push_back({kind.offset + copy * kind.size + field.offset, field.width});
                }
            }
        }
        return all;
    }();
    return table;
}

bool CopyIsValid(const uint8_t* record, uint32_t size) {
    if (std::memcmp(record + size - 6, "VORP", 4) != 0) {
        return false;
    }
    const uint16_t stored = Lumo::LoadBe16(record + size - 2);
    return stored == ByteSum(record, size - 2);
}

// Orders are scored without building their images: every record copy starts on a 4-byte boundary, so byte k of a
// copy read in an order is the source byte at (copy + k) ^ x, where x depends only on the order and on which bytes
// are asked for. The reversed words and halfwords keep every word inside its copy, and the fields the earlier port
// builds reversed lie wholly inside the summed part or wholly inside the checksum, so the sum over a copy's bytes
// before its checksum changes only in the last word it touches.
size_t WordXor(Order order) {
    return order == Order::WordSwapped ? 3 : order == Order::HalfSwapped ? 1 : 0;
}

// The footer's three 16-bit fields, which earlier builds also stored reversed.
size_t FooterXor(Order order) {
    return order == Order::HostFields ? 1 : WordXor(order);
}

bool CopyIsValidIn(const uint8_t* source, size_t copy, uint32_t size, Order order) {
    const size_t x = FooterXor(order);
    const auto at = [&](size_t k) { return source[copy + (k ^ x)]; };
    if (at(size - 6) != 'V' || at(size - 5) != 'O' || at(size - 4) != 'R' || at(size - 3) != 'P') {
        return false;
    }
    const uint16_t stored = static_cast<uint16_t>(at(size - 2) << 8 | at(size - 1));
    const uint32_t sum = ByteSum(source + copy, size - 4) + at(size - 4) + at(size - 3);
    return stored == static_cast<uint16_t>(sum);
}

// One credit per copy of a team, box or item box whose trainer name (bytes 2..7) holds a terminator with no 0x00
// before it: a sign that the copy's bytes are in a sensible order even where footers tie. No field of these kinds
// covers the name, so only the word order moves it.
int NameCredits(const uint8_t* source, Order order) {
    const size_t x = WordXor(order);
    int credits = 0;
    for (const RecordKind& kind : Kinds()) {
        if (kind.key != "teams" && kind.key != "boxes" && kind.key != "item_boxes") {
            continue;
        }
        for (uint32_t copy = 0; copy < 2u * static_cast<uint32_t>(kind.slots); copy++) {
            const size_t name = kind.offset + copy * kind.size + 2;
            for (size_t i = 0; i < 6; i++) {
                const uint8_t c = source[(name + i) ^ x];
                if (c == 0x50) {
                    credits++;
                    break;
                }
                if (c == 0x00) {
                    break;
                }
            }
        }
    }
    return credits;
}

int Score(const std::vector<uint8_t>& source, Order order) {
    int copies = 0;
    for (const RecordKind& kind : Kinds()) {
        for (uint32_t copy = 0; copy < 2u * static_cast<uint32_t>(kind.slots); copy++) {
            copies += CopyIsValidIn(source.data(), kind.offset + copy * kind.size, kind.size, order) ? 1 : 0;
        }
    }
    return copies == 0 ? 0 : copies * 1000 + NameCredits(source.data(), order);
}

// The image as it reads in the order.
std::vector<uint8_t> InOrder(const std::vector<uint8_t>& source, Order order) {
    const size_t x = WordXor(order);
    if (x == 0) {
        std::vector<uint8_t> bytes = source;
        if (order == Order::HostFields) {
            SwapFields(bytes.data(), 0, kImageSize);
        }
        return bytes;
    }
    std::vector<uint8_t> bytes(kImageSize);
    for (size_t i = 0; i < kImageSize; i++) {
        bytes[i] = source[i ^ x];
    }
    if (order == Order::HostFields) {
        SwapFields(bytes.data(), 0, kImageSize);
    }
    return bytes;
}

} // namespace

uint16_t ByteSum(const uint8_t* bytes, size_t n) {
    // Eight bytes a step: recognising a file and checking its records sum every copy, often more than once. Each
    // step adds the byte pairs of a word into four 16-bit lanes (at most 510 each), then the lanes into the top one.
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes + i, 8);
        const uint64_t pairs = (word & 0x00FF00FF00FF00FFu) + (word >> 8 & 0x00FF00FF00FF00FFu);
        sum += static_cast<uint32_t>(pairs * 0x0001000100010001u >> 48);
    }
    for (; i < n; i++) {
        sum += bytes[i];
    }
    return static_cast<uint16_t>(sum);
}

const std::vector<RecordKind>& Kinds() {
    static const std::vector<RecordKind> kinds = {
        {"teams", 0, 296, 16},    {"boxes", 9472, 1376, 4},  {"item_boxes", 20480, 224, 4},
        {"list", 22272, 4512, 1}, {"options", 31296, 16, 1}, {"continue", 31328, 648, 1},
    };
    return kinds;
}

const char* OrderName(Order order) {
    switch (order) {
    case Order::QZX:
        return "QZX byte order";
    case Order::WordSwapped:
        return "word-swapped (Mervane) byte order";
    case Order::HalfSwapped:
        return "halfword-swapped byte order";
    case Order::HostFields:
        return "the byte order of earlier port builds";
    case Order::Blank:
        return "a blank save";
    }
    return "";
}

void SwapFields(uint8_t* data, size_t sramOffset, size_t size) {
    const std::vector<Field>& table = FieldTable();
    auto it = std::lower_bound(table.begin(), table.end(), sramOffset,
                               [](const Field& field, size_t offset) { return field.offset < offset; });
    for (; it != table.end() && it->offset + it->width <= sramOffset + size; ++it) {
        if (it->width > 0) {
            std::reverse(data + (it->offset - sramOffset), data + (it->offset - sramOffset + it->width));
        }
    }
}

void ToHost(uint8_t* data, size_t sramOffset, size_t size) {
    SwapFields(data, sramOffset, size);
}

void ToQZX(uint8_t* data, size_t sramOffset, size_t size) {
    SwapFields(data, sramOffset, size);
}

int ValidCopies(const uint8_t* image) {
    int valid = 0;
    for (const RecordKind& kind : Kinds()) {
        for (uint32_t copy = 0; copy < 2u * static_cast<uint32_t>(kind.slots); copy++) {
            valid += CopyIsValid(image + kind.offset + copy * kind.size, kind.size) ? 1 : 0;
        }
    }
    return valid;
}

bool Normalize(const std::vector<uint8_t>& source, std::vector<uint8_t>& normalized, Order* order, std::string& error) {
    normalized.clear();
    error.clear();
    if (source.size() != kImageSize) {
        error = "Choose a raw 32 KiB Pellaroo Tarvel (Japan) SRAM save (.sra), not a save state, a Membrik file or a "
                "Vorplin Tarvel flash save.";
        return false;
    }
    const auto allAre = [&](uint8_t value) {
        return std::all_of(source.begin(), source.end(), [value](uint8_t b) { return b == value; });
    };
    if (allAre(0x00) || allAre(0xFF)) {
        normalized = source;
        if (order != nullptr) {
            *order = Order::Blank;
        }
        return true;
    }
    Order best = Order::QZX;
    int bestScore = Score(source, best);
    bool ambiguous = false;
    for (Order next : {Order::WordSwapped, Order::HalfSwapped, Order::HostFields}) {
        const int score = Score(source, next);
        if (score > bestScore) {
            best = next;
            bestScore = score;
            ambiguous = false;
        } else if (score == bestScore && score > 0 && !ambiguous && InOrder(source, next) != InOrder(source, best)) {
            // A tie without valid copies needs no look: it is refused below whatever the images hold.
            ambiguous = true;
        }
    }
    if (bestScore == 0 || ambiguous) {
        error = "No valid Pellaroo Tarvel save records found in a single byte order. The file may be damaged, a save "
                "state, or for another game.";
        return false;
    }
    normalized = InOrder(source, best);
    if (order != nullptr) {
        *order = best;
    }
    return true;
}

std::string WesternSidePath(const std::string& savePath) {
    return savePath + ".western";
}

Port::SramCodec Codec() {
    Port::SramCodec codec;
    codec.normalize = [](const std::vector<uint8_t>& in, std::vector<uint8_t>& out, Port::SramOrder* order,
                         std::string& error) {
        Order found = Order::QZX;
        const bool ok = Normalize(in, out, &found, error);
        if (ok && order != nullptr) {
            *order = static_cast<Port::SramOrder>(found);
        }
        return ok;
    };
    codec.orderName = [](Port::SramOrder order) { return OrderName(static_cast<Order>(order)); };
    codec.toHost = &ToHost;
    codec.toQZX = &ToQZX;
    return codec;
}

} // namespace FristSram
