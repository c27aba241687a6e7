#pragma once
// The stored files of one account set's attachments: a folder "attachments/<account id>" of the
// data folder. Files arrive whole under a temporary name and get their stored name only when
// complete; a stored name is never given a second time, so a stored file never changes.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qv::server {

class AttachmentStore {
public:
    AttachmentStore(const std::filesystem::path& dataDir, int64_t accountId);

    const std::filesystem::path& dir() const { return dir_; }

    enum class PutResult { Stored, Exists, Failed };
    // Writes `bytes` under `name` (checked by the caller); Exists when the name is taken.
    PutResult put(const std::string& name, std::string_view bytes);
    // The bytes of the regular file `name` (no link, no folder); false when there is none.
    bool read(const std::string& name, std::string* out) const;
    // Whether anything (file, link, folder) has the name.
    bool exists(const std::string& name) const;
    // Removes one entry of the store (a file just stored whose row could not be written).
    void remove(const std::string& name);
    // Removes the stored file and its two smaller pictures (those that exist).
    void removeWithThumbnails(const std::string& stored);

private:
    bool ensureDir();
    std::filesystem::path dir_;
};

}  // namespace qv::server
