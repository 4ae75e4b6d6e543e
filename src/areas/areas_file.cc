#include "areas/areas_file.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/text_reader.h"

namespace rendo {

namespace {

bool is_comment(char c) { return c == '%' || c == ';' || c == '*' || c == '-'; }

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
  tag->assign(take_token());
  for (char& c : *tag) c = ascii_upper(c);
  AreaStats& area = store.areas[find_or_add_key(store.areas, *tag, console)];
  size_t links = 0;
  for (skip_blanks(); pos < line.size(); skip_blanks()) {
    take_token();
    ++links;
  }
  // The mail came in from one of the links; it goes on to the others.
  area.dist = static_cast<uint16_t>(area.dist + links);
  if (area.dist != 0) --area.dist;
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
  // Whole lines: a hub's area line can list hundreds of links. The buffer
  // grows to hold the longest.
  bool first = true;
  try {
    while (reader->read_text(&line, TextReader::kWholeLine)) {
      if (first) {  // a header, whatever it holds
        first = false;
        continue;
      }
      read_area_line(line, &tag, store, console);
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
