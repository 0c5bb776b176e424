#include "devices/scroll_back.h"

#include <algorithm>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "devices/ascii.h"

namespace qv {

namespace {

using RowChars = std::array<char, kScreenCols>;

// The page the review shows below the kept rows: the one the user sees.
const ScreenPage& live_page(const ScreenModel& m) { return shown_page(m); }

const KeptRow& kept_row(const ScrollBack& kept, int64_t n) {
  return kept.rows[static_cast<size_t>(n % static_cast<int64_t>(kept.limit))];
}

// Both sides in upper case, so that a match ignores the case of ASCII letters.
RowChars folded_chars(const ScreenRow& row) {
  RowChars chars;
  for (int c = 0; c < kScreenCols; ++c) chars[c] = ascii_upper(static_cast<char>(row[c].ch));
  return chars;
}

RowChars folded_chars(const KeptRow& row) {
  RowChars chars;
  for (int c = 0; c < kScreenCols; ++c) chars[c] = ascii_upper(static_cast<char>(row[c] & 0xFF));
  return chars;
}

bool chars_hold(const RowChars& chars, std::string_view folded) {
  if (folded.empty() || folded.size() > chars.size()) return false;
  return std::search(chars.begin(), chars.end(), folded.begin(), folded.end()) != chars.end();
}

bool document_row_holds(const ScreenModel& m, int64_t n, std::string_view folded) {
  if (n >= m.kept.total) return chars_hold(folded_chars(document_row(m, n)), folded);
  return chars_hold(folded_chars(kept_row(m.kept, n)), folded);
}

Cell reversed(Cell c) {
  uint8_t fg = c.fg;
  c.fg = c.bg;
  c.bg = fg & 7;
  return c;
}

// A scrolled row pays for its packing and nothing else, so the packing is
// written out in vector steps where the processor has them: left to the
// compilers at -O2 the loop stays one cell at a time and costs more than the
// rest of the scroll. A cell read as a little-endian word (ch, fg, bg, blink
// from the low byte up) packs with shifts and masks: character and
// foreground stay where they are, the background's three bits move down to
// 12-14 and blink's one to 15.
void pack_row_plain(const ScreenRow& row, KeptRow& out) {
  for (int c = 0; c < kScreenCols; ++c) {
    const Cell& cell = row[c];
    out[c] = static_cast<uint16_t>(cell.ch | (cell.fg & 15) << 8 | (cell.bg & 7) << 12 |
                                   (cell.blink & 1) << 15);
  }
}

#if defined(__SSE2__)
constexpr int kCharAndForeground = 0x0FFF;
constexpr int kBackground = 0x7000;  // after a shift by 4
constexpr int kBlink = 0x8000;       // after a shift by 9
static_assert(sizeof(Cell) == 4 && sizeof(ScreenRow) == 4 * kScreenCols);
static_assert(kScreenCols % 16 == 0);

__m128i cell_words_sse2(__m128i v) {
  __m128i w = _mm_or_si128(_mm_and_si128(v, _mm_set1_epi32(kCharAndForeground)),
                           _mm_and_si128(_mm_srli_epi32(v, 4), _mm_set1_epi32(kBackground)));
  return _mm_or_si128(w, _mm_and_si128(_mm_srli_epi32(v, 9), _mm_set1_epi32(kBlink)));
}

// Eight cells a turn. Its pack saturates as signed, so the words are
// sign-extended from 16 bits first, which then leaves each one as it is.
void pack_row_sse2(const ScreenRow& row, KeptRow& out) {
  const auto* in = reinterpret_cast<const __m128i*>(row.data());
  auto* to = reinterpret_cast<__m128i*>(out.data());
  for (int i = 0; i < kScreenCols / 8; ++i) {
    __m128i a = cell_words_sse2(_mm_loadu_si128(in + 2 * i));
    __m128i b = cell_words_sse2(_mm_loadu_si128(in + 2 * i + 1));
    a = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
    b = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
    _mm_storeu_si128(to + i, _mm_packs_epi32(a, b));
  }
}

__attribute__((target("avx2"))) __m256i cell_words_avx2(__m256i v) {
  __m256i w =
      _mm256_or_si256(_mm256_and_si256(v, _mm256_set1_epi32(kCharAndForeground)),
                      _mm256_and_si256(_mm256_srli_epi32(v, 4), _mm256_set1_epi32(kBackground)));
  return _mm256_or_si256(w, _mm256_and_si256(_mm256_srli_epi32(v, 9), _mm256_set1_epi32(kBlink)));
}

// Sixteen cells a turn, packed without saturation getting in the way (the
// words are below 0x10000); the pack works within each half of the register,
// so the quarters are put back in order after it.
__attribute__((target("avx2"))) void pack_row_avx2(const ScreenRow& row, KeptRow& out) {
  const auto* in = reinterpret_cast<const __m256i*>(row.data());
  auto* to = reinterpret_cast<__m256i*>(out.data());
  for (int i = 0; i < kScreenCols / 16; ++i) {
    __m256i a = cell_words_avx2(_mm256_loadu_si256(in + 2 * i));
    __m256i b = cell_words_avx2(_mm256_loadu_si256(in + 2 * i + 1));
    __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
    _mm256_storeu_si256(to + i, packed);
  }
}
#endif

using PackRow = void (*)(const ScreenRow&, KeptRow&);

PackRow packer_for(PackWay way) {
  switch (way) {
    case PackWay::Plain: return pack_row_plain;
#if defined(__SSE2__)
    case PackWay::Sse2: return pack_row_sse2;
    case PackWay::Avx2: return __builtin_cpu_supports("avx2") ? pack_row_avx2 : nullptr;
#else
    case PackWay::Sse2:
    case PackWay::Avx2: return nullptr;
#endif
  }
  return nullptr;
}

// The widest, chosen at the first row kept (after the run-time's start-up,
// which the processor check needs).
PackRow best_packer() {
  static const PackRow chosen = [] {
    for (PackWay way : {PackWay::Avx2, PackWay::Sse2})
      if (PackRow p = packer_for(way)) return p;
    return packer_for(PackWay::Plain);
  }();
  return chosen;
}

}  // namespace

// Packing a row is the only cost a scrolled row pays.
void scroll_back_keep(ScrollBack& kept, const ScreenRow& row) {
  if (kept.limit == 0) return;
  if (kept.rows.size() < kept.limit) {
    if (kept.rows.empty()) kept.rows.reserve(kept.limit);
    kept.rows.emplace_back();
  }
  best_packer()(row, kept.rows[kept.next]);
  if (++kept.next == kept.limit) kept.next = 0;
  ++kept.total;
}

bool pack_way_available(PackWay way) { return packer_for(way) != nullptr; }

void pack_row(const ScreenRow& row, KeptRow& out, PackWay way) {
  if (PackRow p = packer_for(way)) p(row, out);
}

int64_t document_first(const ScreenModel& m) {
  return m.kept.total - static_cast<int64_t>(m.kept.rows.size());
}

int64_t document_end(const ScreenModel& m) { return m.kept.total + kScrollRows; }

int64_t document_last_top(const ScreenModel& m) { return m.kept.total; }

int64_t document_clamp(const ScreenModel& m, int64_t top) {
  return std::clamp(top, document_first(m), document_last_top(m));
}

ScreenRow document_row(const ScreenModel& m, int64_t n) {
  if (n >= m.kept.total) {
    const ScreenPage& p = live_page(m);
    return p.store[p.order[static_cast<size_t>(n - m.kept.total)]];
  }
  const KeptRow& packed = kept_row(m.kept, n);
  ScreenRow row;
  for (int c = 0; c < kScreenCols; ++c) {
    uint16_t v = packed[c];
    row[c] = Cell{static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8 & 15),
                  static_cast<uint8_t>(v >> 12 & 7), static_cast<uint8_t>(v >> 15)};
  }
  return row;
}

bool row_holds(const ScreenRow& row, std::string_view text) {
  return chars_hold(folded_chars(row), ascii_upper(text));
}

int64_t document_find(const ScreenModel& m, std::string_view text, int64_t from, bool backward) {
  const std::string folded = ascii_upper(text);
  const int64_t first = document_first(m), end = document_end(m);
  if (backward) {
    for (int64_t n = std::min(from, end - 1); n >= first; --n)
      if (document_row_holds(m, n, folded)) return n;
  } else {
    for (int64_t n = std::max(from, first); n < end; ++n)
      if (document_row_holds(m, n, folded)) return n;
  }
  return -1;
}

ScreenRow review_row(const ScreenModel& m, int r) {
  const ReviewView& v = m.review;
  if (r == kScreenRows) return v.status;
  ScreenRow row = document_row(m, document_clamp(m, v.top) + r - 1);
  if (row_holds(row, v.mark))
    for (Cell& c : row) c = reversed(c);
  return row;
}

ScreenRow text_row(std::string_view text, Cell pen) {
  ScreenRow row;
  pen.ch = ' ';
  row.fill(pen);
  for (size_t c = 0; c < text.size() && c < row.size(); ++c)
    row[c].ch = static_cast<uint8_t>(text[c]);
  return row;
}

}  // namespace qv
