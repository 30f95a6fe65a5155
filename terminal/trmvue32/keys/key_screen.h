// KeyScreen: the screen model with the keyboard's four operations: the bytes a terminal function
// sends, the host form of a typed character, and the store of user-defined keys the host fills.
// VtScreen serves the VT52, VT100 and VT220 families, AnsiScreen the PC ANSI family.
#pragma once

#include "screen_model.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trmvue32 {

// What a terminal function does besides (or instead of) sending bytes.
enum class KeyAction {
    none,
    toggle_hold,     // Hold Screen: the receive feed stops while the hold flag is set
    transport_enter, // Enter: the transport performs its command 13
};

class KeyScreen : public ScreenModel {
  public:
    // The bytes terminal function `number` sends, or nothing; nothing at all while the keyboard
    // is locked. The view stays valid until the next call.
    virtual std::optional<std::string_view> KeyString(int number) = 0;
    // The byte a typed character goes out as; 0 while the keyboard is locked.
    virtual std::uint8_t KeyCharacter(std::uint8_t c) = 0;
    // Slot-numbered store of the user-defined strings.
    virtual void FreeDefinedKey(int slot) = 0;
    virtual void SetDefinedKey(int slot, std::string_view text) = 0;
    virtual std::optional<std::string_view> DefinedKey(int slot) const = 0;

    // The engine's numbering (PrinterKeySink's clear_user_keys, clear_user_key, set_user_key): the
    // function-key number 6..20 in the VT families, the slot 0..15 in PC ANSI.
    virtual void ClearUserKeys() = 0;
    virtual void ClearUserKey(int key) = 0;
    virtual void SetUserKey(int key, std::string_view text) = 0;

    // Hold Screen and Enter in the VT families; none elsewhere.
    virtual KeyAction SpecialKeyAction(int number) const {
        (void)number;
        return KeyAction::none;
    }

  protected:
    bool keyboard_locked() const;
    // The string stays in returned_ until the next KeyString call.
    std::optional<std::string_view> hand_out(std::string_view bytes);

  private:
    std::string returned_;
};

// A store of user-defined strings: a slot without a string is undefined. A string ends at its
// first NUL, as the host's definitions are NUL-terminated texts.
template <std::size_t Slots> class DefinedKeys {
  public:
    void free(int slot) {
        if (valid(slot)) keys_[std::size_t(slot)].reset();
    }
    void free_all() {
        for (auto& key : keys_) key.reset();
    }
    void set(int slot, std::string_view text) {
        if (valid(slot)) keys_[std::size_t(slot)] = std::string(text.substr(0, text.find('\0')));
    }
    std::optional<std::string_view> get(int slot) const {
        if (!valid(slot) || !keys_[std::size_t(slot)]) return std::nullopt;
        return std::string_view(*keys_[std::size_t(slot)]);
    }

  private:
    static bool valid(int slot) { return slot >= 0 && slot < int(Slots); }
    std::array<std::optional<std::string>, Slots> keys_;
};

class VtScreen final : public KeyScreen {
  public:
    static constexpr int kDefinedKeySlots = 15; // F6..F20
    static constexpr int kFirstDefinedKey = 6;

    // The PC-to-host table of the current national set, kept by the table service.
    explicit VtScreen(const std::array<std::uint8_t, 256>& pc_to_host) : pc_to_host_(pc_to_host) {}

    std::optional<std::string_view> KeyString(int number) override;
    std::uint8_t KeyCharacter(std::uint8_t c) override;
    void FreeDefinedKey(int slot) override { keys_.free(slot); }
    void SetDefinedKey(int slot, std::string_view text) override { keys_.set(slot, text); }
    std::optional<std::string_view> DefinedKey(int slot) const override { return keys_.get(slot); }
    void ClearUserKeys() override { keys_.free_all(); }
    void ClearUserKey(int key) override { keys_.free(key - kFirstDefinedKey); }
    void SetUserKey(int key, std::string_view text) override {
        keys_.set(key - kFirstDefinedKey, text);
    }
    KeyAction SpecialKeyAction(int number) const override;

  private:
    std::string function_key(int number) const;

    const std::array<std::uint8_t, 256>& pc_to_host_;
    DefinedKeys<kDefinedKeySlots> keys_;
};

class AnsiScreen final : public KeyScreen {
  public:
    // Slots 0..11 belong to the keys 13..24; the host can also fill four slots no key reads.
    static constexpr int kDefinedKeySlots = 16;
    static constexpr int kFirstDefinedKey = 13;

    std::optional<std::string_view> KeyString(int number) override;
    std::uint8_t KeyCharacter(std::uint8_t c) override { return keyboard_locked() ? 0 : c; }
    void FreeDefinedKey(int slot) override { keys_.free(slot); }
    void SetDefinedKey(int slot, std::string_view text) override { keys_.set(slot, text); }
    std::optional<std::string_view> DefinedKey(int slot) const override { return keys_.get(slot); }
    void ClearUserKeys() override { keys_.free_all(); }
    void ClearUserKey(int key) override { keys_.free(key); }
    void SetUserKey(int key, std::string_view text) override { keys_.set(key, text); }

  private:
    DefinedKeys<kDefinedKeySlots> keys_;
};

} // namespace trmvue32
