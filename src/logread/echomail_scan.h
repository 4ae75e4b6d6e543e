// The fast scan of an echomail line in the one shape Vorn writes it,
//   "+ E FIDO.GENERAL ........ 12 (Sent=24) (Dupes=1)" and its line end,
// straight from a block of raw log data, for the lines most of a log is. It
// either reads exactly what the grammar's plain scan (scan_echomail) reads
// from the line, or refuses it, and the line is then read the plain way:
// it may refuse any line, never take one differently.
//
// Where the processor has vector instructions a line is classified at once:
// masks of the blanks, dots, digits and line feeds of its first 64 bytes,
// whose bit scans find the tag's end, the number runs and the line's end
// with no further loads, so that the next line's start is known before
// this one is read through. The eight-bytes-at-a-time scan takes the rest
// (longer lines, the end of the data) and is the reference the others are
// tested against.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "logread/area_tags.h"
#include "logread/log_scan.h"

namespace rendo {

// The longest tag the fast scan takes is one byte shorter.
inline constexpr size_t kFastTagMax = 56;

// Which scan reads the echomail lines of a chunk.
enum class ScanPath : uint8_t {
  kBest,    // the fastest that this build and processor run
  kScalar,  // eight bytes at a time
  kSse2,    // a 64-byte window of masks, sixteen bytes a step
  kAvx2,    // the same, 32 bytes a step
};

// AVX2 is chosen at run time on x86-64. Not on Windows, whose compilers
// here do not align the stack for spilled 256-bit registers.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define RENDO_SCAN_AVX2 1
#else
#define RENDO_SCAN_AVX2 0
#endif

// Whether this build and processor run `path` (kBest always).
bool scan_path_runs(ScanPath path);
// `path` itself when it runs, else the fastest that runs; never kBest.
ScanPath resolve_scan_path(ScanPath path);
// The name of a path, as tests print it.
const char* scan_path_name(ScanPath path);

struct EchomailScan;
// scan_vorn_echomail_with the window of `path` (resolved), for the tests
// that compare the paths line by line; *hashes_told counts what on_hash
// was told and *last_hash holds the last.
bool scan_vorn_echomail_by(ScanPath path, const char* at, const char* end,
                           EchomailScan* out, int* hashes_told,
                           uint32_t* last_hash);

// What the fast scan takes from a line.
struct EchomailScan {
  const char* tag;  // as written (not upper-cased), in the scanned data
  size_t tag_len;   // 1 to kFastTagMax - 1
  AreaTags::Key key;
  uint32_t hash;  // AreaTags::hash_of the tag
  uint32_t n[3];  // inbound, sent on, duplicates
  size_t text;    // the line's bytes before its line end
  size_t bytes;   // and with it: LF, or CR LF
};

// Scans the line that begins at `at`, reading no byte at or past `end`.
// False for a line of any other shape, and for one whose line end the data
// does not hold. `on_hash(hash)` is told the tag's hash as soon as it is
// known (perhaps twice), so that the caller can start to load what it keeps
// for the tag while the numbers are read.
template <class OnHash>
[[gnu::always_inline]] inline bool scan_vorn_echomail(const char* at,
                                                      const char* end,
                                                      EchomailScan* out,
                                                      OnHash&& on_hash);

// The digits at p (one at least), read modulo 2^32; returns where they end,
// or nullptr when p < end holds no digit.
inline const char* scan_digits(const char* p, const char* end,
                               uint32_t* value) {
  if (p >= end || static_cast<unsigned char>(*p - '0') >= 10) return nullptr;
  uint32_t v = static_cast<uint32_t>(*p++ - '0');
  while (p < end && static_cast<unsigned char>(*p - '0') < 10) {
    v = v * 10u + static_cast<uint32_t>(*p++ - '0');
  }
  *value = v;
  return p;
}

// The value of the k digits (1 to 8) that begin the eight bytes `w`.
inline uint32_t short_digits_value(uint64_t w, int k) {
  // The digits moved to the top bytes, the first most significant, and
  // combined in pairs, fours and eights.
  uint64_t v = (w - kOnes * '0') << (8 * (8 - k));
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFull;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFull;
  v = (v * 10000 + (v >> 32)) & 0xFFFFFFFFull;
  return static_cast<uint32_t>(v);
}

// The value of the k digits (1 to 4) that begin the four bytes `w`, with
// '0' already taken from each.
inline uint32_t four_digits_value(uint32_t d, unsigned k) {
  // The digits moved to the top of four bytes, then combined in pairs.
  uint32_t v = d << (8 * (4 - k));
  v = (v * 10 + (v >> 8)) & 0x00FF00FFu;
  return (v * 100 + (v >> 16)) & 0xFFFFu;
}

// scan_digits for a number of up to seven digits with a byte after it, as
// the counts of a log line are: all eight bytes at once, without a branch
// for each digit. Longer numbers, or fewer than eight bytes left, take
// scan_digits.
inline const char* scan_short_digits(const char* p, const char* end,
                                     uint32_t* value) {
  if (end - p < 8) return scan_digits(p, end, value);
  const uint64_t d = load8(p) - kOnes * '0';
  // The high bit of every byte that is not a digit: below '0' the
  // subtraction sets it, above '9' adding 0x76 carries into it.
  const uint64_t not_digit = (d | (d + kOnes * 0x76)) & kHighBits;
  if (not_digit == 0) return scan_digits(p, end, value);
  const int k = std::countr_zero(not_digit) >> 3;  // digits, 0 to 7
  if (k == 0) return nullptr;
  *value = short_digits_value(load8(p), k);
  return p + k;
}

// Whether the n bytes at p (with at least eight readable there, n <= 8)
// are those of `literal`.
template <size_t N>
inline bool starts_with_short(const char* p, const char (&literal)[N]) {
  constexpr size_t n = N - 1;
  static_assert(n >= 1 && n <= 8);
  uint64_t want = 0;
  std::memcpy(&want, literal, n);
  constexpr uint64_t mask = n == 8 ? ~uint64_t{0} : (uint64_t{1} << 8 * n) - 1;
  return ((load8(p) ^ want) & mask) == 0;
}

// A literal of up to eight bytes as the word load8 reads where it stands.
template <size_t N>
constexpr uint64_t literal_word(const char (&literal)[N]) {
  static_assert(N - 1 >= 1 && N - 1 <= 8);
  uint64_t w = 0;
  for (size_t i = 0; i + 1 < N; ++i) {
    w |= uint64_t{static_cast<unsigned char>(literal[i])} << (8 * i);
  }
  return w;
}

namespace echomail_scan {

// The high bit of the first byte below 0x21 in w (a blank or a control
// byte), and perhaps of later bytes.
inline uint64_t below_0x21(uint64_t w) {
  return (w - kOnes * 0x21) & ~w & kHighBits;
}

// The bytes at p (sixteen readable) up to the first below 0x21, at most
// sixteen of them, as two words zero after them; returns how many (16 also
// when the tag runs on).
inline size_t tag_words(const char* p, uint64_t* w0, uint64_t* w1) {
  const uint64_t a = load8(p), b = load8(p + 8);
  if (const uint64_t low = below_0x21(a)) {
    const size_t len = std::countr_zero(low) >> 3;
    *w0 = len == 0 ? 0 : low_bytes(a, len);
    *w1 = 0;
    return len;
  }
  *w0 = a;
  if (const uint64_t low = below_0x21(b)) {
    const size_t len = 8 + (std::countr_zero(low) >> 3);
    *w1 = b & ((uint64_t{1} << (8 * (len - 8))) - 1);
    return len;
  }
  *w1 = b;
  return 16;
}

// The line end at p, the end of the data at `end`: its bytes (1 for LF, 2
// for CR LF), or 0 when the data does not hold one there.
inline size_t line_end_at(const char* p, const char* end) {
  if (p < end && *p == '\n') return 1;
  if (end - p >= 2 && p[0] == '\r' && p[1] == '\n') return 2;
  return 0;
}

// For a data end at least this far from the line's start no test of the end
// is needed: the longest line the roomy scan reads fits well within it.
inline constexpr ptrdiff_t kRoomyBytes = 128;

// The usual line: a tag shorter than kFastTagMax, counts of up to four
// digits, with kRoomyBytes readable at `at`, where "+ E " stands. Returns
// where the duplicates' count ends, or nullptr for every other line, which
// careful() then reads.
template <class OnHash>
[[gnu::always_inline]] inline const char* roomy(const char* at,
                                                EchomailScan* out,
                                                OnHash&& on_hash) {
  const char* p = at + 4;
  uint64_t w0, w1;
  size_t len = tag_words(p, &w0, &w1);
  if (len == 0) return nullptr;
  uint32_t tag_hash;
  if (len < 16) {
    tag_hash = AreaTags::short_hash(AreaTags::Key{w0, w1});
  } else {
    // A longer tag is followed a word at a time.
    for (;;) {
      if (len + 8 > kFastTagMax) return nullptr;
      const uint64_t low = below_0x21(load8(p + len));
      const size_t k = low != 0 ? std::countr_zero(low) >> 3 : 8;
      len += k;
      if (k < 8) break;
    }
    tag_hash = AreaTags::hash_of(std::string_view(p, len));
  }
  if (p[len] != ' ') return nullptr;
  on_hash(tag_hash);
  out->tag = p;
  out->tag_len = len;
  out->key = AreaTags::Key{w0, w1};
  out->hash = tag_hash;
  p += len + 1;
  if (*p == '.') {
    for (;;) {
      if (const uint64_t other = load8(p) ^ (kOnes * '.')) {
        p += std::countr_zero(other) >> 3;
        break;
      }
      p += 8;
      if (p - at > 64) return nullptr;
    }
    if (*p == ' ') ++p;
  }
  // A count of one to four digits, as the counts of a line nearly always
  // are; any other is read with care.
  auto count = [&p](uint32_t* value) {
    const uint64_t d = load8(p) - kOnes * '0';
    const uint64_t not_digit = (d | (d + kOnes * 0x76)) & kHighBits;
    const unsigned k = static_cast<unsigned>(std::countr_zero(not_digit)) >> 3;
    if (k - 1 >= 4) return false;
    *value = four_digits_value(static_cast<uint32_t>(d), k);
    p += k;
    return true;
  };
  uint32_t* n = out->n;
  constexpr uint64_t kSent = literal_word(" (Sent=");
  constexpr uint64_t kDupes = literal_word(") (Dupes");
  if (!count(&n[0]) || (load8(p) ^ kSent) << 8 != 0) return nullptr;
  p += 7;
  if (!count(&n[1]) || load8(p) != kDupes || p[8] != '=') return nullptr;
  p += 9;
  // Most lines have no duplicates: "0)" is told at once.
  if (static_cast<uint16_t>(load8(p)) ==
      static_cast<uint16_t>(literal_word("0)"))) {
    n[2] = 0;
    ++p;
  } else if (!count(&n[2])) {
    return nullptr;
  }
  return p;
}

// Any line, near the end of the data too: few come here (the block's last
// lines, long numbers, long runs of dots), so the tag is taken byte by byte.
template <class OnHash>
inline const char* careful(const char* at, const char* end, EchomailScan* out,
                           OnHash&& on_hash) {
  const char* p = at + 4;
  // The tag runs up to the first byte below 0x21, which must be a blank.
  size_t len = 0;
  while (len < kFastTagMax &&
         p + len<end&& static_cast<unsigned char>(p[len])> 0x20) {
    ++len;
  }
  if (len == 0 || len >= kFastTagMax) return nullptr;
  if (p + len >= end || p[len] != ' ') return nullptr;
  const std::string_view text(p, len);
  out->tag = p;
  out->tag_len = len;
  out->key = AreaTags::key_of(text);
  out->hash = AreaTags::hash_of(text);
  on_hash(out->hash);
  p += len + 1;
  // Dots (perhaps none), at most one blank, then the numbers.
  if (p < end && *p == '.') {
    for (;;) {
      if (end - p < 8) {
        while (p < end && *p == '.') ++p;
        break;
      }
      const uint64_t other = load8(p) ^ (kOnes * '.');
      if (other != 0) {
        p += std::countr_zero(other) >> 3;
        break;
      }
      p += 8;
    }
    if (p < end && *p == ' ') ++p;
  }
  uint32_t* n = out->n;
  p = scan_short_digits(p, end, &n[0]);
  if (p == nullptr || end - p < 8 || !starts_with_short(p, " (Sent=")) {
    return nullptr;
  }
  p = scan_short_digits(p + 7, end, &n[1]);
  if (p == nullptr || end - p < 9 || !starts_with_short(p, ") (Dupes") ||
      p[8] != '=') {
    return nullptr;
  }
  return scan_short_digits(p + 9, end, &n[2]);
}

// The index of the lowest bit set in x, which is not 0: every run the
// window scan follows ends within the window, so no test for 0 is needed.
inline unsigned first_bit(uint64_t x) {
  return static_cast<unsigned>(__builtin_ctzll(x));
}

// Bit i of each mask tells of byte i of a line's first 64 bytes.
struct WindowMasks {
  uint64_t blank;  // below 0x21: blanks, control bytes, the line end
  uint64_t dot;
  uint64_t digit;
  uint64_t line_feed;
};

// No window: every line takes the scalar scan.
struct NoWindow {
  static constexpr bool kMasks = false;
  static WindowMasks masks(const char*) { return {}; }
};

#if defined(__SSE2__)
// The masks of sixteen bytes, in the low bits of each field.
[[gnu::always_inline]] inline WindowMasks masks16(__m128i x) {
  const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8('0'));
  auto bits = [](__m128i m) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(m)));
  };
  return WindowMasks{
      bits(_mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(0x20)), x)),
      bits(_mm_cmpeq_epi8(x, _mm_set1_epi8('.'))),
      bits(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d)),
      bits(_mm_cmpeq_epi8(x, _mm_set1_epi8('\n')))};
}

// SSE2, which every x86-64 processor has.
struct Sse2Window {
  static constexpr bool kMasks = true;
  [[gnu::always_inline]] static WindowMasks masks(const char* p) {
    WindowMasks m{};
    for (int i = 0; i < 4; ++i) {
      const WindowMasks q = masks16(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)));
      m.blank |= q.blank << (16 * i);
      m.dot |= q.dot << (16 * i);
      m.digit |= q.digit << (16 * i);
      m.line_feed |= q.line_feed << (16 * i);
    }
    return m;
  }
};
#endif

#if RENDO_SCAN_AVX2
// AVX2, only ever called from code built for it. Not forced inline: the
// compiler inlines it into the AVX2 loop, where the targets agree.
struct Avx2Window {
  static constexpr bool kMasks = true;
  [[gnu::target("avx2,bmi,bmi2")]] static inline WindowMasks masks(
      const char* p) {
    WindowMasks m{};
    for (int i = 0; i < 2; ++i) {
      const __m256i x =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
      const __m256i d = _mm256_sub_epi8(x, _mm256_set1_epi8('0'));
      const __m256i blank =
          _mm256_cmpeq_epi8(_mm256_min_epu8(x, _mm256_set1_epi8(0x20)), x);
      const __m256i dot = _mm256_cmpeq_epi8(x, _mm256_set1_epi8('.'));
      const __m256i digit =
          _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(9)), d);
      const __m256i line_feed = _mm256_cmpeq_epi8(x, _mm256_set1_epi8('\n'));
      const int shift = 32 * i;
      m.blank |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(blank))}
                 << shift;
      m.dot |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(dot))}
               << shift;
      m.digit |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(digit))}
                 << shift;
      m.line_feed |=
          uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(line_feed))}
          << shift;
    }
    return m;
  }
};
#endif

// The usual line read from its window's masks: the whole line, its line
// end and eight bytes more within the 64 bytes at `at`, where "+ E "
// stands, with kRoomyBytes readable. False for every other line, which the
// scalar scan then reads.
template <class Window, class OnHash>
[[gnu::always_inline]] inline bool window(const char* at, EchomailScan* out,
                                          OnHash&& on_hash) {
  const WindowMasks m = Window::masks(at);
  if (m.line_feed == 0) return false;
  // "+ E " holds no line feed, so the first one stands at 4 or later, and
  // every run below stops at it: no scan leaves the window.
  const unsigned lf = first_bit(m.line_feed);
  const unsigned len = first_bit(m.blank >> 4);  // the tag's bytes
  if (len == 0 || len >= kFastTagMax || at[4 + len] != ' ') return false;
  const char* tag = at + 4;
  const uint64_t a = load8(tag), b = load8(tag + 8);
  const AreaTags::Key key{len >= 8 ? a : low_bytes(a, len),
                          len >= 16 ? b
                          : len > 8 ? low_bytes(b, len - 8)
                                    : 0};
  const uint32_t hash = len <= 16
                            ? AreaTags::short_hash(key)
                            : AreaTags::hash_of(std::string_view(tag, len));
  on_hash(hash);
  out->tag = tag;
  out->tag_len = len;
  out->key = key;
  out->hash = hash;
  unsigned p = 5 + len;
  if ((m.dot >> p) & 1) {
    p += first_bit(~m.dot >> p);
    if (at[p] == ' ') ++p;
  }
  // A run of digits, eight at a time; longer runs with C's rules.
  auto count = [&](uint32_t* value) {
    const unsigned k = first_bit(~m.digit >> p);
    if (k == 0) return false;
    if (k <= 4) {
      uint32_t w;
      std::memcpy(&w, at + p, 4);
      *value = four_digits_value(w - 0x30303030u, k);
    } else if (k <= 8) {
      *value = short_digits_value(load8(at + p), static_cast<int>(k));
    } else {
      scan_digits(at + p, at + p + k, value);
    }
    p += k;
    return true;
  };
  uint32_t* n = out->n;
  constexpr uint64_t kSent = literal_word(" (Sent=");
  constexpr uint64_t kDupes = literal_word(") (Dupes");
  if (!count(&n[0]) || (load8(at + p) ^ kSent) << 8 != 0) return false;
  p += 7;
  if (!count(&n[1]) || load8(at + p) != kDupes || at[p + 8] != '=') {
    return false;
  }
  p += 9;
  // Most lines have no duplicates: "0)" is told at once.
  if ((m.digit >> p & 3) == 1 && at[p] == '0') {
    n[2] = 0;
    ++p;
  } else if (!count(&n[2])) {
    return false;
  }
  if (at[p] != ')') return false;
  const unsigned text = p + 1;
  if (text != lf && !(text + 1 == lf && at[text] == '\r')) return false;
  out->text = text;
  out->bytes = lf + 1;
  return true;
}

}  // namespace echomail_scan

// scan_vorn_echomail with the masks of `Window` first, where the data has
// room for them.
template <class Window, class OnHash>
[[gnu::always_inline]] inline bool scan_vorn_echomail_with(const char* at,
                                                           const char* end,
                                                           EchomailScan* out,
                                                           OnHash&& on_hash) {
  if constexpr (Window::kMasks) {
    if (end - at >= echomail_scan::kRoomyBytes &&
        starts_with_short(at, "+ E ") &&
        echomail_scan::window<Window>(at, out, on_hash)) {
      return true;
    }
  }
  return scan_vorn_echomail(at, end, out, on_hash);
}

template <class OnHash>
inline bool scan_vorn_echomail(const char* at, const char* end,
                               EchomailScan* out, OnHash&& on_hash) {
  using namespace echomail_scan;
  if (end - at < 13 || !starts_with_short(at, "+ E ")) return false;
  const char* p = nullptr;
  if (end - at >= kRoomyBytes) p = roomy(at, out, on_hash);
  if (p == nullptr) p = careful(at, end, out, on_hash);
  // The line must end right after the duplicates' count.
  if (p == nullptr || p >= end || *p != ')') return false;
  const size_t line_end = line_end_at(p + 1, end);
  if (line_end == 0) return false;
  out->text = static_cast<size_t>(p + 1 - at);
  out->bytes = out->text + line_end;
  return true;
}

}  // namespace rendo
