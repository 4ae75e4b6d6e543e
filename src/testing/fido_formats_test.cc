/*
 * Checks the packet reader and the header edits against a packet put together here byte by byte,
 * not by the code under test, so that an offset wrong in both reading and writing would still
 * show. Stored messages are checked at fixed byte positions for the same reason. The packet has
 * one echomail and one netmail, which take different paths to their destination.
 */
#include "testing/fido_formats.h"

#include <string>

#include "gtest/gtest.h"

namespace rendo::testing {
namespace {

// A packet as a tosser writes one: 2+ header from 1:234/7 to 1:234/5 with
// the password "PW", an echomail and a netmail, the end mark.
std::string two_message_packet() {
  std::string p(58, '\0');
  auto put = [&p](size_t at, int v) {
    p[at] = static_cast<char>(v & 0xff);
    p[at + 1] = static_cast<char>(v >> 8);
  };
  put(0, 7), put(2, 5), put(18, 2), put(20, 234), put(22, 234);
  p[26] = 'P', p[27] = 'W';
  // 0x0100 at 40 and 0x0001 at 44 are byte-swapped copies, which makes the reader take its zones
  // from 46 and 48.
  put(34, 1), put(36, 1), put(40, 0x0100), put(44, 0x0001);
  put(46, 1), put(48, 1);
  auto message = [&](int dest_node, const std::string& text) {
    std::string m(14 + 20, '\0');
    m[0] = 2;
    m[2] = 7;
    m[4] = static_cast<char>(dest_node);
    // 234 fits in the low byte, and the high bytes at 7 and 9 stay zero from the fill.
    m[6] = static_cast<char>(234), m[8] = static_cast<char>(234);
    m += std::string("All") + '\0' + "Lab Writer" + '\0' + "subject" + '\0' +
         text + '\0';
    return m;
  };
  p += message(5,
               "AREA:NET234\r\x01MSGID: 1:234/7 00000001\rhello\r"
               "SEEN-BY: 234/5 6 7\rSEEN-BY: 250/100\r");
  // The header built by message() says 1:234/5, so the INTL address differs in zone, net and node.
  p += message(5, "\x01INTL 2:250/100 1:234/7\r\x01MSGID: 1:234/7 2\rnet\r");
  p += std::string(2, '\0');
  return p;
}

TEST(FidoFormatsTest, PacketReadsBackWithWhatATosserDecidesBy) {
  const Packet p = read_packet(two_message_packet());
  ASSERT_TRUE(p.header_whole);
  EXPECT_FALSE(p.cut);
  EXPECT_EQ(p.orig.text(), "1:234/7");
  EXPECT_EQ(p.dest.text(), "1:234/5");
  EXPECT_EQ(p.password, "PW");
  ASSERT_EQ(p.messages.size(), 2u);
  EXPECT_EQ(p.messages[0].area, "NET234");
  EXPECT_EQ(p.messages[0].msgid, "1:234/7 00000001");
  EXPECT_EQ(p.messages[0].seen_by,
            (std::vector<std::string>{"234/5", "234/6", "234/7", "250/100"}));
  EXPECT_EQ(p.messages[1].area, "");
  EXPECT_EQ(p.messages[1].dest.text(), "2:250/100");  // INTL, not the header
}

TEST(FidoFormatsTest, EveryCutOfAPacketReadsAsCutWithItsWholeMessages) {
  const std::string whole = two_message_packet();
  const size_t second = packet_message_offset(whole, 1);
  ASSERT_NE(second, std::string::npos);
  // The full size is left out, as that packet is not cut. A size equal to `second` holds the first
  // message whole and nothing of the next, so one is expected.
  for (size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    const Packet p = read_packet(whole.substr(0, size));
    EXPECT_TRUE(p.cut);
    EXPECT_EQ(p.header_whole, size >= 58);
    // Only the end mark missing: both messages are whole.
    EXPECT_EQ(p.messages.size(), size < second             ? 0u
                                 : size < whole.size() - 2 ? 1u
                                                           : 2u);
  }
}

TEST(FidoFormatsTest, HeaderEditsChangeOnlyTheirFields) {
  const std::string whole = two_message_packet();
  // Both edits are applied to one packet, so either would show if it overwrote the other's fields.
  // With the capability words set, the zones read back are the 2+ ones.
  const Packet moved = read_packet(packet_with_destination(
      packet_with_origin(whole, parse_fido_address("2:250/100")),
      parse_fido_address("1:234/42")));
  EXPECT_EQ(moved.orig.text(), "2:250/100");
  EXPECT_EQ(moved.dest.text(), "1:234/42");
  EXPECT_EQ(moved.password, "PW");
  EXPECT_EQ(moved.messages.size(), 2u);
  EXPECT_EQ(read_packet(packet_with_password(whole, "WRONGPASSWORD")).password,
            "WRONGPAS");  // eight bytes, no NUL
  EXPECT_THROW(parse_fido_address("1:234"), std::invalid_argument);
  EXPECT_EQ(parse_fido_address("1:234/5.0").text(), "1:234/5");
}

TEST(FidoFormatsTest, StoredMessageHasTheHeaderAnEditorWrites) {
  StoredMessage m;
  m.subject = "hello";
  m.orig = parse_fido_address("1:234/5");
  m.dest = parse_fido_address("1:234/6");
  // Together 0x0101, so the low byte at 186 and the high byte at 187 are both 1.
  m.attributes = kMsgLocal | kMsgPrivate;
  m.date = fts_date("2026-03-13 01:50:00");
  m.text = "body\r";
  const std::string bytes = stored_message_bytes(m);
  // The header, the five bytes of "body\r" and the closing NUL: 196 in all.
  ASSERT_EQ(bytes.size(), 190u + 5 + 1);
  EXPECT_EQ(bytes.substr(0, 11), std::string("Lab Writer") + '\0');
  EXPECT_EQ(bytes.substr(36, 4), std::string("All") + '\0');
  // The date starts at 36 + 36 + 72 = 144; its 19 characters and one NUL fill the field exactly.
  EXPECT_EQ(bytes.substr(144, 20), std::string("13 Mar 26  01:50:00") + '\0');
  EXPECT_EQ(bytes[166], 6);  // destination node
  EXPECT_EQ(bytes[168], 5);  // origin node
  EXPECT_EQ(bytes[176], 1);  // destination zone
  EXPECT_EQ(bytes[186], 1);  // attributes: private
  EXPECT_EQ(bytes[187], 1);  // and local
  EXPECT_EQ(bytes.back(), '\0');
}

}  // namespace
}  // namespace rendo::testing
