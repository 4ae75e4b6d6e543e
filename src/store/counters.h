// The counters of a day, a net address and an echomail area, each record's
// fields listed once, in a table of (name, member) that everything going
// over a whole record loops over: the history file's records, the charts'
// CSV columns, the merging of a log's chunks, the reports' totals and the
// tests' comparisons. The tables keep the order of the history file's
// records, so a record is written and read back in the order it always had.
//
// A record is a template over the width of its numbers: the store and the
// log reader count in 32 bits, which wrap, as the history file holds them;
// the charts sum the records of many files in 64 bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace rendo {

inline constexpr uint32_t kNoTimeYet = 99999;  // above any time of day

// How a field takes in the value of another record's field: added, or the
// earlier or later of two times of day.
enum class Fold : uint8_t { kSum, kMin, kMax };

template <class Record, class N>
struct CounterField {
  const char* name;  // as the charts' CSV header names it
  N Record::*member;
  Fold fold = Fold::kSum;
};

template <Fold F, class N, class M>
[[gnu::always_inline]] inline void fold_field(N& into, M from) {
  if constexpr (F == Fold::kSum) {
    into += from;
  } else if constexpr (F == Fold::kMin) {
    if (from < into) into = from;
  } else {
    if (from > into) into = from;
  }
}

// Where a counter record's table stands: CounterTable<Record>::fields.
template <class Record>
struct CounterTable;

template <const auto& IntoFields, const auto& FromFields, class Into,
          class From, size_t... I>
[[gnu::always_inline]] inline void fold_each(Into& into, const From& from,
                                             std::index_sequence<I...>) {
  (fold_field<IntoFields[I].fold>(into.*(IntoFields[I].member),
                                  from.*(FromFields[I].member)),
   ...);
}

// Folds `from` into `into` field by field, as each field of the record's
// table says; the two may count in different widths. Unrolled at compile
// time: the merge folds a record for every area of every chunk.
template <template <class> class Record, class N, class M>
requires requires { CounterTable<Record<N>>::fields; }
[[gnu::always_inline]] inline Record<N>& operator+=(Record<N>& into,
                                                    const Record<M>& from) {
  constexpr const auto& into_fields = CounterTable<Record<N>>::fields;
  fold_each<CounterTable<Record<N>>::fields, CounterTable<Record<M>>::fields>(
      into, from, std::make_index_sequence<into_fields.size()>());
  return into;
}

// The mailer's numbers of a day's or an address's `Record` (each names
// them alike), which the history keeps beside the record's own: what a
// mailer received, which no tosser's log tells.
template <class Record, class N>
inline constexpr std::array<CounterField<Record, N>, 5> kMailerFieldsOf = {{
    {"sessions", &Record::sessions},
    {"mail_bundles", &Record::mail_bundles},
    {"mail_bundle_bytes", &Record::mail_bundle_bytes},
    {"mail_packets", &Record::mail_packets},
    {"mail_packet_bytes", &Record::mail_packet_bytes},
}};

// The sixteen numbers of a day. The log reader counts them from a day's
// lines, the history keeps them in a date record. Folded, the first time
// is the earlier, the last time the later of the two, every other number
// is added.
template <class N>
struct DayCountersOf {
  N first_time = kNoTimeYet;  // seconds after midnight, earliest seen
  N last_time = 0;            // latest seen
  N echo_in = 0;
  N echo_sent = 0;  // copies sent on, as the log counts them
  N dupes = 0;
  N bundle_bytes = 0;  // of inbound compressed mail
  N bundles = 0;
  N packet_bytes = 0;  // of inbound packets
  N packets = 0;
  N run_time = 0;  // seconds of the runs that ended this day
  N runs = 0;
  N net_in = 0;
  N net_out = 0;
  N toss_time = 0;  // seconds of runs that only tossed
  N scan_time = 0;  // of runs that only scanned
  N toss_scan_time = 0;
  // The mailer's: its sessions, the bundles and the bare packets it
  // received, and their bytes (kMailerFieldsOf).
  N sessions = 0;
  N mail_bundles = 0;
  N mail_bundle_bytes = 0;
  N mail_packets = 0;
  N mail_packet_bytes = 0;

  bool operator==(const DayCountersOf&) const = default;
};

// Two tables as one, the first's fields first.
template <class F, size_t A, size_t B>
constexpr std::array<F, A + B> joined(const std::array<F, A>& a,
                                      const std::array<F, B>& b) {
  std::array<F, A + B> all{};
  for (size_t i = 0; i < A; ++i) all[i] = a[i];
  for (size_t i = 0; i < B; ++i) all[A + i] = b[i];
  return all;
}

// The sixteen numbers of a history date record.
template <class N>
inline constexpr std::array<CounterField<DayCountersOf<N>, N>, 16>
    kDayFieldsOf = {{
        {"first_time", &DayCountersOf<N>::first_time, Fold::kMin},
        {"last_time", &DayCountersOf<N>::last_time, Fold::kMax},
        {"echo_in", &DayCountersOf<N>::echo_in},
        {"echo_sent", &DayCountersOf<N>::echo_sent},
        {"dupes", &DayCountersOf<N>::dupes},
        {"bundle_bytes", &DayCountersOf<N>::bundle_bytes},
        {"bundles", &DayCountersOf<N>::bundles},
        {"packet_bytes", &DayCountersOf<N>::packet_bytes},
        {"packets", &DayCountersOf<N>::packets},
        {"run_time", &DayCountersOf<N>::run_time},
        {"runs", &DayCountersOf<N>::runs},
        {"net_in", &DayCountersOf<N>::net_in},
        {"net_out", &DayCountersOf<N>::net_out},
        {"toss_time", &DayCountersOf<N>::toss_time},
        {"scan_time", &DayCountersOf<N>::scan_time},
        {"toss_scan_time", &DayCountersOf<N>::toss_scan_time},
    }};

template <class N>
inline constexpr auto kAllDayFieldsOf =
    joined(kDayFieldsOf<N>, kMailerFieldsOf<DayCountersOf<N>, N>);

template <class N>
struct CounterTable<DayCountersOf<N>> {
  static constexpr const auto& fields = kAllDayFieldsOf<N>;
};

// The ten numbers of a net address.
template <class N>
struct NodeCountersOf {
  // Echomail counted while this address was the origin of the current
  // inbound packet, its copies sent on and its duplicates.
  N echo_in = 0;
  N echo_sent = 0;
  N dupes = 0;
  // No log line changes these two: they are carried through the history.
  N reserved_1 = 0;
  N reserved_2 = 0;
  N packet_bytes = 0;     // of packets from this address
  N packets = 0;          // from this address
  N packet_bytes_to = 0;  // of packets addressed to it
  // Netmail counted while it was the current packet's origin.
  N net_in = 0;
  N net_out = 0;
  // The mailer's, from this address, as for a day.
  N sessions = 0;
  N mail_bundles = 0;
  N mail_bundle_bytes = 0;
  N mail_packets = 0;
  N mail_packet_bytes = 0;

  bool operator==(const NodeCountersOf&) const = default;
};

// The ten numbers of a history address record.
template <class N>
inline constexpr std::array<CounterField<NodeCountersOf<N>, N>, 10>
    kNodeFieldsOf = {{
        {"echo_in", &NodeCountersOf<N>::echo_in},
        {"echo_sent", &NodeCountersOf<N>::echo_sent},
        {"dupes", &NodeCountersOf<N>::dupes},
        {"reserved_1", &NodeCountersOf<N>::reserved_1},
        {"reserved_2", &NodeCountersOf<N>::reserved_2},
        {"packet_bytes", &NodeCountersOf<N>::packet_bytes},
        {"packets", &NodeCountersOf<N>::packets},
        {"packet_bytes_to", &NodeCountersOf<N>::packet_bytes_to},
        {"net_in", &NodeCountersOf<N>::net_in},
        {"net_out", &NodeCountersOf<N>::net_out},
    }};

template <class N>
inline constexpr auto kAllNodeFieldsOf =
    joined(kNodeFieldsOf<N>, kMailerFieldsOf<NodeCountersOf<N>, N>);

template <class N>
struct CounterTable<NodeCountersOf<N>> {
  static constexpr const auto& fields = kAllNodeFieldsOf<N>;
};

// The three numbers of an echomail area (its per-day inbound counts are
// kept apart, by those who keep them).
template <class N>
struct AreaCountersOf {
  N echo_in = 0;
  N echo_sent = 0;
  N dupes = 0;

  bool operator==(const AreaCountersOf&) const = default;
};

template <class N>
inline constexpr std::array<CounterField<AreaCountersOf<N>, N>, 3>
    kAreaFieldsOf = {{
        {"echo_in", &AreaCountersOf<N>::echo_in},
        {"echo_sent", &AreaCountersOf<N>::echo_sent},
        {"dupes", &AreaCountersOf<N>::dupes},
    }};

template <class N>
struct CounterTable<AreaCountersOf<N>> {
  static constexpr const auto& fields = kAreaFieldsOf<N>;
};

// The records as the store and the history file hold them.
using DayCounters = DayCountersOf<uint32_t>;
using NodeCounters = NodeCountersOf<uint32_t>;
using AreaCounters = AreaCountersOf<uint32_t>;
inline constexpr const auto& kDayFields = kDayFieldsOf<uint32_t>;
inline constexpr const auto& kMailerDayFields =
    kMailerFieldsOf<DayCounters, uint32_t>;
inline constexpr const auto& kAllDayFields = kAllDayFieldsOf<uint32_t>;
inline constexpr const auto& kNodeFields = kNodeFieldsOf<uint32_t>;
inline constexpr const auto& kMailerNodeFields =
    kMailerFieldsOf<NodeCounters, uint32_t>;
inline constexpr const auto& kAllNodeFields = kAllNodeFieldsOf<uint32_t>;
inline constexpr const auto& kAreaFields = kAreaFieldsOf<uint32_t>;

// The bit of `member` in a mask over `fields`: bit i stands for fields[i].
template <class Fields, class M>
constexpr uint32_t field_bit(const Fields& fields, M member) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].member == member) return uint32_t{1} << i;
  }
  return 0;
}
template <class Fields>
constexpr uint32_t all_field_bits(const Fields& fields) {
  return fields.size() >= 32 ? ~uint32_t{0}
                             : (uint32_t{1} << fields.size()) - 1;
}

template <auto Member>
inline constexpr uint32_t kDayBit = field_bit(kAllDayFields, Member);
template <auto Member>
inline constexpr uint32_t kNodeBit = field_bit(kAllNodeFields, Member);
template <auto Member>
inline constexpr uint32_t kAreaBit = field_bit(kAreaFields, Member);

// The kinds of log a day's figures came from.
enum LogKinds : uint32_t {
  kVornLogs = 1,
  kCrashMailLogs = 2,
  kHptLogs = 4,
  kBinkdLogs = 8,
  kTosserLogs = kVornLogs | kCrashMailLogs | kHptLogs,
};

// What the logs of a day told, beyond its numbers: which kinds of log they
// were, and which figures they gave. A figure no log of the day gave is
// unknown, not 0. Bit i of `day` stands for kAllDayFields[i], of `node` for
// kAllNodeFields[i] (its dupes for the duplicate lists too) and of `area`
// for kAreaFields[i] (its echo_in for the per-day counts too): the address
// and area figures that the day's logs gave.
struct Told {
  uint32_t kinds = 0;
  uint32_t day = 0;
  uint32_t area = 0;
  uint32_t node = 0;

  Told& operator|=(const Told& o) {
    kinds |= o.kinds;
    day |= o.day;
    area |= o.area;
    node |= o.node;
    return *this;
  }
  Told& operator&=(const Told& o) {
    kinds &= o.kinds;
    day &= o.day;
    area &= o.area;
    node &= o.node;
    return *this;
  }
  bool operator==(const Told&) const = default;
};

// A Vorn log tells every figure of the history's records and nothing of a
// mailer; so do the days of a history that says nothing of its logs.
inline constexpr Told kVornTold = {kVornLogs, all_field_bits(kDayFields),
                                   all_field_bits(kAreaFields),
                                   all_field_bits(kNodeFields)};

// A day's figures as the reports show them, from what its logs told, and
// in *known the bits (as Told::day) of the figures known. A mailer's log
// tells the bundles that arrived, with their bytes, where a tosser's only
// counts those it unpacked: on a day a mailer's log tells, its bundles
// count, the tosser's not. The packets are those the tosser tossed, bare
// or from a bundle; the mailer's bare ones count only on a day no
// tosser's log tells.
template <class N>
DayCountersOf<N> shown_day(const DayCountersOf<N>& d, const Told& told,
                           uint32_t* known) {
  constexpr uint32_t kBundles = field_bit(kAllDayFields, &DayCounters::bundles);
  constexpr uint32_t kBundleBytes =
      field_bit(kAllDayFields, &DayCounters::bundle_bytes);
  constexpr uint32_t kPackets = field_bit(kAllDayFields, &DayCounters::packets);
  constexpr uint32_t kPacketBytes =
      field_bit(kAllDayFields, &DayCounters::packet_bytes);
  DayCountersOf<N> shown = d;
  uint32_t bits = told.day;
  if (told.kinds & kBinkdLogs) {
    shown.bundles = d.mail_bundles;
    shown.bundle_bytes = d.mail_bundle_bytes;
    bits |= kBundles | kBundleBytes;
    if (!(told.kinds & kTosserLogs)) {
      shown.packets = d.mail_packets;
      shown.packet_bytes = d.mail_packet_bytes;
      bits |= kPackets | kPacketBytes;
    }
  }
  *known = bits;
  return shown;
}

}  // namespace rendo
