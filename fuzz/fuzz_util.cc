/*
 * Gives the fuzz targets their file helpers, input splitter and invariant check. enter_private_dir
 * makes a directory, moves the process into it and keeps its path in private_dir, from which the
 * exit handler later removes it. Failures to write a file or make the directory end in check,
 * whose abort runs no exit handlers.
 */
#include "fuzz_util.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace rendo::fuzz {

namespace {

std::string private_dir;

void remove_private_dir() {
  if (private_dir.empty()) return;
  std::error_code ec;
  std::filesystem::current_path("/", ec);
  std::filesystem::remove_all(private_dir, ec);
}

}  // namespace

std::vector<std::string_view> split_parts(std::string_view text,
                                          std::string_view marker,
                                          size_t parts) {
  std::vector<std::string_view> out;
  while (out.size() + 1 < parts) {
    size_t at = text.find(marker);
    if (at == std::string_view::npos) break;
    out.push_back(text.substr(0, at));
    text.remove_prefix(at + marker.size());
  }
  out.push_back(text);
  // Pads with empty views, so a caller can index each part: "a,b" split at "," into 4 gives "a",
  // "b", "", "".
  out.resize(parts);
  return out;
}

void write_file(const std::string& path, std::string_view content) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  check(f != nullptr, "cannot create a fuzz input file");
  bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
  // fclose stands first so that the file is closed even after a short write; it also reports
  // buffered bytes that could not be flushed.
  ok = std::fclose(f) == 0 && ok;
  check(ok, "cannot write a fuzz input file");
}

void remove_tree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

void enter_private_dir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device random;
  for (int attempt = 0; private_dir.empty() && attempt < 100; ++attempt) {
    const auto dir = base / ("rendo_fuzz_" + std::to_string(random()));
    std::error_code ec;
    if (std::filesystem::create_directory(dir, ec)) private_dir = dir.string();
  }
  check(!private_dir.empty(), "cannot make a private directory");
  std::filesystem::current_path(private_dir);
  std::atexit(remove_private_dir);
}

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

}  // namespace rendo::fuzz
