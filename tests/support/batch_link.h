#pragma once

// A batch sender and a batch receiver (ZMODEM's or YMODEM's machines) joined
// by a link in memory, on virtual time: what each sends reaches the other in
// pieces of varying size, optionally spoilt on the way like a noisy line
// (bytes changed, dropped or doubled). The receiver's files are kept as
// written, and every write is checked to follow on from the one before it.
// The machines are found by argument-dependent lookup, so one link serves
// both protocols. No GoogleTest inside: the fuzz targets use it too.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "transfer/batch_engine.h"

namespace qv::test {

struct BatchFile {
  std::string name;
  std::string bytes;
};

struct LinkOptions {
  uint32_t seed = 1;
  int noise_per_mille = 0;      // of the bytes each way
  size_t largest_piece = 4096;  // moved at a time
  // The offset the receiver accepts an offer from, or -1 to skip it; by
  // default 0, or what it holds of the file when the offer asks to resume.
  std::function<int64_t(const batch::Offer&)> decide;
  // The receiver's user cancels once this many bytes have been written.
  int64_t cancel_receiver_after = -1;
  int64_t cancel_sender_after = -1;  // bytes sent
  int max_steps = 2'000'000;
};

struct LinkResult {
  std::map<std::string, std::string> files;  // as written, by the offered name
  std::vector<batch::Offer> offers;
  std::vector<bool> files_complete;  // each FileEnded of the receiver
  std::vector<bool> files_sent;      // each FileEnded of the sender
  batch::Ended receiver_end = batch::Ended::None;
  batch::Ended sender_end = batch::Ended::None;
  bool writes_in_order = true;  // every write began where the file stood
  int receiver_errors = 0;
  int64_t sender_bytes = 0;  // everything the sender put on the line
  int64_t now_us = 0;
  std::string to_receiver;  // what reached the receiver, as long as kept
  std::string to_sender;
  bool ended() const {
    return receiver_end != batch::Ended::None && sender_end != batch::Ended::None;
  }
};

// The line between them: pieces of random size, spoilt at random.
struct NoisyWire {
  std::mt19937 rng;
  int per_mille = 0;
  std::string queued;
  void put(const std::string& bytes) {
    for (char c : bytes) {
      if (per_mille == 0 || static_cast<int>(rng() % 1000) >= per_mille) {
        queued += c;
        continue;
      }
      switch (rng() % 3) {
        case 0: queued += static_cast<char>(c ^ static_cast<char>(1 + rng() % 255)); break;
        case 1: break;
        default: queued += std::string(2, c); break;
      }
    }
  }
  std::string take(size_t largest) {
    size_t n = std::min(queued.size(), 1 + static_cast<size_t>(rng() % largest));
    std::string piece = queued.substr(0, n);
    queued.erase(0, n);
    return piece;
  }
};

template <class Receiver, class Sender>
LinkResult run_link(Receiver& r, Sender& x, const std::vector<BatchFile>& files,
                    const LinkOptions& o = {}, std::map<std::string, std::string> held = {}) {
  LinkResult out;
  out.files = std::move(held);
  int64_t& now = out.now_us;
  size_t next_file = 0;
  std::string current;  // the name of the file the receiver writes
  int64_t written = 0;
  std::string rest;  // what the receiver left of a piece
  NoisyWire to_r{std::mt19937(o.seed), o.noise_per_mille, {}};
  NoisyWire to_x{std::mt19937(o.seed * 7919 + 1), o.noise_per_mille, {}};
  auto sender_turn = [&] {
    for (int guard = 0; guard < 64; ++guard) {
      batch::SenderNeeds needs = sender_needs(x);
      if (needs == batch::SenderNeeds::NextFile) {
        if (next_file == files.size()) {
          sender_no_more_files(x, now);
          continue;
        }
        batch::FileInfo info;
        info.name = files[next_file].name;
        info.size = static_cast<int64_t>(files[next_file].bytes.size());
        info.files_left = static_cast<int>(files.size() - next_file);
        sender_next_file(x, info, now);
        ++next_file;
        continue;
      }
      // The line takes so much at a time: what is on the way stays bounded,
      // as a port's queue keeps it.
      if (needs != batch::SenderNeeds::Data || to_r.queued.size() + x.to_send.size() > 16384) break;
      const std::string& bytes = files[next_file - 1].bytes;
      auto at = static_cast<size_t>(data_offset(x));
      std::string piece = bytes.substr(std::min(at, bytes.size()), data_wanted(x));
      sender_data(x, piece, at + piece.size() >= bytes.size(), now);
    }
    for (const batch::SenderEvent& e : x.events) {
      if (e.kind == batch::SenderEvent::FileEnded) out.files_sent.push_back(e.complete);
      if (e.kind == batch::SenderEvent::SessionEnded) out.sender_end = x.ended;
    }
    x.events.clear();
    out.sender_bytes += static_cast<int64_t>(x.to_send.size());
    if (o.cancel_sender_after >= 0 && out.sender_bytes > o.cancel_sender_after &&
        x.ended == batch::Ended::None)
      sender_cancel(x);
    to_r.put(x.to_send);
    x.to_send.clear();
  };
  auto receiver_events = [&] {
    for (size_t i = 0; i < r.events.size(); ++i) {
      batch::ReceiverEvent& e = r.events[i];
      switch (e.kind) {
        case batch::ReceiverEvent::Offered: {
          out.offers.push_back(e.offer);
          current = e.offer.name;
          std::string& have = out.files[current];
          int64_t from = 0;
          if (o.decide)
            from = o.decide(e.offer);
          else if (e.offer.resume)
            from = static_cast<int64_t>(have.size());
          if (from < 0) {
            receiver_skip(r, now);
          } else {
            have.resize(static_cast<size_t>(from));
            receiver_accept(r, from, now);
          }
          break;
        }
        case batch::ReceiverEvent::Data: {
          std::string& have = out.files[current];
          if (e.offset != static_cast<int64_t>(have.size())) out.writes_in_order = false;
          have.resize(static_cast<size_t>(std::max<int64_t>(0, e.offset)));
          have += e.bytes;
          written += static_cast<int64_t>(e.bytes.size());
          break;
        }
        case batch::ReceiverEvent::FileEnded: out.files_complete.push_back(e.complete); break;
        case batch::ReceiverEvent::Error: ++out.receiver_errors; break;
        case batch::ReceiverEvent::SessionEnded: out.receiver_end = r.ended; break;
      }
    }
    r.events.clear();
    if (o.cancel_receiver_after >= 0 && written > o.cancel_receiver_after &&
        r.ended == batch::Ended::None)
      receiver_cancel(r);
    to_x.put(r.to_send);
    r.to_send.clear();
  };
  auto feed_receiver = [&](std::string piece) {
    rest += piece;
    for (int guard = 0; guard < 64 && !rest.empty(); ++guard) {
      size_t used = receiver_input(r, rest, now);
      rest.erase(0, used);
      receiver_events();
      if (used == 0 && r.ended != batch::Ended::None) {
        rest.clear();
        break;
      }
    }
  };
  sender_turn();
  receiver_events();
  for (int step = 0; step < o.max_steps && !out.ended(); ++step) {
    sender_turn();
    bool moved = false;
    if (!to_r.queued.empty()) {
      std::string piece = to_r.take(o.largest_piece);
      if (out.to_receiver.size() < (1u << 22)) out.to_receiver += piece;
      feed_receiver(piece);
      moved = true;
    }
    if (!to_x.queued.empty()) {
      std::string piece = to_x.take(o.largest_piece);
      if (out.to_sender.size() < (1u << 22)) out.to_sender += piece;
      sender_input(x, piece, now);
      moved = true;
    }
    sender_turn();
    receiver_events();
    if (moved) continue;
    // Nothing on the way: time moves on to the first deadline.
    int64_t next = -1;
    for (int64_t d : {r.deadline_us, x.deadline_us})
      if (d >= 0 && (next < 0 || d < next)) next = d;
    if (next < 0) break;
    now = std::max(now, next);
    receiver_tick(r, now);
    sender_tick(x, now);
    receiver_events();
    sender_turn();
    if (x.ended != batch::Ended::None && out.sender_end == batch::Ended::None)
      out.sender_end = x.ended;
  }
  if (r.ended != batch::Ended::None) out.receiver_end = r.ended;
  if (x.ended != batch::Ended::None) out.sender_end = x.ended;
  return out;
}

inline std::string pseudo_random_bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

}  // namespace qv::test
