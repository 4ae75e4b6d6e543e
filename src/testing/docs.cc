/*
 * Turns the manual page and the README into plain text, lines or sets of letters, and finds the
 * switches the program takes by running it. The two switch sets use lower-case letters, so a test
 * can compare them directly.
 */
#include "testing/docs.h"

#include <cstdio>
#include <regex>

#include "testing/test_env.h"

namespace rendo::testing {

std::string source_path(const std::string& relative) {
  return std::string(RENDO_SOURCE_DIR) + "/" + relative;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The test is <= so that text ending in a break yields a last empty line, and empty text yields
  // one. CR LF counts as two breaks: "a\r\nb" gives "a", "" and "b".
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string trimmed(const std::string& line) {
  size_t begin = line.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  return line.substr(begin, line.find_last_not_of(' ') - begin + 1);
}

std::set<char> accepted_switches() {
  ScratchDir dir;
  std::set<char> letters;
  std::string candidates = "abcdefghijklmnopqrstuvwxyz?";
  for (char c : candidates) {
    std::string arg = std::string("-") + c;
    // Only the missing message counts as acceptance, so a switch that fails for another reason is
    // still in the set.
    if (run_rendo({arg}).console.find("unknown command line switch") ==
        std::string::npos) {
      letters.insert(c);
    }
  }
  return letters;
}

std::string rendered_manual_page(const std::string& page, PageForm form) {
  const std::string windows = form == PageForm::kWindows ? "-rW1 " : "";
  // The huge line length keeps paragraphs unbroken, and -P-cbou has the terminal driver leave out
  // colour escapes and overstriking, which would split words in a search.
  const std::string command = "groff -man -Tascii -P-cbou -rLL=5000n " +
                              windows + "'" + source_path(page) +
                              "' 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string text;
  char block[4096];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, pipe)) > 0) {
    text.append(block, n);
  }
  // popen succeeds even when the shell finds no groff; the exit status shows it.
  if (pclose(pipe) != 0) return "";
  std::string flat;
  for (char c : text) {
    bool blank = c == ' ' || c == '\t' || c == '\n';
    if (!blank) {
      flat += c;
    } else if (!flat.empty() && flat.back() != ' ') {
      flat += ' ';
    }
  }
  return flat;
}

std::vector<std::string> readme_section(const std::string& heading) {
  // The blank's position is the number of hashes: 2 for "## Charts".
  const size_t level = heading.find(' ');
  std::vector<std::string> lines;
  bool inside = false;
  for (const std::string& line :
       split_lines(read_file(source_path("README.md")))) {
    size_t hashes = line.find_first_not_of('#');
    bool is_heading =
        hashes != 0 && hashes != std::string::npos && line[hashes] == ' ';
    // A deeper heading leaves `inside` alone, so subsections stay in the section.
    if (is_heading && hashes <= level) inside = line == heading;
    if (inside) lines.push_back(line);
  }
  return lines;
}

std::set<char> switches_in_table(const std::vector<std::string>& lines) {
  static const std::regex kSwitch(R"(`-([A-Za-z?])`)");
  std::set<char> letters;
  for (const std::string& line : lines) {
    if (line.rfind("| ", 0) != 0) continue;
    // The search starts after the opening bar, so the cell ends at the second one.
    std::string cell = line.substr(0, line.find(" |", 1));
    for (std::sregex_iterator it(cell.begin(), cell.end(), kSwitch), end;
         it != end; ++it) {
      char c = (*it)[1].str()[0];
      letters.insert(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a')
                                          : c);
    }
  }
  return letters;
}

}  // namespace rendo::testing
