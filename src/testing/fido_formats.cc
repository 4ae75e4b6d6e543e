/*
 * Converts between FidoNet byte layouts and plain structs, with 16-bit numbers low byte first.
 * read_packet walks a packet from its header through the messages to the end mark, taking area,
 * MSGID, INTL and SEEN-BY out of each text. packet_message_offset makes the same walk but only
 * skips the strings. The packet_with_ functions patch header bytes at the offsets read_packet
 * reads, so an edited packet can be read back to check the edit.
 */
#include "testing/fido_formats.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace rendo::testing {

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr size_t kPacketHeader = 58;
// Type, six 16-bit numbers and the 20-byte date before the strings.
constexpr size_t kPackedMessageHead = 14 + 20;

// The caller must make sure that at + 1 is inside `bytes`. The unsigned casts keep a byte such as
// 0xEA from being sign-extended: 0xEA 0x00 gives 234.
uint16_t u16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
}

void put_u16(std::string& bytes, size_t at, int value) {
  bytes[at] = static_cast<char>(value & 0xff);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xff);
}

void append_u16(std::string& bytes, int value) {
  bytes += static_cast<char>(value & 0xff);
  bytes += static_cast<char>((value >> 8) & 0xff);
}

// A fixed field of `width` bytes: the text cut to width - 1, NUL-filled.
void append_field(std::string& bytes, std::string_view text, size_t width) {
  // `width` must be at least 1, as width - 1 would wrap. "All" in 36 bytes becomes 3 letters and
  // 33 NULs; a 40-character name keeps 35 letters and one NUL.
  std::string_view kept = text.substr(0, width - 1);
  bytes.append(kept);
  bytes.append(width - kept.size(), '\0');
}

// The value of the kludge line "\x01<name>" in a message text, or "".
std::string kludge(std::string_view text, std::string_view name) {
  std::string head(1, '\x01');
  head.append(name);
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\r', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (line.substr(0, head.size()) == head) {
      std::string_view value = line.substr(head.size());
      // Both forms of kludge are covered: "MSGID: x" and "INTL x" each give "x". The first
      // matching line wins.
      while (!value.empty() && (value[0] == ':' || value[0] == ' ')) {
        value.remove_prefix(1);
      }
      return std::string(value);
    }
    at = end + 1;
  }
  return "";
}

// The systems of the SEEN-BY lines, "net/node": a bare node keeps the
// net of the one before it.
std::vector<std::string> seen_by(std::string_view text) {
  std::vector<std::string> systems;
  const std::string_view head = "SEEN-BY: ";
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\r', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.substr(0, head.size()) != head) continue;
    line.remove_prefix(head.size());
    // The net is carried along within one line only, so each SEEN-BY line has to name its own:
    // "234/5 6 7" gives 234/5, 234/6 and 234/7.
    std::string net;
    while (!line.empty()) {
      const size_t space = line.find(' ');
      std::string_view word = line.substr(0, space);
      line.remove_prefix(space == std::string_view::npos ? line.size()
                                                         : space + 1);
      if (word.empty()) continue;
      const size_t slash = word.find('/');
      if (slash != std::string_view::npos) {
        net = std::string(word.substr(0, slash));
        word.remove_prefix(slash + 1);
      }
      systems.push_back(net + "/" + std::string(word));
    }
  }
  return systems;
}

bool parse_number(std::string_view text, int* value) {
  // Five digits at most keep v within an int. *value is written only on success.
  if (text.empty() || text.size() > 5) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

}  // namespace

std::string FidoAddress::text() const {
  char out[32];
  if (point != 0) {
    std::snprintf(out, sizeof out, "%d:%d/%d.%d", zone, net, node, point);
  } else {
    std::snprintf(out, sizeof out, "%d:%d/%d", zone, net, node);
  }
  return out;
}

FidoAddress parse_fido_address(std::string_view text) {
  FidoAddress a;
  const size_t colon = text.find(':');
  const size_t slash = text.find('/');
  const size_t dot = text.find('.');
  // The order of the tests matters: colon < slash and dot > slash are checked before the lengths
  // are subtracted, which would wrap otherwise. "1:234/5.0" gives zone 1, net 234, node 5, point
  // 0.
  const bool ok =
      colon != std::string_view::npos && slash != std::string_view::npos &&
      colon < slash && parse_number(text.substr(0, colon), &a.zone) &&
      parse_number(text.substr(colon + 1, slash - colon - 1), &a.net) &&
      (dot == std::string_view::npos
           ? parse_number(text.substr(slash + 1), &a.node)
           : dot > slash &&
                 parse_number(text.substr(slash + 1, dot - slash - 1),
                              &a.node) &&
                 parse_number(text.substr(dot + 1), &a.point));
  if (!ok) {
    throw std::invalid_argument("not a FidoNet address: " + std::string(text));
  }
  return a;
}

std::string fts_date(std::string_view time) {
  // "YYYY-MM-DD HH:MM:SS"
  int year = 0, month = 0, day = 0;
  // The length test comes first, so the substr positions below exist. The month is range-checked
  // because it indexes kMonths; the time of day is copied as it stands.
  if (time.size() != 19 || !parse_number(time.substr(0, 4), &year) ||
      !parse_number(time.substr(5, 2), &month) ||
      !parse_number(time.substr(8, 2), &day) || month < 1 || month > 12) {
    throw std::invalid_argument("not a time: " + std::string(time));
  }
  char out[32];
  std::snprintf(out, sizeof out, "%02d %s %02d  %s", day, kMonths[month - 1],
                year % 100, std::string(time.substr(11)).c_str());
  return out;
}

std::string stored_message_bytes(const StoredMessage& m) {
  std::string bytes;
  append_field(bytes, m.from, 36);
  append_field(bytes, m.to, 36);
  append_field(bytes, m.subject, 72);
  append_field(bytes, m.date, 20);
  // The four fields above take 36 + 36 + 72 + 20 = 164 bytes and these thirteen numbers 26, which
  // makes 190. The destination node falls at 166 and the attributes at 186.
  for (int value : {0, m.dest.node, m.orig.node, 0, m.orig.net, m.dest.net,
                    m.dest.zone, m.orig.zone, m.dest.point, m.orig.point, 0,
                    static_cast<int>(m.attributes), 0}) {
    append_u16(bytes, value);
  }
  bytes += m.text;
  bytes += '\0';
  return bytes;
}

size_t packet_message_offset(std::string_view bytes, size_t index) {
  size_t at = kPacketHeader;
  for (size_t n = 0;; ++n) {
    // The end mark's type 0 stops the walk as a cut does. Only the messages before `index` are
    // walked to their end, so the one found may itself be cut.
    if (at + 2 > bytes.size() || u16(bytes, at) != 2) {
      return std::string_view::npos;
    }
    if (n == index) return at;
    at += kPackedMessageHead;
    for (int field = 0; field < 4; ++field) {
      const size_t end = bytes.find('\0', at);
      if (end == std::string_view::npos) return std::string_view::npos;
      at = end + 1;
    }
  }
}

Packet read_packet(std::string_view bytes) {
  Packet p;
  if (bytes.size() < kPacketHeader) {
    p.cut = true;
    return p;
  }
  p.header_whole = true;
  // The 2+ zones and points where the capability word says so, else the
  // type 2 zones.
  const bool two_plus = u16(bytes, 44) != 0 && u16(bytes, 44) == [&] {
    // The word at 40 is the one at 44 with its bytes swapped: 0x0100 there matches 0x0001 here. A
    // header of zeros would match too, hence the test against 0.
    const int copy = u16(bytes, 40);
    return static_cast<uint16_t>(((copy & 0xff) << 8) | (copy >> 8));
  }();
  p.orig = {two_plus ? u16(bytes, 46) : u16(bytes, 34), u16(bytes, 20),
            u16(bytes, 0), two_plus ? u16(bytes, 50) : 0};
  p.dest = {two_plus ? u16(bytes, 48) : u16(bytes, 36), u16(bytes, 22),
            u16(bytes, 2), two_plus ? u16(bytes, 52) : 0};
  std::string_view password = bytes.substr(26, 8);
  // A password that fills all eight bytes has no NUL; find then gives npos and the whole field is
  // kept.
  p.password = std::string(password.substr(0, password.find('\0')));

  size_t at = kPacketHeader;
  while (true) {
    if (at + 2 > bytes.size()) {
      p.cut = true;
      return p;
    }
    // The end mark is the only way out that leaves `cut` false; bytes after it are not looked at.
    if (u16(bytes, at) == 0) return p;
    if (u16(bytes, at) != 2 || at + kPackedMessageHead > bytes.size()) {
      p.cut = true;
      return p;
    }
    PacketMessage m;
    // The default destination, for a message without INTL: the packet's zone with the net at 8 and
    // the node at 4.
    m.dest = {p.dest.zone, u16(bytes, at + 8), u16(bytes, at + 4), 0};
    at += kPackedMessageHead;
    // The strings lie in this order in the packet. A missing NUL returns before push_back, so a
    // half-read message is dropped.
    for (std::string* field : {&m.to, &m.from, &m.subject, &m.text}) {
      const size_t end = bytes.find('\0', at);
      if (end == std::string_view::npos) {
        p.cut = true;
        return p;
      }
      *field = std::string(bytes.substr(at, end - at));
      at = end + 1;
    }
    if (m.text.rfind("AREA:", 0) == 0) {
      // Without a CR the count is still huge, and the area runs to the end of the text.
      m.area = m.text.substr(5, m.text.find('\r') - 5);
    } else if (std::string intl = kludge(m.text, "INTL"); !intl.empty()) {
      // INTL names the destination first, then the origin. A malformed one makes
      // parse_fido_address throw out of read_packet.
      m.dest = parse_fido_address(intl.substr(0, intl.find(' ')));
    }
    m.msgid = kludge(m.text, "MSGID");
    m.seen_by = seen_by(m.text);
    p.messages.push_back(std::move(m));
  }
}

namespace {

// The header's fields of one address: node, net, the type 2 zone and the
// 2+ zone.
std::string with_address(std::string bytes, const FidoAddress& a, size_t node,
                         size_t net, size_t zone, size_t plus_zone) {
  // `bytes` must hold a whole header, as put_u16 does not check. The point fields at 50 and 52
  // keep their values.
  put_u16(bytes, node, a.node);
  put_u16(bytes, net, a.net);
  put_u16(bytes, zone, a.zone);
  put_u16(bytes, plus_zone, a.zone);
  return bytes;
}

}  // namespace

std::string packet_with_origin(std::string bytes, const FidoAddress& orig) {
  return with_address(std::move(bytes), orig, 0, 20, 34, 46);
}

std::string packet_with_destination(std::string bytes,
                                    const FidoAddress& dest) {
  return with_address(std::move(bytes), dest, 2, 22, 36, 48);
}

std::string packet_with_password(std::string bytes, std::string_view password) {
  // All eight bytes are written, so a shorter password leaves no tail of the old one, and a longer
  // one is cut.
  for (size_t i = 0; i < 8; ++i) {
    bytes[26 + i] = i < password.size() ? password[i] : '\0';
  }
  return bytes;
}

}  // namespace rendo::testing
