#include "options/options.h"

namespace rendo {

std::string title_from_rest(std::string_view glued,
                            const std::vector<std::string>& args, size_t* i) {
  std::string title(glued);
  bool first = glued.empty();
  for (++*i; *i < args.size(); ++*i) {
    if (!first) title += ' ';
    title += args[*i];
    first = false;
  }
  return title.substr(0, kTitleMax);
}

}  // namespace rendo
