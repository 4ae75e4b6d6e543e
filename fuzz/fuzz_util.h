// What the fuzz targets share: the target entry points, splitting an input
// into parts, and a private directory for the files a target writes.
//
// Each target's body is a plain function, so that the test binary can
// replay the seed corpora and the regression inputs through exactly the
// code the fuzzers run (replay_test.cc). A target returns 0; a broken
// invariant aborts, which the fuzzer reports as a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rendo::fuzz {

// One log line (or several, one per line feed) through the log parser.
int log_line(const uint8_t* data, size_t size);
// A whole log file through the log reader.
int log_file(const uint8_t* data, size_t size);
// A log read piece by piece and in chunks, as the input's first bytes plan
// it: both readings must leave the same.
int log_chunks(const uint8_t* data, size_t size);
// A log of CrashMail's, hpt's or binkd's, as the input's first byte
// chooses, read piece by piece and in chunks: both must leave the same.
int tosser_log(const uint8_t* data, size_t size);
// An areas file through the areas reader.
int areas(const uint8_t* data, size_t size);
// A history file through the reader, then written and read back.
int history(const uint8_t* data, size_t size);
// Arguments separated by NUL bytes through the command-line parser.
int command_line(const uint8_t* data, size_t size);
// Options, log, areas file and history as parts of one input: a full run
// with reports, messages and history output, then the history read back.
int whole_run(const uint8_t* data, size_t size);

inline std::string_view as_text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Splits `text` at each `marker` into at most `parts` pieces; the last
// piece keeps the rest, markers included. Missing pieces are empty.
std::vector<std::string_view> split_parts(std::string_view text,
                                          std::string_view marker,
                                          size_t parts);

// Writes `content` to `path` exactly; aborts when it cannot.
void write_file(const std::string& path, std::string_view content);

// Removes `path` and everything below it; no error when it is missing.
void remove_tree(const std::string& path);

// Makes a fresh temporary directory the working directory of the process
// (removed again at exit), so that a fuzzer's files stay out of the way.
void enter_private_dir();

// Aborts with `what` on standard error when `ok` is false.
void check(bool ok, const char* what);

}  // namespace rendo::fuzz
