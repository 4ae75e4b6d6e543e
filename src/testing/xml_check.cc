/*
 * Checks that a text is well formed in the subset of XML handled here and returns its elements as
 * a flat list, each parent before its children. Parser descends recursively over one text, and its
 * methods share the position pos_, each starting there and leaving it after what it has read. The
 * first failure records an error and moves pos_ to the end, which stops the loops without
 * exceptions. Callers therefore test for the end of the text or for an error before they go on.
 */
#include "testing/xml_check.h"

#include <cctype>

namespace rendo::testing {

namespace {

// Digits, '-' and '.' may not come first: a-1 is a name, 1a is not. Bytes outside ASCII are
// refused.
bool name_char(char c, bool first) {
  const bool letter =
      (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
  return letter || (!first && ((c >= '0' && c <= '9') || c == '-' || c == '.'));
}

// Expects a code point already checked for range. 0x20AC takes the three-byte branch: 0xE0 | 2,
// 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
void append_utf8(std::string* out, unsigned long cp) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (cp >> 18));
    *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Leaves out the surrogates D800 to DFFF, FFFE and FFFF, and the control characters below 0x20
// other than tab, LF and CR.
bool legal_code_point(unsigned long cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  XmlDocument run() {
    prolog();
    if (doc_.error.empty()) {
      if (!at("<")) {
        fail("no root element");
      } else {
        // The root has depth 0 and the parent index -1, as no element precedes it.
        element(0, -1);
      }
    }
    misc();
    if (doc_.error.empty() && pos_ != s_.size()) fail("content after the root");
    // Moves the document out, so a Parser is good for one run.
    return std::move(doc_);
  }

 private:
  bool at(std::string_view what) const {
    // Near the end substr gives a shorter piece, which compares unequal. pos_ may equal the size
    // but not exceed it, or substr throws.
    return s_.substr(pos_, what.size()) == what;
  }
  void fail(const std::string& why) {
    // Only the first error is kept, as later ones merely follow from it. The offset is taken
    // before pos_ jumps to the end.
    if (doc_.error.empty()) {
      doc_.error = why + " at offset " + std::to_string(pos_);
    }
    pos_ = s_.size();
  }
  void blanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' ||
                                s_[pos_] == '\n' || s_[pos_] == '\r')) {
      ++pos_;
    }
  }
  void skip_past(std::string_view end, const char* what) {
    const size_t found = s_.find(end, pos_);
    if (found == std::string_view::npos) return fail(std::string(what));
    pos_ = found + end.size();
  }
  // Comments and blanks between the top-level parts.
  void misc() {
    for (;;) {
      blanks();
      if (!at("<!--")) return;
      comment();
    }
  }
  void comment() {
    pos_ += 4;
    const size_t end = s_.find("--", pos_);
    // The first "--" must already belong to "-->", since XML allows none inside a comment: both
    // "<!-- a--b -->" and "<!-- a --->" are refused.
    if (end == std::string_view::npos || s_.substr(end, 3) != "-->") {
      return fail("bad comment");
    }
    pos_ = end + 3;
  }
  void prolog() {
    if (at("<?xml")) skip_past("?>", "unended XML declaration");
    misc();
    if (at("<!DOCTYPE")) skip_past(">", "unended DOCTYPE");
    misc();
  }
  std::string name() {
    const size_t start = pos_;
    if (pos_ >= s_.size() || !name_char(s_[pos_], true)) {
      fail("a name expected");
      return "";
    }
    while (pos_ < s_.size() && name_char(s_[pos_], false)) ++pos_;
    return std::string(s_.substr(start, pos_ - start));
  }
  // Character data up to `stop`, references decoded.
  std::string chars(char stop) {
    std::string out;
    while (pos_ < s_.size() && s_[pos_] != stop) {
      const char c = s_[pos_];
      if (c == '<') {
        if (stop == '<') break;
        fail("'<' in an attribute value");
        return out;
      }
      if (c == '&') {
        // Moves pos_ past the ';' itself, or to the end on failure, so the loop makes progress
        // either way.
        reference(&out);
        continue;
      }
      const unsigned char u = static_cast<unsigned char>(c);
      if (u < 0x20 && c != '\t' && c != '\n' && c != '\r') {
        fail("control character");
        return out;
      }
      out += c;
      ++pos_;
    }
    return out;
  }
  void reference(std::string* out) {
    const size_t end = s_.find(';', pos_);
    // Allows at most nine characters between '&' and ';', which is just enough for "&#x10FFFF;"
    // without leading zeros.
    if (end == std::string_view::npos || end - pos_ > 10) {
      return fail("stray '&'");
    }
    const std::string_view ref = s_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    if (ref == "amp") {
      *out += '&';
    } else if (ref == "lt") {
      *out += '<';
    } else if (ref == "gt") {
      *out += '>';
    } else if (ref == "quot") {
      *out += '"';
    } else if (ref == "apos") {
      *out += '\'';
    } else if (ref.size() > 1 && ref[0] == '#') {
      const bool hex = ref[1] == 'x';
      const std::string digits(ref.substr(hex ? 2 : 1));
      if (digits.empty()) return fail("empty character reference");
      unsigned long cp = 0;
      for (char d : digits) {
        const bool ok = hex ? std::isxdigit(static_cast<unsigned char>(d))
                            : std::isdigit(static_cast<unsigned char>(d));
        if (!ok) return fail("bad character reference");
        // Builds the number digit by digit: for x41, 0 * 16 + 4 = 4, then 4 * 16 + 1 = 65, which
        // is 'A'.
        cp =
            cp * (hex ? 16 : 10) +
            static_cast<unsigned long>(
                std::isdigit(static_cast<unsigned char>(d))
                    ? d - '0'
                    : (std::tolower(static_cast<unsigned char>(d)) - 'a' + 10));
        // Tested after each digit, so cp cannot overflow.
        if (cp > 0x10FFFF) return fail("character reference out of range");
      }
      if (!legal_code_point(cp)) return fail("illegal character reference");
      append_utf8(out, cp);
    } else {
      fail("unknown entity &" + std::string(ref) + ";");
    }
  }
  // Reads one element from its '<' to the end of its closing tag, calling itself for children.
  // Nesting depth is thus bounded by the stack.
  void element(int depth, int parent) {
    ++pos_;  // '<'
    XmlElement e;
    e.name = name();
    e.depth = depth;
    e.parent = parent;
    for (;;) {
      const size_t before = pos_;
      blanks();
      if (pos_ >= s_.size()) return fail("unended start tag");
      if (at("/>") || at(">")) break;
      // If no blank was skipped, two attributes touch, as in a="1"b="2". The ends of the tag have
      // been dealt with above.
      if (pos_ == before) return fail("blank expected before an attribute");
      const std::string attribute = name();
      blanks();
      if (!at("=")) return fail("'=' expected");
      ++pos_;
      blanks();
      if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) {
        return fail("quoted attribute value expected");
      }
      const char quote = s_[pos_++];
      std::string value = chars(quote);
      // chars stops at the quote or, after a failure or an unended value, at the end of the text.
      // In the failure case the earlier message stays.
      if (pos_ >= s_.size()) return fail("unended attribute value");
      ++pos_;
      if (!e.attributes.emplace(attribute, value).second) {
        return fail("attribute " + attribute + " given twice");
      }
    }
    // An index rather than a reference, because children are added to the same vector and may move
    // its contents.
    const size_t index = doc_.elements.size();
    doc_.elements.push_back(e);
    if (at("/>")) {
      pos_ += 2;
      return;
    }
    ++pos_;  // '>'
    for (;;) {
      std::string text = chars('<');
      // Text is gathered piece by piece around the children: <a>x<b>y</b>z</a> gives a the text
      // "xz" and b the text "y".
      doc_.elements[index].text += text;
      if (pos_ >= s_.size()) return fail("element " + e.name + " not closed");
      if (at("</")) {
        pos_ += 2;
        const std::string closing = name();
        blanks();
        if (closing != e.name || !at(">")) {
          return fail("</" + closing + "> closes <" + e.name + ">");
        }
        ++pos_;
        return;
      }
      if (at("<!--")) {
        comment();
      } else if (at("<![CDATA[")) {
        // Skips the nine characters of "<![CDATA[". Below, the three of "]]>" are left off again,
        // and references inside stay undecoded.
        const size_t start = pos_ + 9;
        skip_past("]]>", "unended CDATA");
        doc_.elements[index].text +=
            std::string(s_.substr(start, pos_ - 3 - start));
      } else {
        element(depth + 1, static_cast<int>(index));
      }
      // An error in a child or comment ends each enclosing element in turn.
      if (!doc_.error.empty()) return;
    }
  }

  std::string_view s_;
  size_t pos_ = 0;
  XmlDocument doc_;
};

}  // namespace

XmlDocument parse_xml(std::string_view text) { return Parser(text).run(); }

}  // namespace rendo::testing
