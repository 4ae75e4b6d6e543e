/*
 * Tells switches from words on the command line and gathers a title from the rest of it.
 */
#include "options/options.h"

#include "platform/files.h"

namespace rendo {

bool is_switch(std::string_view arg) {
  if (arg.empty()) return false;
  if (arg[0] == '-') return true;
  if (arg[0] != '/') return false;
  // With kSlashPathsAreWords set, "/t" is a switch but "/tmp/x" is a word.
  return !kSlashPathsAreWords || arg.find('/', 1) == std::string_view::npos;
}

std::string title_from_rest(std::string_view glued,
                            const std::vector<std::string>& args, size_t* i) {
  std::string title(glued);
  // Empty glued text gets no blank after it: "-t A B" gives "A B", "-tA B" the same.
  bool first = glued.empty();
  for (++*i; *i < args.size(); ++*i) {
    if (!first) title += ' ';
    title += args[*i];
    first = false;
  }
  return title.substr(0, kTitleMax);
}

}  // namespace rendo
