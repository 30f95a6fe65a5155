// The current profile as the screen model's mode-word store: the engine's mode changes land in
// the profile's three mode words.
#pragma once

#include "mode_words.h"
#include "session_profile.h"

namespace trmvue32 {

inline ModeWords mode_words_of(const SessionProfile& profile) {
    return {profile.mode_word1, profile.mode_word2, profile.mode_word3};
}

class ProfileModeWordStore final : public ModeWordStore {
  public:
    explicit ProfileModeWordStore(SessionProfile& profile) : profile_(profile) {}

    void store_mode_words(const ModeWords& words) override {
        profile_.mode_word1 = words.word1;
        profile_.mode_word2 = words.word2;
        profile_.mode_word3 = words.word3;
    }

  private:
    SessionProfile& profile_;
};

} // namespace trmvue32
