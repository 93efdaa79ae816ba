#pragma once

// Zip files served as archives, read through libzip.

#include "lumo/resource/archive/Archive.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct zip;
struct zip_stat;

namespace Lumo {
// A zip file (".kz2", ".zip") read through libzip, from disk or from an image in memory. Each concurrent reader
// borrows its own libzip handle from a pool, so several threads read entries at once.
class Kz2Archive : virtual public Archive {
public:
    Kz2Archive(const std::string& archivePath, std::shared_ptr<ResourceManager> resourceManager,
               std::shared_ptr<Keystore> keystore);
    // The image is not copied: the caller keeps it alive for the archive's lifetime. Such an archive is read-only.
    Kz2Archive(const std::string& archivePath, const void* data, size_t size,
               std::shared_ptr<ResourceManager> resourceManager, std::shared_ptr<Keystore> keystore);
    ~Kz2Archive() override;

    bool Open() override;
    bool Close() override;
    bool WriteFile(const std::string& filename, const std::vector<char>& data) override;
    std::shared_ptr<File> LoadFile(const std::string& filePath) override;
    std::shared_ptr<File> LoadFile(uint64_t hash) override;

    // A new libzip handle on the archive, or null.
    zip* OpenZip(int flags);
    // Borrows an idle read handle, opening one when none is idle; null when the archive cannot be opened.
    zip* GetZipHandle();
    void ReleaseZipHandle(zip* handle);

    // Idle read handles; for tests and statistics.
    size_t GetPooledHandleCount();

private:
    std::shared_ptr<File> ReadEntry(zip* handle, const std::string& filePath);
    // Bytes of the zip file or image: no entry can be stored in more.
    uint64_t ArchiveLength();
    // Why an entry's declared size cannot be true, or empty: checked before its buffer is allocated.
    std::string CheckDeclaredSize(const struct zip_stat& stat);

    const void* mMemoryData = nullptr;
    size_t mMemorySize = 0;
    // Used only by Open, Close and WriteFile, on the thread that manages archives.
    zip* mZipArchive = nullptr;
    std::mutex mPoolMutex;
    // Guarded by mPoolMutex. Last in, first out.
    std::vector<zip*> mZipArchivePool;
};
} // namespace Lumo
