/*
 * Converts the bytes of save records to JSON and back through nested codecs whose layout is fixed
 * when they are built. Leaf codecs handle numbers, texts, items and raw bytes; StructCodec places
 * them at offsets, and ListBody puts a counted run of entries behind a struct header. Decoding
 * keeps what the fields do not explain, such as gaps, stale slots and odd counts, under extra
 * keys, and omits gaps and slots that are all zero. Encoding fills structs and lists from a zeroed
 * buffer, so what was omitted comes back as zero. The record layouts at the end are built on first
 * use and then shared.
 */
#include "save_model/tarvel_save_codec.h"

#include "save_model/frist_text.h"
#include "save_model/tarvel_save_gamedata.h"

#include <algorithm>
#include <cstdio>

namespace tarvel_save {
namespace {

[[noreturn]] void ByteRange() {
    throw Error("byte must be in range(0, 256)");
}

bool AllZero(const uint8_t* bytes, size_t n) {
    return std::all_of(bytes, bytes + n, [](uint8_t b) { return b == 0; });
}

// A value that is not an object, or has no entries or null ones, counts as an empty list. The
// empty list is static because a reference is returned. Entries of another kind make get_ref throw
// the JSON library's type error.
const nlohmann::json::array_t& EntriesOf(const nlohmann::json& value) {
    static const nlohmann::json::array_t kNone;
    if (!value.is_object()) {
        return kNone;
    }
    const auto it = value.find("entries");
    if (it == value.end() || it->is_null()) {
        return kNone;
    }
    return it->get_ref<const nlohmann::json::array_t&>();
}

std::shared_ptr<const TextCodec> JapaneseText(size_t width) {
    return std::make_shared<const TextCodec>(width, false, true, uint8_t{0});
}

} // namespace

// The width check comes before the copy, so a codec that returns too many or too few bytes cannot
// spill into the next field or leave part of its own unset. The caller must make sure that off +
// width lies inside out.
void PlaceField(Bytes& out, size_t off, const Bytes& bytes, size_t width) {
    if (bytes.size() != width) {
        throw Error("raw field must be " + std::to_string(width) + " bytes, got " + std::to_string(bytes.size()));
    }
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(off));
}

// Big-endian, the first byte being the highest. The sign step shifts by 8 * size bits, so a width
// must stay below 8 bytes; the layouts here use 1, 2 and 4.
nlohmann::json IntCodec::decode(const uint8_t* bytes) const {
    uint64_t value = 0;
    for (size_t i = 0; i < size; i++) {
        value = value << 8 | bytes[i];
    }
    if (sign && (bytes[0] & 0x80) != 0) {
        // Two's complement by subtraction: the two bytes FF FE give 65534, less 65536 is -2.
        return static_cast<int64_t>(value) - (int64_t{1} << (8 * size));
    }
    return static_cast<int64_t>(value);
}

Bytes IntCodec::encode(const nlohmann::json& value) const {
    const int64_t v = value.is_string() ? ParseInt(value.get_ref<const std::string&>(), 0) : PyInt(value);
    // The number of values the width can hold. Two bytes give 65536, so the range is -32768 to
    // 32767 when signed and 0 to 65535 when not; a value outside it throws instead of being cut to
    // its low bytes.
    const int64_t span = int64_t{1} << (8 * size);
    const int64_t low = sign ? -span / 2 : 0;
    const int64_t high = sign ? span / 2 - 1 : span - 1;
    if (v < low || v > high) {
        throw Error("argument out of range");
    }
    Bytes out(size);
    auto u = static_cast<uint64_t>(v);
    // Filled from the last byte backwards, since the lowest eight bits belong at the end. A
    // negative value is already in two's complement after the cast, so it needs no case of its
    // own.
    for (size_t i = size; i-- > 0;) {
        out[i] = static_cast<uint8_t>(u & 0xFF);
        u >>= 8;
    }
    return out;
}

std::string TextCodec::Decode(const uint8_t* bytes, size_t length) const {
    return jp ? DecodeJp(bytes, length) : tobik ? DecodeTobik(bytes, length) : DecodeQZX(bytes, length);
}

Bytes TextCodec::Encode(const std::string& text) const {
    return jp ? EncodeJp(text, size, pad) : tobik ? EncodeTobik(text, size, 0) : EncodeQZX(text, size);
}

// Gives a plain string only if encoding that string yields the very same bytes. Otherwise the
// result is an object with the text and the raw bytes, so that nothing is lost: in a six-byte
// Japanese field padded with zeros, a stray 0x12 after the 0x50 would vanish from a plain string.
nlohmann::json TextCodec::decode(const uint8_t* bytes) const {
    std::string text = Decode(bytes, size);
    Bytes again;
    bool encoded = false;
    // Most names of a damaged record do not encode again: no exception for each of them.
    if (jp) {
        encoded = TryEncodeJp(text, size, pad, again);
    } else if (tobik) {
        encoded = TryEncodeTobik(text, size, 0, again);
    } else {
        // A throw here only means that the text has no exact encoding; encoded stays false and the
        // raw form is returned.
        try {
            again = Encode(text);
            encoded = true;
        } catch (const Error&) {
        }
    }
    // Moved, not copied, and members set one by one: every creature has two names.
    if (encoded && std::equal(again.begin(), again.end(), bytes, bytes + size)) {
        return nlohmann::json(std::move(text));
    }
    nlohmann::json kept = nlohmann::json::object();
    kept["text"] = std::move(text);
    kept["raw"] = Hex(bytes, size);
    return kept;
}

// Takes both forms that decode gives. In the object form raw must be present; it is used if text
// is missing or still equals what raw decodes to. Once the text has been edited, the new text is
// encoded and the old raw bytes are dropped.
Bytes TextCodec::encode(const nlohmann::json& value) const {
    if (!value.is_object()) {
        return Encode(value.get<std::string>());
    }
    const Bytes raw = FromHex(value.at("raw").get<std::string>());
    const auto text = value.find("text");
    if (text == value.end() || *text == Decode(raw.data(), raw.size())) {
        // Untouched raw bytes go back as they were, but only at the field's own width.
        if (raw.size() != size) {
            throw Error("raw field must be " + std::to_string(size) + " bytes, got " + std::to_string(raw.size()));
        }
        return raw;
    }
    return Encode(text->get<std::string>());
}

nlohmann::json ItemCodec::decode(const uint8_t* bytes) const {
    nlohmann::json item = nlohmann::json::object();
    item["item"] = bytes[0];
    item["quantity"] = bytes[1];
    // The check keeps the table index in range, with kItemCount itself still a usable index. An id
    // beyond it, or one with an empty name, just gets no _name.
    if (bytes[0] <= gamedata::kItemCount) {
        const auto data = gamedata::Current();
        if (const std::string& name = data->tables().ITEMS[bytes[0]]; !name.empty()) {
            item["_name"] = name;
        }
    }
    return item;
}

// The item may be a number or a name, which is looked up in upper case; a negative result means
// that the name is unknown. _name is for display and is not read here, so changing it alone
// changes nothing.
Bytes ItemCodec::encode(const nlohmann::json& value) const {
    const nlohmann::json& item = value.at("item");
    int64_t id = 0;
    if (item.is_string()) {
        id = gamedata::Current()->ItemByUpper(Upper(item.get_ref<const std::string&>()));
        if (id < 0) {
            throw Error("unknown item " + item.dump());
        }
    } else {
        id = PyInt(item);
    }
    if (id < 0 || id > 255) {
        ByteRange();
    }
    const int64_t quantity = PyInt(value.at("quantity"));
    if (quantity < 0 || quantity > 255) {
        ByteRange();
    }
    return {static_cast<uint8_t>(id), static_cast<uint8_t>(quantity)};
}

nlohmann::json BytesCodec::decode(const uint8_t* bytes) const {
    nlohmann::json values = nlohmann::json::array();
    values.get_ref<nlohmann::json::array_t&>().reserve(size);
    for (size_t i = 0; i < size; i++) {
        values.push_back(bytes[i]);
    }
    return values;
}

Bytes BytesCodec::encode(const nlohmann::json& value) const {
    if (value.size() != size) {
        throw Error("expected " + std::to_string(size) + " values");
    }
    Bytes out;
    for (const auto& element : value) {
        const int64_t b = PyInt(element);
        if (b < 0 || b > 255) {
            ByteRange();
        }
        out.push_back(static_cast<uint8_t>(b));
    }
    return out;
}

nlohmann::json RawCodec::decode(const uint8_t* bytes) const {
    return RawToJson(bytes, size);
}

Bytes RawCodec::encode(const nlohmann::json& value) const {
    return RawFromJson(value.get<std::string>(), static_cast<long long>(size));
}

nlohmann::json ArrayCodec::decode(const uint8_t* bytes) const {
    nlohmann::json values = nlohmann::json::array();
    values.get_ref<nlohmann::json::array_t&>().reserve(count);
    for (size_t i = 0; i < count; i++) {
        values.push_back(codec->decode(bytes + i * codec->size));
    }
    return values;
}

// The count must match exactly, as a fixed array has no place to record a shorter length. The
// elements lie codec->size bytes apart, and PlaceField checks that each one fills its slot.
Bytes ArrayCodec::encode(const nlohmann::json& value) const {
    if (value.size() != count) {
        throw Error("expected " + std::to_string(count) + " entries, got " + std::to_string(value.size()));
    }
    Bytes out(size, 0);
    size_t i = 0;
    for (const auto& element : value) {
        PlaceField(out, i * codec->size, codec->encode(element), codec->size);
        i++;
    }
    return out;
}

// Sorts the fields by offset and records each stretch they leave uncovered. In the 12-byte session
// the fields cover bytes 0 to 2 and 4 to 11, which gives the single gap (3, 1).
StructCodec::StructCodec(size_t width, std::vector<Field> fieldList, bool nullWhenEmpty)
    : Codec(width), fields(std::move(fieldList)), emptyIsNull(nullWhenEmpty) {
    std::stable_sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.off < b.off; });
    size_t p = 0;
    for (const Field& field : fields) {
        if (p < field.off) {
            gaps.emplace_back(p, field.off - p);
        }
        p = field.off + field.codec->size;
    }
    if (p < size) {
        gaps.emplace_back(p, size - p);
    }
}

// Both directions build the key here, so they agree on it. The offset is counted from the start of
// the struct, in at least four hexadecimal digits: 641 becomes _raw_0281.
std::string StructCodec::GapKey(size_t offset) {
    char key[32];
    std::snprintf(key, sizeof key, "_raw_%04zX", offset);
    return key;
}

// With emptyIsNull, a struct of nothing but zeros becomes null, which encode turns back into
// zeros. A gap gets a key only when it holds a non-zero byte.
nlohmann::json StructCodec::decode(const uint8_t* bytes) const {
    if (emptyIsNull && AllZero(bytes, size)) {
        return nullptr;
    }
    nlohmann::json object = nlohmann::json::object();
    for (const Field& field : fields) {
        object[field.name] = field.codec->decode(bytes + field.off);
    }
    for (const auto& [offset, length] : gaps) {
        if (!AllZero(bytes + offset, length)) {
            object[GapKey(offset)] = RawToJson(bytes + offset, length);
        }
    }
    return object;
}

Bytes StructCodec::encode(const nlohmann::json& value) const {
    if (!value.is_object()) {
        return Bytes(size, 0);
    }
    static const std::string kNoField;
    // An empty name switches the replacement off, so the null passed with it is never encoded.
    return EncodeReplacing(value, kNoField, nullptr);
}

// Encodes the struct with one field taken from replacement, whatever value itself holds under that
// name. A field missing from value stays zero, and unknown keys are ignored. The replacement is
// written even when value is no object, which lets ListBody store a count for a null list.
Bytes StructCodec::EncodeReplacing(const nlohmann::json& value, const std::string& replaced,
                                   const nlohmann::json& replacement) const {
    Bytes out(size, 0);
    const bool object = value.is_object();
    for (const Field& field : fields) {
        if (!replaced.empty() && field.name == replaced) {
            PlaceField(out, field.off, field.codec->encode(replacement), field.codec->size);
        } else if (const auto it = object ? value.find(field.name) : value.end(); it != value.end()) {
            PlaceField(out, field.off, field.codec->encode(*it), field.codec->size);
        }
    }
    if (!object) {
        return out;
    }
    for (const auto& [offset, length] : gaps) {
        if (const auto it = value.find(GapKey(offset)); it != value.end()) {
            PlaceField(out, offset, RawFromJson(it->get<std::string>(), static_cast<long long>(length)), length);
        }
    }
    return out;
}

// tailOff must use the codec member because entry has already been moved from, so codec has to be
// declared before tailOff in the class. The header struct covers exactly the bytes before the
// entries, and its fields must include one named count, which decode looks up. For the item box
// the tail starts at 12 + 100 * 2 = 212 and is 6 bytes long.
ListBody::ListBody(size_t width, std::vector<Field> headerFields, size_t entriesAt, CodecPtr entry, size_t slots)
    : Body(width), entriesOff(entriesAt), codec(std::move(entry)), capacity(slots),
      tailOff(entriesAt + slots * codec->size) {
    header = std::make_shared<const StructCodec>(entriesOff, std::move(headerFields), false);
}

nlohmann::json ListBody::decode(const uint8_t* bytes) const {
    nlohmann::json object = header->decode(bytes);
    const int64_t count = object.at("count").get<int64_t>();
    // The number of entries already tells the count, so the key is dropped and comes back as
    // count_raw only when the two differ.
    object.erase("count");
    // A damaged count may be negative or above the capacity, and reading that many entries would
    // run past the slots. In the item box a count of 120 gives 100 entries and count_raw 120; a
    // count of -1 gives none and count_raw -1.
    const size_t n = static_cast<size_t>(std::clamp<int64_t>(count, 0, static_cast<int64_t>(capacity)));
    nlohmann::json entries = nlohmann::json::array();
    entries.get_ref<nlohmann::json::array_t&>().reserve(n);
    for (size_t i = 0; i < n; i++) {
        entries.push_back(codec->decode(bytes + entriesOff + i * codec->size));
    }
    object["entries"] = std::move(entries);
    if (static_cast<int64_t>(n) != count) {
        object["count_raw"] = count;
    }
    // Slots behind the counted entries may still hold old data, which is kept as one raw block up
    // to the tail.
    const size_t unused = entriesOff + n * codec->size;
    if (!AllZero(bytes + unused, tailOff - unused)) {
        object["_unused_entries"] = RawToJson(bytes + unused, tailOff - unused);
    }
    if (!AllZero(bytes + tailOff, size - tailOff)) {
        object["_tail"] = RawToJson(bytes + tailOff, size - tailOff);
    }
    return object;
}

Bytes ListBody::encode(const nlohmann::json& value) const {
    Bytes out(size, 0);
    const nlohmann::json::array_t& entries = EntriesOf(value);
    const size_t n = entries.size();
    // Also protects the arithmetic below: with more entries than slots, tailOff - at would wrap
    // round to a huge size.
    if (n > capacity) {
        throw Error("at most " + std::to_string(capacity) + " entries");
    }
    // The header's fields and gaps straight from the list: a copy of them per record cost more than their encoding.
    static const std::string kCount = "count";
    // count_raw, when present, is stored in place of the real number of entries, so it has to be
    // removed for the count to follow an edited list.
    const auto raw = value.is_object() ? value.find("count_raw") : value.end();
    const nlohmann::json count = raw != value.end() ? *raw : nlohmann::json(n);
    PlaceField(out, 0, header->EncodeReplacing(value, kCount, count), entriesOff);
    if (value.is_object() && value.contains("_unused_entries")) {
        const Bytes unused = RawFromJson(value["_unused_entries"].get<std::string>(), -1);
        const size_t at = entriesOff + n * codec->size;
        // The block follows the current last entry and is cut at the tail, because the list may
        // have grown since it was decoded. With 10 items the item box has 180 unused bytes; an
        // eleventh leaves room for 178, and the last two are dropped.
        const size_t fit = std::min(unused.size(), tailOff - at);
        std::copy_n(unused.begin(), fit, out.begin() + static_cast<std::ptrdiff_t>(at));
    }
    for (size_t i = 0; i < n; i++) {
        PlaceField(out, entriesOff + i * codec->size, codec->encode(entries[i]), codec->size);
    }
    if (value.is_object() && value.contains("_tail")) {
        // Unlike the unused slots, the tail has a fixed size, so PlaceField rejects any other
        // length.
        PlaceField(out, tailOff, RawFromJson(value["_tail"].get<std::string>(), static_cast<long long>(size - tailOff)),
                   size - tailOff);
    }
    return out;
}

CodecPtr U8() {
    static const CodecPtr codec = std::make_shared<const IntCodec>(1, false);
    return codec;
}

CodecPtr U16() {
    static const CodecPtr codec = std::make_shared<const IntCodec>(2, false);
    return codec;
}

CodecPtr S16() {
    static const CodecPtr codec = std::make_shared<const IntCodec>(2, true);
    return codec;
}

CodecPtr U32() {
    static const CodecPtr codec = std::make_shared<const IntCodec>(4, false);
    return codec;
}

CodecPtr StructOf(size_t size, std::vector<Field> fields, bool emptyIsNull) {
    return std::make_shared<const StructCodec>(size, std::move(fields), emptyIsNull);
}

CodecPtr ArrayOf(CodecPtr codec, size_t count) {
    return std::make_shared<const ArrayCodec>(std::move(codec), count);
}

// The fields fill bytes 0 to 19 without a gap, which is why the team and box entries start at 20.
// A change of width here must move that offset too.
std::vector<Field> DeckHeader() {
    static const std::vector<Field> fields = {
        {0, "flags", U16()},      {2, "name", JapaneseText(6)},
        {8, "trainer_id", U16()}, {10, "second_name", JapaneseText(8)},
        {18, "count", S16()},
    };
    return fields;
}

// The five fields fill all 10 bytes, so this struct has no raw keys.
CodecPtr Options() {
    static const CodecPtr codec = StructOf(10, {{0, "flags", U16()},
                                                {2, "tobik_player_frames", U8()},
                                                {3, "sound", U8()},
                                                {4, "tobik_player_buttons", U32()},
                                                {8, "progress", U16()}});
    return codec;
}

CodecPtr ContinueSession() {
    static const CodecPtr codec = StructOf(12, {{0, "mode", U8()},
                                                {1, "cup", U8()},
                                                {2, "round", U8()},
                                                {4, "opponent_history", std::make_shared<const BytesCodec>(8)}});
    return codec;
}

BodyPtr TeamBody() {
    static const BodyPtr body = std::make_shared<const ListBody>(290, DeckHeader(), 20, vorplin::CrinPtr(), 6);
    return body;
}

BodyPtr BoxBody() {
    static const BodyPtr body = std::make_shared<const ListBody>(1370, DeckHeader(), 20, vorplin::CrinPtr(), 30);
    return body;
}

// This header has no second name, so the count sits at 10 and the entries start at 12.
BodyPtr ItemBoxBody() {
    static const BodyPtr body = std::make_shared<const ListBody>(
        218,
        std::vector<Field>{
            {0, "flags", U16()}, {2, "name", JapaneseText(6)}, {8, "trainer_id", U16()}, {10, "count", S16()}},
        12, std::make_shared<const ItemCodec>(), 100);
    return body;
}

BodyPtr ListRecordBody() {
    static const BodyPtr body = std::make_shared<const ListBody>(
        4506, std::vector<Field>{{0, "flags", U16()}, {2, "count", S16()}}, 4, vorplin::CrinPtr(), 100);
    return body;
}

BodyPtr OptionsBody() {
    static const BodyPtr body = std::make_shared<const StructBody>(Options());
    return body;
}

// A plain struct, not a ListBody: all six 45-byte blocks are kept whatever count says, and they
// end at 16 + 6 * 45 = 286, where the snapshot begins. Byte 641 belongs to no field and appears as
// _raw_0281 when it is not zero.
BodyPtr ContinueBody() {
    static const BodyPtr body = std::make_shared<const StructBody>(
        StructOf(642, {{0, "flags", U16()},
                       {2, "session", ContinueSession()},
                       {14, "count", S16()},
                       {16, "vorplin", ArrayOf(std::make_shared<const RawCodec>(45), 6)},
                       {286, "tobik_snapshot", std::make_shared<const RawCodec>(354)},
                       {640, "rental_mask", U8()}}));
    return body;
}

} // namespace tarvel_save
