// Helpers for the tests that hold the manual page and the README against
// the program.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace rendo::testing {

// The source directory's copy of a file, e.g. "doc/rendo.1".
std::string source_path(const std::string& relative);

// The lines of `text`, split at LF and at CR (a CR starts a new line on a
// terminal too); the last line may be empty.
std::vector<std::string> split_lines(const std::string& text);

// `line` without its leading and trailing blanks.
std::string trimmed(const std::string& line);

// Every switch letter (lower case) and '?' that the program does not answer
// with "unknown command line switch".
std::set<char> accepted_switches();

// Which form of a manual page: the one man shows, or the one the Windows
// zip holds (formatted with -rW1).
enum class PageForm { kMan, kWindows };

// A manual page of the source tree as a reader sees it, each paragraph on
// one endless line and every run of white space one blank; empty when groff
// is missing.
std::string rendered_manual_page(const std::string& page = "doc/rendo.1",
                                 PageForm form = PageForm::kMan);

// The lines of the README section that starts with `heading` ("## Charts"),
// up to the next heading of the same or a higher level.
std::vector<std::string> readme_section(const std::string& heading);

// The letters (lower case) of the switches that the first cells of a
// Markdown table's rows name as `-x`.
std::set<char> switches_in_table(const std::vector<std::string>& lines);

}  // namespace rendo::testing
