// HandleTable<T>: the one way a Win32 handle becomes an object. Handle values are 32-bit,
// generation-tagged ids, never addresses, so a stale handle is detected instead of
// reaching an object that took its slot.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kvt {

// Value layout: bits 30..22 generation (1..511), bits 21..2 slot, bits 1..0 zero.
// Values are positive as a 32-bit int (an HFILE holds one) and never below 32.
class HandleId {
  public:
    static constexpr uint32_t slot_bits = 20;
    static constexpr uint32_t max_slots = 1u << slot_bits;
    static constexpr uint32_t generation_mask = 0x1FF;
    static constexpr uint32_t first_slot = 8;

    static uint32_t make(uint32_t slot, uint32_t generation) {
        return ((generation & generation_mask) << 22) | (slot << 2);
    }
    static uint32_t slot(uint32_t value) { return (value >> 2) & (max_slots - 1); }
    static uint32_t generation(uint32_t value) { return (value >> 22) & generation_mask; }
    static bool well_formed(uint64_t value) {
        return value <= 0xFFFFFFFFu && (value & 3) == 0 && generation(uint32_t(value)) != 0 &&
               slot(uint32_t(value)) >= first_slot;
    }
};

inline uint32_t handle_value(const void* handle) {
    return uint32_t(reinterpret_cast<uintptr_t>(handle));
}
template <typename H> H handle_from_value(uint32_t value) {
    return reinterpret_cast<H>(static_cast<uintptr_t>(value));
}

template <typename T> class HandleTable {
  public:
    // Stores the object and returns its new id (0 when the table is full).
    uint32_t insert(std::shared_ptr<T> object) {
        std::lock_guard lock(mutex_);
        uint32_t slot;
        if (!free_slots_.empty()) {
            slot = free_slots_.back();
            free_slots_.pop_back();
        } else {
            if (slots_.empty()) slots_.resize(HandleId::first_slot);
            if (slots_.size() >= HandleId::max_slots) return 0;
            slot = uint32_t(slots_.size());
            slots_.emplace_back();
        }
        Slot& s = slots_[slot];
        s.generation = s.generation % HandleId::generation_mask + 1;
        s.object = std::move(object);
        return HandleId::make(slot, s.generation);
    }

    std::shared_ptr<T> get(uint64_t value) const {
        std::lock_guard lock(mutex_);
        const Slot* s = find(value);
        return s ? s->object : nullptr;
    }

    // The object without a reference of its own: for an owner that removes objects only
    // under a lock of its own, which it holds while it uses the pointer.
    T* get_held(uint64_t value) const {
        std::lock_guard lock(mutex_);
        const Slot* s = find(value);
        return s ? s->object.get() : nullptr;
    }

    // Removes the entry; the object lives on while others still hold it.
    std::shared_ptr<T> remove(uint64_t value) {
        std::lock_guard lock(mutex_);
        Slot* s = const_cast<Slot*>(find(value));
        if (!s) return nullptr;
        std::shared_ptr<T> object = std::move(s->object);
        s->object.reset();
        free_slots_.push_back(HandleId::slot(uint32_t(value)));
        return object;
    }

    template <typename Fn> void for_each(Fn&& fn) const {
        std::vector<std::pair<uint32_t, std::shared_ptr<T>>> copy;
        {
            std::lock_guard lock(mutex_);
            for (uint32_t i = 0; i < slots_.size(); ++i)
                if (slots_[i].object)
                    copy.emplace_back(HandleId::make(i, slots_[i].generation), slots_[i].object);
        }
        for (auto& [id, object] : copy) fn(id, object);
    }

  private:
    struct Slot {
        uint32_t generation = 0;
        std::shared_ptr<T> object;
    };

    const Slot* find(uint64_t value) const {
        if (!HandleId::well_formed(value)) return nullptr;
        uint32_t slot = HandleId::slot(uint32_t(value));
        if (slot >= slots_.size()) return nullptr;
        const Slot& s = slots_[slot];
        if (!s.object || s.generation != HandleId::generation(uint32_t(value))) return nullptr;
        return &s;
    }

    mutable std::mutex mutex_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_slots_;
};

} // namespace kvt
