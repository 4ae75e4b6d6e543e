// A small XML well-formedness checker for the charts' SVG and the page
// (which is written as well-formed XML too), with what a test needs to look
// inside: the elements in document order with their attributes and text.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace rendo::testing {

struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;  // entities decoded
  std::string text;  // the element's own character data, entities decoded
  int depth = 0;     // 0 for the root
  int parent = -1;   // index in XmlDocument::elements; -1 for the root
};

struct XmlDocument {
  std::string error;  // empty when the text is well-formed
  std::vector<XmlElement> elements;
};

// Checks an optional XML declaration and <!DOCTYPE ...>, comments, one
// root element, matching tags, quoted and unique attributes, entity and
// character references, and no stray '<' or '&'. Decoded references are
// kept as UTF-8.
XmlDocument parse_xml(std::string_view text);

}  // namespace rendo::testing
