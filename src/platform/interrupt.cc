// The files an interrupt removes, as both systems keep them; how the
// handlers are kept out while the list changes is each system's own
// (interrupt_posix.cc, interrupt_windows.cc).
#include <algorithm>

#include "platform/interrupt.h"

namespace rendo {

std::FILE* InterruptRemoval::create(
    std::string_view path,
    const std::function<std::FILE*(const std::string&)>& make) {
  const std::string resolved = resolve_path(path);
  // The room first: once the file exists, nothing may fail before it is
  // listed.
  mine_.reserve(mine_.size() + 1);
  std::FILE* file = nullptr;
  change_listed([&](std::vector<std::string>& listed) {
    listed.reserve(listed.size() + 1);
    file = make(resolved);
    if (file != nullptr) listed.push_back(resolved);
  });
  if (file != nullptr) mine_.push_back(resolved);
  return file;
}

std::FILE* InterruptRemoval::create(std::string_view path) {
  return create(path,
                [](const std::string& name) { return create_new_file(name); });
}

namespace {

// Takes one entry of `path` out: another object may list the same name.
bool erase_one(std::vector<std::string>& paths, const std::string& path) {
  const auto at = std::find(paths.begin(), paths.end(), path);
  if (at == paths.end()) return false;
  paths.erase(at);
  return true;
}

}  // namespace

bool InterruptRemoval::rename_over(const std::string& path,
                                   const std::string& target) {
  bool renamed = false;
  change_listed([&](std::vector<std::string>& listed) {
    renamed = replace_file(path, target);
    if (renamed) erase_one(listed, path);
  });
  if (renamed) erase_one(mine_, path);
  return renamed;
}

bool InterruptRemoval::remove(const std::string& path) {
  if (!erase_one(mine_, path)) return false;
  bool removed = false;
  change_listed([&](std::vector<std::string>& listed) {
    removed = std::remove(path.c_str()) == 0;
    erase_one(listed, path);
  });
  return removed;
}

void InterruptRemoval::forget_all() {
  if (mine_.empty()) return;
  std::vector<std::string> mine = std::move(mine_);
  mine_.clear();
  std::sort(mine.begin(), mine.end());
  change_listed([&](std::vector<std::string>& listed) {
    // One entry for each of ours: another object may list the same name.
    listed.erase(std::remove_if(listed.begin(), listed.end(),
                                [&](const std::string& path) {
                                  auto at = std::lower_bound(mine.begin(),
                                                             mine.end(), path);
                                  if (at == mine.end() || *at != path) {
                                    return false;
                                  }
                                  mine.erase(at);
                                  return true;
                                }),
                 listed.end());
  });
}

}  // namespace rendo
