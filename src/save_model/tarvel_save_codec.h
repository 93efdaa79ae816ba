#pragma once

// The codec tree that turns one record body into its dictionary form (a JSON object) and back without loss: bytes
// no field covers become "_raw_" keys, entry slots beyond the count "_unused_entries", bytes after the last slot
// "_tail", out-of-range counts "count_raw", and names that do not survive a round trip {"text", "raw"}.
// Codecs are immutable once built and shared between layouts; decode and encode may run on any thread. The concrete
// codec classes are the save model's own: only the model (and its tests) build them.

#include "save_model/tarvel_save_text.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvel_save {

// ---- The two bases ----
class Codec {
public:
    explicit Codec(size_t width) : size(width) {}
    virtual ~Codec() = default;
    // Reads exactly `size` bytes; never fails.
    virtual nlohmann::json decode(const uint8_t* bytes) const = 0;
    // Exactly `size` bytes, or Error.
    virtual Bytes encode(const nlohmann::json& value) const = 0;

    size_t size;
};
using CodecPtr = std::shared_ptr<const Codec>;

// A record body: the record without its 6-byte footer.
class Body {
public:
    explicit Body(size_t width) : size(width) {}
    virtual ~Body() = default;
    virtual nlohmann::json decode(const uint8_t* bytes) const = 0;
    virtual Bytes encode(const nlohmann::json& value) const = 0;

    size_t size;
};
using BodyPtr = std::shared_ptr<const Body>;

// ---- Field codecs ----
class IntCodec : public Codec {
public:
    IntCodec(size_t width, bool isSigned) : Codec(width), sign(isSigned) {}
    nlohmann::json decode(const uint8_t* bytes) const override;
    Bytes encode(const nlohmann::json& value) const override;

    bool sign;
};

class TextCodec : public Codec {
public:
    TextCodec(size_t width, bool western, bool japanese, uint8_t fill)
        : Codec(width), tobik(western), jp(japanese), pad(fill) {}
    nlohmann::json decode(const uint8_t* bytes) const override;
    Bytes encode(const nlohmann::json& value) const override;
    std::string Decode(const uint8_t* bytes, size_t length) const;
    Bytes Encode(const std::string& text) const;

    bool tobik;  // Western handheld text
    bool jp;     // Japanese handheld text
    uint8_t pad; // fill after the terminator of Japanese text
};

class ItemCodec : public Codec {
public:
    ItemCodec() : Codec(2) {}
    nlohmann::json decode(const uint8_t* bytes) const override;
    Bytes encode(const nlohmann::json& value) const override;
};

class BytesCodec : public Codec {
public:
    explicit BytesCodec(size_t width) : Codec(width) {}
    nlohmann::json decode(const uint8_t* bytes) const override;
    Bytes encode(const nlohmann::json& value) const override;
};

class RawCodec : public Codec {
public:
    explicit RawCodec(size_t width) : Codec(width) {}
    nlohmann::json decode(const uint8_t* bytes) const override;
    Bytes encode(const nlohmann::json& value) const override;
};

class ArrayCodec : public Codec {
public:
    ArrayCodec(CodecPtr element, size_t elements)
        : Codec(element->size * elements), codec(std::move(element)), count(elements) {}
    nlohmann::json decode(const uint8_t* bytes) const override;
    Bytes encode(const nlohmann::json& value) const override;

    CodecPtr codec;
    size_t count;
};

struct Field {
    size_t off;
    std::string name;
    CodecPtr codec;
};

class StructCodec : public Codec {
public:
    StructCodec(size_t width, std::vector<Field> fieldList, bool nullWhenEmpty);
    nlohmann::json decode(const uint8_t* bytes) const override;
    Bytes encode(const nlohmann::json& value) const override;
    // As encode, but the field named `replaced` from `replacement` whatever value holds: a list's header is encoded
    // from the list itself, its count from the entries.
    Bytes EncodeReplacing(const nlohmann::json& value, const std::string& replaced,
                          const nlohmann::json& replacement) const;
    // "_raw_" and the offset in at least four upper-case hex digits.
    static std::string GapKey(size_t offset);

    std::vector<Field> fields; // by offset
    bool emptyIsNull;
    std::vector<std::pair<size_t, size_t>> gaps; // offset, length
};

// ---- Record bodies ----
class StructBody : public Body {
public:
    explicit StructBody(CodecPtr structure) : Body(structure->size), s(std::move(structure)) {}
    nlohmann::json decode(const uint8_t* bytes) const override { return s->decode(bytes); }
    Bytes encode(const nlohmann::json& value) const override { return s->encode(value); }

    CodecPtr s;
};

class ListBody : public Body {
public:
    ListBody(size_t width, std::vector<Field> headerFields, size_t entriesAt, CodecPtr entry, size_t slots);
    nlohmann::json decode(const uint8_t* bytes) const override;
    Bytes encode(const nlohmann::json& value) const override;

    std::shared_ptr<const StructCodec> header;
    size_t entriesOff;
    CodecPtr codec;
    size_t capacity;
    size_t tailOff;
};

// ---- Shared instances and factories ----
CodecPtr U8();
CodecPtr U16();
CodecPtr S16();
CodecPtr U32();
CodecPtr StructOf(size_t size, std::vector<Field> fields, bool emptyIsNull = false);
CodecPtr ArrayOf(CodecPtr codec, size_t count);
// The team and box header; the options structure; the continue record's session.
std::vector<Field> DeckHeader();
CodecPtr Options();
CodecPtr ContinueSession();
// The six record bodies, by record key ("team", "box", "item_box", "list", "options", "continue").
BodyPtr TeamBody();
BodyPtr BoxBody();
BodyPtr ItemBoxBody();
BodyPtr ListRecordBody();
BodyPtr OptionsBody();
BodyPtr ContinueBody();

// Copies a field's encoding into out at off; a value of another width than the field is refused, so an edited
// dictionary can never write past its field.
void PlaceField(Bytes& out, size_t off, const Bytes& bytes, size_t width);

// ---- The creature record ----
class CrinCodec : public Codec {
public:
    CrinCodec(size_t width, const TextCodec* nameCodec, size_t ownerOff)
        : Codec(width), name(nameCodec), otOff(ownerOff) {}
    nlohmann::json decode(const uint8_t* bytes) const override;
    Bytes encode(const nlohmann::json& value) const override;

    const TextCodec* name; // both names; a process-wide instance
    size_t otOff;          // the original trainer's name; the nickname is always at 33
};

namespace vorplin {
// The 45-byte console-save creature and the 55-byte Western handheld one; never freed.
const CrinCodec* Crin();
const CrinCodec* WesternCrin();
// The 6-byte Japanese name codec of Crin().
const TextCodec* Name();
// Crin() for the layouts (a deleter that does nothing).
CodecPtr CrinPtr();
} // namespace vorplin

} // namespace tarvel_save
