// SeqParser: the table-driven escape-sequence parser that every received byte passes through,
// and its two fronts, VtParser (VT220 ground) and AnsiParser (PC ANSI ground). It owns the engine
// that performs the actions it names.
#pragma once

#include "feed_site.h"
#include "state_entry.h"
#include "term_engine.h"

#include <array>
#include <memory>
#include <span>

namespace trmvue32 {

class SeqParser {
  public:
    static constexpr std::size_t kSequenceBufferSize = 256;

    virtual ~SeqParser() = default;
    SeqParser(const SeqParser&) = delete;
    SeqParser& operator=(const SeqParser&) = delete;

    // Interprets one received byte; lastInChunk is 1 for the last byte of a received buffer and
    // for every locally echoed byte.
    void Feed(unsigned char byte, int lastInChunk);
    // Interprets the first bytes of `bytes` exactly as Feed for each, the span's last byte with
    // lastInChunk, the others with 0; returns how many (at least one of a span that is not
    // empty). It stops after a byte whose action may have changed more than the screen, so that
    // a caller with conditions of its own between bytes checks them again there. While the
    // site's hooks are idle the bytes skip them, and runs of printed characters go to the engine
    // whole.
    std::size_t FeedSome(std::span<const unsigned char> bytes, int lastInChunk);
    // A whole received buffer through FeedSome, its last byte flagged as the last in the chunk.
    void FeedBuffer(std::span<const unsigned char> bytes);
    // Back to the ground with nothing collected; inline, as it runs after every sequence and
    // every printed run.
    void Reset() {
        engine_->ResetParse();
        sequence_length_ = 0;
        esc_seen_ = false;
    }
    // The ground the parser was created on, then Reset.
    void RestoreGround();

    TermEngine& engine() { return *engine_; }
    const TermEngine& engine() const { return *engine_; }
    StateId creation_ground() const { return creation_ground_; }
    // The bytes matched in the current sequence (at most the buffer's size).
    std::span<const unsigned char> sequence() const { return {sequence_.data(), sequence_length_}; }

  protected:
    // The engine must not be null.
    SeqParser(FeedSite& site, std::unique_ptr<TermEngine> engine, StateId creation_ground);

  private:
    // Feed, with the host-data advise left out when the byte was already advised in its run.
    void FeedHooked(unsigned char byte, int lastInChunk, bool advise);
    void Interpret(unsigned char byte);
    // The table walk of one byte; returns the action performed, for the buffer feed to judge
    // whether the site's hooks may have changed.
    Action Walk(unsigned char byte);
    // Feeds bytes past the site's idle hooks; returns how many it took, up to and including the
    // first whose action may have changed more than the screen (`stopped` tells).
    std::size_t FeedQuiet(std::span<const unsigned char> bytes, bool& stopped);
    // Whether the buffer feed stops after an action: anything but the screen's own may have
    // changed the site's hooks, and renditions may have switched print-all on.
    bool StopsAfter(Action done) const;
    // The step of an entry that acts, without the walk: store, perform, reset; returns
    // StopsAfter.
    bool ActQuietly(Action done, unsigned char byte);
    // Collects the run of parameter bytes at the front of `bytes` (the first is one) and stores
    // them in the sequence; returns how many.
    std::size_t CollectParameters(std::span<const unsigned char> bytes);
    Action ActOnEntry(const StateEntry& entry, unsigned char byte);
    Action ActOnControl(const StateEntry& entry, unsigned char byte);
    void Perform(Action action, unsigned char byte) {
        if (action == Action::Restart)
            Restart(byte);
        else
            engine_->Dispatch(action, byte);
    }
    void Restart(unsigned char byte);
    void StoreSequenceByte(unsigned char byte) {
        if (sequence_length_ < sequence_.size()) sequence_[sequence_length_++] = byte;
    }

    FeedSite& site_;
    std::unique_ptr<TermEngine> engine_;
    StateId creation_ground_;
    std::array<unsigned char, kSequenceBufferSize> sequence_{};
    std::size_t sequence_length_ = 0;
    bool esc_seen_ = false; // print-all mode: an escape sequence is being parsed
};

// The VT families' parser: created on the VT220 ground.
class VtParser final : public SeqParser {
  public:
    VtParser(FeedSite& site, std::unique_ptr<TermEngine> engine)
        : SeqParser(site, std::move(engine), StateId::Vt220Ground) {}
};

// The PC ANSI parser: created on the PC ANSI ground.
class AnsiParser final : public SeqParser {
  public:
    AnsiParser(FeedSite& site, std::unique_ptr<TermEngine> engine)
        : SeqParser(site, std::move(engine), StateId::PcAnsiGround) {}
};

} // namespace trmvue32
