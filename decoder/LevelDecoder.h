// The noise-tolerant decoder, reading the line's level, for every code of
// the table: the phase of the second from the level itself (LevelPhase),
// each second's bits and its being one of the minute's own symbols (a gap, a
// minute marker, a position marker) as calibrated log-likelihood ratios
// against the code's symbols (LevelEvidence), the minute's frame from that
// evidence (LevelFrame), and a time only when the minutes received agree on
// it (the vote across minutes, and no minute naming another time clearly).
// Leap seconds are followed from the evidence of the seconds where a minute
// with one and a minute without differ; across a loss of signal the phase
// and the frame run on, so that fragments of minutes add up.
//
// Fixed memory: the seconds of the last twenty minutes in a ring.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "decoder/LevelEvidence.h"
#include "decoder/LevelFrame.h"
#include "decoder/LevelPhase.h"
#include "decoder/MinuteDecoder.h"
#include "decoder/MinuteVote.h"
#include "decoder/SecondShape.h"
#include "decoder/TimeCodeFormat.h"

namespace tempul {

struct DecoderStateRecord;

class LevelDecoder : public MinuteDecoder, private LevelSecondSink {
 public:
  // Writes state, its receiver's; decodes the code (DCF77 unless told), the
  // shape of its second taken from the code's symbols.
  explicit LevelDecoder(DecoderStateRecord& state, const TimeCodeFormat& code = Dcf77Code());

  // The line changed to `level` (1: mark level) at `at`.
  PulseOutcome OnLevel(MonoNs at, bool level) override;

  const LevelPhase& phase() const { return phase_; }
  const LevelEvidence& evidence() const { return evidence_; }

 private:
  struct Slot {
    int64_t k = INT64_MIN;
    float bit = 0;    // log-likelihood ratio of a 1
    float bit2 = 0;   // of the second bit (MSF's B) or of a position marker
    float frame = 0;  // of the minute's own symbol
    float mark = 0;  // a mark began at the edge
    float burst = 0;  // the second was noise throughout
    float edge_ms = 0;
    bool extra = false;  // mark level where there is never a mark
  };
  struct Known {
    CandidateTime time;
    MonoNs began = 0;  // where that minute began
  };

  static constexpr int kRing = 2048;  // seconds: a little over twenty minutes

  void OnSecond(const LevelSecond& s) override;
  void Framed(int64_t k, const Slot& slot);
  void InMinute(int64_t k, const Slot& slot);
  // The frame was found (or moved) at second `now`.
  void FrameFound(int64_t now);
  // Whether second k holds the symbol its place asks for at a set.
  bool AsExpected(int64_t k, int64_t first, const Slot& slot) const;
  // The leap second's evidence over the places where the two minutes
  // differ, decided at second k.
  bool DecideLeap(int64_t k, const Slot& slot);
  CandidateTime Coming(CandidateTime named) const;
  DecodedMinute Retold(const CandidateTime& c, const DecodedMinute& own) const;
  CandidateTime Named(CandidateTime coming) const;
  // Votes on the minutes up to the one beginning at f0; the time decided
  // is that of the minute beginning at next_first.
  void Vote(int64_t f0, int64_t next_first);
  void Present(const Pulse& pulse);
  void TellReception(int64_t first, DecodedMinute& d) const;
  // The minute beginning at `first` was decided to name best: how often its
  // sure-looking symbols were wrong.
  void LearnSymbols(int64_t first, const CandidateTime& best);
  const Slot* At(int64_t k) const;
  std::optional<CandidateTime> Carried(int64_t first) const;
  // The time of the minute that begins at `first`, where known.
  std::optional<CandidateTime> TimeOf(int64_t first) const;
  void StartMinute(int64_t first);
  // Whether a leap second may end the minute before the one that begins at
  // utc_minute, announced or not: leap seconds come before the first of a
  // month, where the code puts them.
  bool LeapMayPrecede(int64_t utc_minute) const;

  DecoderStateRecord& state_;
  const TimeCodeFormat& code_;
  SecondShape shape_;
  LevelPhase phase_;
  LevelEvidence evidence_;
  LevelFrame frame_;
  bool second_bit_ = false;  // the code's seconds carry a second bit or a marker
  // Where a minute with a leap second and one without differ: from
  // leap_first_ to leap_decided_ (places of the minute).
  int leap_first_ = 59, leap_decided_ = 60;
  PulseOutcome out_;
  MonoNs now_ = 0;  // the change being taken
  // Whether the marks keep coming at the phase: the evidence of the last
  // quarter minute or so, fading.
  float health_ = 0;
  std::optional<MonoNs> pulse_start_;  // the line at mark level since

  std::array<Slot, kRing> ring_{};
  uint32_t relocks_seen_ = 0;
  bool was_locked_ = false;
  int64_t history_from_ = 0;  // seconds before this do not count
  int64_t unframed_ = 0;      // locked seconds without a frame
  bool frame_found_before_ = false;
  int64_t last_judged_ = INT64_MIN;  // the newest second judged

  int64_t minute_first_ = 0;  // second 0 of the minute being received
  int minute_length_ = 60;
  int64_t leap_end_ = INT64_MIN;  // second 0 of the minute after the last leap second
  bool leap_possible_ = false;    // the running minute may end with a leap second
  float leap_prior_ = 0;          // log odds that it does, by the announcement
  int hold_from_ = 59;            // places from here kept from the frame until decided

  std::optional<DecodedMinute> pending_;  // decided, applied at its second 0
  std::optional<CandidateTime> pending_time_;
  int64_t pending_first_ = 0;
  std::optional<DecodedMinute> running_;  // the minute now running, where known
  int64_t running_first_ = 0;
  std::optional<Known> known_;
  float announced_leap_ = 0;  // bit 19 of the last vote's minutes, summed
  double symbols_seen_ = 0, symbols_wrong_ = 0;
  float symbol_cap_ = 3.9f;  // the most a symbol counts, nats: log(49), the prior's
};

std::unique_ptr<MinuteDecoder> MakeLevelDecoder(DecoderStateRecord& state,
                                                const TimeCodeFormat& code = Dcf77Code());

}  // namespace tempul
