// FidoNet's file formats as the tests that run real tossers need them: an
// FTS-0001 stored message (*.MSG) to put in a tosser's message area, and
// the type 2 packet it exports, read back and edited into the faulty
// packets a system meets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rendo::testing {

// zone:net/node.point; a point of 0 is left out of the text.
struct FidoAddress {
  int zone = 0, net = 0, node = 0, point = 0;
  std::string text() const;
  bool operator==(const FidoAddress&) const = default;
};
// "1:234/5" or "1:234/5.0"; throws std::invalid_argument on another shape.
FidoAddress parse_fido_address(std::string_view text);

// The attributes a stored message carries.
inline constexpr uint16_t kMsgPrivate = 0x0001;
inline constexpr uint16_t kMsgLocal = 0x0100;

// A message as a sysop's editor stores it: the tosser exports it (LOCAL)
// from an echo's message directory, or as netmail from the netmail area.
struct StoredMessage {
  std::string from = "Lab Writer", to = "All", subject;
  FidoAddress orig, dest;
  uint16_t attributes = kMsgLocal;
  // "DD Mon YY  HH:MM:SS"; up to 19 characters are kept.
  std::string date;
  // Kludges and body, each line ended by CR; no AREA line.
  std::string text;
};
// The bytes of a *.MSG file: the 190-byte header, the text, a NUL.
std::string stored_message_bytes(const StoredMessage& message);

// "DD Mon YY  HH:MM:SS" of a "YYYY-MM-DD HH:MM:SS" time.
std::string fts_date(std::string_view time);

// One message of a packet, with what a tosser decides by: its area (empty
// for netmail), its MSGID and, for netmail, where it goes (INTL, else the
// packet's zone with the message's net and node).
struct PacketMessage {
  std::string to, from, subject, text;
  std::string area, msgid;
  FidoAddress dest;
  // "net/node" of each system its SEEN-BY lines name.
  std::vector<std::string> seen_by;
};

// A type 2 (2+) packet as far as it can be read.
struct Packet {
  bool header_whole = false;  // 58 bytes of header
  FidoAddress orig, dest;
  std::string password;
  std::vector<PacketMessage> messages;  // the whole ones
  bool cut = false;  // ends inside a message or without its end mark
};
Packet read_packet(std::string_view bytes);

// Where message `index` (from 0) of a packet starts, or npos.
size_t packet_message_offset(std::string_view bytes, size_t index);

// A copy of a packet with its header's origin, destination or password
// changed (zone, net, node in both the type 2 and the 2+ fields).
std::string packet_with_origin(std::string bytes, const FidoAddress& orig);
std::string packet_with_destination(std::string bytes, const FidoAddress& dest);
std::string packet_with_password(std::string bytes, std::string_view password);

}  // namespace rendo::testing
