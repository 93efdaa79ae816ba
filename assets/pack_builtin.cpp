// Build tool: zips a folder into the built-in archive the same way every time (sorted entries, fixed times and
// attributes), so the image only changes when a file in it does.
// Usage: pack_builtin <output zip> <folder> <entry>...
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
constexpr time_t kFixedTime = 946684800; // 2000-01-01 00:00:00 UTC

bool ReadWhole(const std::string& path, std::vector<char>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pack_builtin <output zip> <folder> <entry>...\n");
        return 2;
    }
    // libzip turns times into DOS dates through the local time zone.
    setenv("TZ", "UTC", 1);
    tzset();

    const std::string output = argv[1];
    const std::string folder = argv[2];
    std::vector<std::string> entries(argv + 3, argv + argc);
    std::sort(entries.begin(), entries.end());

    const std::string temporary = output + ".tmp";
    std::remove(temporary.c_str());
    int error = 0;
    zip_t* archive = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        std::fprintf(stderr, "pack_builtin: cannot create %s (libzip error %d)\n", temporary.c_str(), error);
        return 1;
    }
    // The sources read from these buffers when the archive is closed.
    std::vector<std::vector<char>> contents(entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
        if (!ReadWhole(folder + "/" + entries[i], contents[i])) {
            std::fprintf(stderr, "pack_builtin: cannot read %s\n", entries[i].c_str());
            zip_discard(archive);
            return 1;
        }
        zip_source_t* source = zip_source_buffer(archive, contents[i].data(), contents[i].size(), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, entries[i].c_str(), source, ZIP_FL_ENC_UTF_8) : zip_int64_t{-1};
        if (index < 0) {
            std::fprintf(stderr, "pack_builtin: cannot add %s: %s\n", entries[i].c_str(), zip_strerror(archive));
            zip_source_free(source);
            zip_discard(archive);
            return 1;
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), kFixedTime, 0);
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(0100644) << 16);
    }
    if (zip_close(archive) != 0) {
        std::fprintf(stderr, "pack_builtin: cannot write %s: %s\n", temporary.c_str(), zip_strerror(archive));
        zip_discard(archive);
        return 1;
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::perror("pack_builtin: rename");
        return 1;
    }
    return 0;
}
