/*
 * Builds small zip archives for tests through libzip, and patches size fields in finished archive
 * bytes so that a test can feed a reader a header that disagrees with the data. WriteFile and
 * MakeImage share AddEntries and differ in where the archive lives: a path, or a growable buffer
 * read back after closing. The damaging helpers work on plain bytes: Find locates an entry's two
 * headers by signature and name, and PutU32 overwrites a field at a fixed offset from them. A
 * typical path is MakeImage, then SetDeclaredSize, then WriteBytes.
 */
#pragma once

#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace Fakes {

// One entry of a test zip. A name ending in "/" makes a directory entry.
struct ZipEntry {
    std::string Name;
    std::string Data;
    // The libzip method number, used for file entries; AddEntries passes over it, and over Data,
    // for a directory entry.
    int32_t Compression = ZIP_CM_DEFLATE;
};

// Writes test zips with libzip, to disk or into memory. Throws std::runtime_error when libzip fails.
class ZipWriter {
public:
    // An existing file at the path is replaced, because ZIP_TRUNCATE drops its old entries.
    static void WriteFile(const std::string& path, const std::vector<ZipEntry>& entries) {
        int error = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (archive == nullptr) {
            throw std::runtime_error("zip_open failed for " + path);
        }
        AddEntries(archive, entries);
        if (zip_close(archive) != 0) {
            // A failed zip_close leaves the archive open, so it has to be discarded by hand; after
            // a successful close the handle is gone.
            zip_discard(archive);
            throw std::runtime_error("zip_close failed for " + path);
        }
    }

    static std::vector<char> MakeImage(const std::vector<ZipEntry>& entries) {
        zip_error_t error;
        zip_error_init(&error);
        // A null buffer of length 0 makes an empty source that libzip can also write to;
        // ZIP_TRUNCATE then opens it as a new archive instead of rejecting it for holding no zip.
        zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
        zip_t* archive = source ? zip_open_from_source(source, ZIP_TRUNCATE, &error) : nullptr;
        zip_error_fini(&error);
        if (archive == nullptr) {
            throw std::runtime_error("cannot make an in-memory zip");
        }
        // The source outlives the archive so its bytes can be read back.
        zip_source_keep(source);
        AddEntries(archive, entries);
        if (zip_close(archive) != 0) {
            zip_discard(archive);
            // Drops the reference taken by zip_source_keep; zip_discard has already dropped the
            // archive's own.
            zip_source_free(source);
            throw std::runtime_error("zip_close failed for an in-memory zip");
        }
        std::vector<char> image;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_source_stat(source, &stat) == 0 && zip_source_open(source) == 0) {
            image.resize(stat.size);
            const zip_int64_t got = zip_source_read(source, image.data(), image.size());
            zip_source_close(source);
            // Trims the image to what was really read; a read error (negative) gives an empty
            // image rather than zero padding.
            image.resize(got < 0 ? 0 : static_cast<size_t>(got));
        }
        zip_source_free(source);
        return image;
    }

    // A file that cannot be opened reads as an empty vector, the same as an empty file.
    static std::vector<char> ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // Offsets of every local header and central-directory record whose name is `name`, for tests that damage a zip.
    struct Records {
        // SIZE_MAX in a field means that the record was not found.
        size_t LocalHeader = SIZE_MAX;
        size_t CentralRecord = SIZE_MAX;
        size_t Data = SIZE_MAX;
    };
    // Tries every byte offset instead of following the central directory, so it also works on an
    // archive whose directory is damaged. When a name occurs more than once, the last match is the
    // one returned.
    static Records Find(const std::vector<char>& zipBytes, const std::string& name) {
        Records records;
        auto u16 = [&](size_t at) {
            // The step through uint8_t stops a negative char from filling the upper bits: byte
            // 0x80 must widen to 0x80, not 0xFFFFFF80.
            return static_cast<uint32_t>(static_cast<uint8_t>(zipBytes[at])) |
                   static_cast<uint32_t>(static_cast<uint8_t>(zipBytes[at + 1])) << 8;
        };
        auto matches = [&](size_t at, uint32_t signature, size_t nameLengthAt, size_t nameAt) {
            // The range test comes first, since the fixed part of the header before the name must
            // lie inside the bytes before its signature and length fields are read.
            if (at + nameAt > zipBytes.size() || (u16(at) | u16(at + 2) << 16) != signature) {
                return false;
            }
            const size_t length = u16(at + nameLengthAt);
            return length == name.size() && at + nameAt + length <= zipBytes.size() &&
                   std::string(&zipBytes[at + nameAt], length) == name;
        };
        for (size_t at = 0; at + 4 <= zipBytes.size(); at++) {
            if (matches(at, 0x04034b50, 26, 30)) {
                records.LocalHeader = at;
                // The data follows the 30 fixed bytes, the name and the extra field, whose length
                // is at offset 28. A header at 0 with a 5-byte name and no extra field gives 35.
                records.Data = at + 30 + name.size() + u16(at + 28);
            } else if (matches(at, 0x02014b50, 28, 46)) {
                records.CentralRecord = at;
            }
        }
        return records;
    }

    // Sets the uncompressed size of an entry in both its local header and its central-directory record.
    static void SetDeclaredSize(std::vector<char>& zipBytes, const std::string& name, uint32_t size) {
        const Records records = Find(zipBytes, name);
        // Both records must be found before either is written, so a failed call leaves the bytes
        // unchanged.
        if (records.LocalHeader == SIZE_MAX || records.CentralRecord == SIZE_MAX) {
            throw std::runtime_error("entry not found: " + name);
        }
        // The same field sits 2 bytes further on in the central record, which has one more 16-bit
        // version field before it.
        PutU32(zipBytes, records.LocalHeader + 22, size);
        PutU32(zipBytes, records.CentralRecord + 24, size);
    }

    // Sets the compressed size of an entry in both its local header and its central-directory record.
    static void SetCompressedSize(std::vector<char>& zipBytes, const std::string& name, uint32_t size) {
        const Records records = Find(zipBytes, name);
        if (records.LocalHeader == SIZE_MAX || records.CentralRecord == SIZE_MAX) {
            throw std::runtime_error("entry not found: " + name);
        }
        PutU32(zipBytes, records.LocalHeader + 18, size);
        PutU32(zipBytes, records.CentralRecord + 20, size);
    }

private:
    // Writes the lowest byte first whatever the host's order, as zip stores numbers: 0x01020304
    // becomes 04 03 02 01. The caller must make sure that four bytes exist at the offset.
    static void PutU32(std::vector<char>& bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; i++) {
            bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    }

    static void AddEntries(zip_t* archive, const std::vector<ZipEntry>& entries) {
        for (const auto& entry : entries) {
            if (!entry.Name.empty() && entry.Name.back() == '/') {
                if (zip_dir_add(archive, entry.Name.c_str(), ZIP_FL_ENC_UTF_8) < 0) {
                    throw std::runtime_error("zip_dir_add failed for " + entry.Name);
                }
                continue;
            }
            // The data is copied into the source, so the entry may go away before the archive is closed.
            zip_source_t* source = entry.Data.empty()
                                       ? zip_source_buffer(archive, nullptr, 0, 0)
                                       : zip_source_buffer(archive, CopyOf(entry.Data), entry.Data.size(), 1);
            // On success the archive takes over the source. A source that could not be made is
            // folded into index -1, so both failures end in the one branch below. With
            // ZIP_FL_OVERWRITE a repeated name replaces the earlier entry.
            const zip_int64_t index =
                source ? zip_file_add(archive, entry.Name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8)
                       : zip_int64_t{-1};
            if (index < 0) {
                // libzip takes no ownership when adding fails, so the source is still ours to
                // free.
                zip_source_free(source);
                throw std::runtime_error("zip_file_add failed for " + entry.Name);
            }
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), entry.Compression, 0);
        }
    }

    // libzip frees the copy with free() once it is done with it.
    static void* CopyOf(const std::string& data) {
        void* copy = std::malloc(data.size());
        if (copy != nullptr) {
            std::memcpy(copy, data.data(), data.size());
        }
        return copy;
    }
};

} // namespace Fakes
