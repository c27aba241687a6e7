#pragma once
// Values computed from the data of one file (row counts of a read, the operator of a session,
// an account set's entry), each kept with the file's data version it was computed at and served
// only while the file is still at that version: any committed write, by any method of this
// server or by another program, makes them all stale at once. Nothing here needs the writer's
// help.
//
// Read the version before computing the value, and put it under that version: a write that
// commits while the value is computed makes it stale, never wrong.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <typeinfo>
#include <unordered_map>

namespace qv::server {

class DerivedCache {
public:
    explicit DerivedCache(size_t capacity = 512) : capacity_(capacity) {}

    // Every request asks a few times: lookups share the lock; a stale value stays until it is
    // replaced or room is made.
    template <class T>
    std::shared_ptr<const T> find(const std::string& key, uint64_t version) {
        std::shared_lock lock(mutex_);
        auto it = items_.find(key);
        if (it == items_.end() || it->second.version != version || *it->second.type != typeid(T)) return nullptr;
        return std::static_pointer_cast<const T>(it->second.value);
    }

    template <class T>
    void put(const std::string& key, uint64_t version, std::shared_ptr<const T> value) {
        std::unique_lock lock(mutex_);
        if (items_.size() >= capacity_ && !items_.count(key)) makeRoom(version);
        items_[key] = Item{version, std::move(value), &typeid(T)};
    }

    size_t size() {
        std::shared_lock lock(mutex_);
        return items_.size();
    }

private:
    struct Item {
        uint64_t version = 0;
        std::shared_ptr<const void> value;
        const std::type_info* type = nullptr;
    };
    // Stale items go first; when all are current, an arbitrary half.
    void makeRoom(uint64_t version) {
        for (auto it = items_.begin(); it != items_.end();)
            it = it->second.version != version ? items_.erase(it) : std::next(it);
        if (items_.size() < capacity_) return;
        for (auto it = items_.begin(); items_.size() >= capacity_ / 2 && it != items_.end();) it = items_.erase(it);
    }

    size_t capacity_;
    std::shared_mutex mutex_;
    std::unordered_map<std::string, Item> items_;
};

}  // namespace qv::server
