#include "areas/areas_file.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/text_reader.h"
#include "store/fido_address.h"

namespace rendo {

namespace {

bool is_comment(char c) { return c == '%' || c == ';' || c == '*' || c == '-'; }

// The words of a line, split at white space; a word in double quotes (a
// fidoconfig description) is one word, its quotes kept.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  size_t pos = 0;
  while (true) {
    while (pos < line.size() && is_blank(line[pos])) ++pos;
    if (pos == line.size()) return words;
    const size_t start = pos;
    if (line[pos] == '"') {
      const size_t close = line.find('"', pos + 1);
      pos = close == std::string_view::npos ? line.size() : close + 1;
    }
    while (pos < line.size() && !is_blank(line[pos])) ++pos;
    words.push_back(line.substr(start, pos - start));
  }
}

// The first address among `words` (after '!' of an origin line, say).
std::string first_address(const std::vector<std::string_view>& words) {
  for (std::string_view w : words) {
    if (is_fido_address(w)) return std::string(w);
  }
  return "";
}

// An area becomes (or finds) its entry, and learns how many systems its
// mail goes on to: its links but the one it came from.
void add_area(std::string_view tag, size_t links, std::string* upper,
              Store& store, Console& console) {
  upper->assign(tag);
  for (char& c : *upper) c = ascii_upper(c);
  AreaStats& area = store.areas[find_or_add_key(store.areas, *upper, console)];
  area.dist = static_cast<uint16_t>(area.dist + links);
  if (area.dist != 0) --area.dist;
}

// hpt's fidoconfig: "EchoArea <tag> <path> [-option [value]] ... <links>".
// Its links are the words that are addresses, but the value of -a (the
// address the area is kept under); "Address <aka>" names the system.
bool is_fidoconfig_area(const std::vector<std::string_view>& words) {
  return words.size() >= 2 && equal_folded(words[0], "EchoArea");
}

void read_fidoconfig_line(std::string_view line, std::string* tag, Store& store,
                          Console& console) {
  const std::vector<std::string_view> words = words_of(line);
  if (words.size() >= 2 && equal_folded(words[0], "Address") &&
      store.areas_address.empty() && is_fido_address(words[1])) {
    store.areas_address = std::string(words[1]);
  }
  if (!is_fidoconfig_area(words)) return;
  size_t links = 0;
  for (size_t i = 3; i < words.size(); ++i) {
    if (equal_folded(words[i], "-a")) {
      ++i;
    } else if (is_fido_address(words[i])) {
      ++links;
    }
  }
  add_area(words[1], links, tag, store, console);
}

// "<path> <TAG> <link> <link> ...": the tag becomes (or finds) an area and
// the links tell how many systems its mail goes on to.
void read_area_line(std::string_view line, std::string* tag, Store& store,
                    Console& console) {
  size_t pos = 0;
  auto skip_blanks = [&] {
    while (pos < line.size() && is_blank(line[pos])) ++pos;
  };
  auto take_token = [&] {
    size_t start = pos;
    while (pos < line.size() && !is_blank(line[pos])) ++pos;
    return line.substr(start, pos - start);
  };
  skip_blanks();
  if (pos == line.size() || is_comment(line[pos])) return;
  take_token();  // the area's message path
  skip_blanks();
  const std::string_view area_tag = take_token();
  size_t links = 0;
  for (skip_blanks(); pos < line.size(); skip_blanks()) {
    take_token();
    ++links;
  }
  // The mail came in from one of the links; it goes on to the others.
  add_area(area_tag, links, tag, store, console);
}

// The origin line that heads an AREAS.BBS, "<origin> ! <sysop>", some with
// the system's address too ("... ! 1:234/5 ! ..."). CrashExport writes its
// comments before it.
bool is_origin_line(std::string_view line) {
  return line.find(" ! ") != std::string_view::npos;
}

bool is_comment_line(std::string_view line) {
  size_t pos = 0;
  while (pos < line.size() && is_blank(line[pos])) ++pos;
  return pos == line.size() || is_comment(line[pos]);
}

}  // namespace

bool read_areas_files(std::string_view pattern, std::string_view log_name,
                      Store& store, Console& console) {
  const std::vector<MatchingPath> found = matching_paths(pattern);
  if (found.empty()) {
    console.print("no filename matching (%s)\n", shown_name(pattern).c_str());
    console.print("  using only %d areas identified in %s\n",
                  store.areas.count(), shown_name(log_name).c_str());
    return false;
  }
  for (const MatchingPath& file : found) {
    read_areas_file(file.path, store, console);
  }
  return true;
}

void read_areas_file(std::string_view path, Store& store, Console& console) {
  std::unique_ptr<TextReader> reader = TextReader::create();
  if (reader == nullptr)
    console.fail("Out of memory getting read/write buffer");
  const std::string shown = shown_name(path);
  if (!reader->open(path)) {
    console.print("cannot open area definition file %s.\n", shown.c_str());
    return;
  }
  console.print("collecting additional areas from %s ... ", shown.c_str());
  std::string tag;
  std::string_view line;
  // Whole lines: a hub's area line can list hundreds of links. The lines
  // are kept until the file shows its form: hpt's fidoconfig has EchoArea
  // lines, anything else is an AREAS.BBS.
  std::vector<std::string> lines;
  bool fidoconfig = false;
  try {
    while (reader->read_text(&line, TextReader::kWholeLine)) {
      lines.emplace_back(line);
      fidoconfig = fidoconfig || is_fidoconfig_area(words_of(line));
    }
    if (fidoconfig) {
      for (const std::string& l : lines) {
        read_fidoconfig_line(l, &tag, store, console);
      }
    }
    // The first line is a header, whatever it holds; after a first line of
    // comments, the origin line is one too.
    const bool comments_first = !lines.empty() && is_comment_line(lines[0]);
    bool origin_seen = !comments_first;
    if (!fidoconfig && !lines.empty() && is_origin_line(lines[0]) &&
        store.areas_address.empty()) {
      store.areas_address = first_address(words_of(lines[0]));
    }
    for (size_t i = 1; i < lines.size() && !fidoconfig; ++i) {
      if (!origin_seen && !is_comment_line(lines[i])) {
        origin_seen = true;
        if (is_origin_line(lines[i])) {
          if (store.areas_address.empty()) {
            store.areas_address = first_address(words_of(lines[i]));
          }
          continue;
        }
      }
      read_area_line(lines[i], &tag, store, console);
    }
  } catch (const std::bad_alloc&) {
    console.fail("Out of memory getting read/write buffer");
  }
  reader->close();
  console.print("%d areas\n", store.areas.count());
  if (store.areas.count() == 0) {
    console.fail("\nfurther processing unwise without areas to process!\n");
  }
}

}  // namespace rendo
