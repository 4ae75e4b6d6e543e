#include "testing/report_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "output/message_writer.h"
#include "platform/files.h"
#include "platform/scan.h"

namespace rendo::testing {

ReportTest::ReportTest() {
  options.report_to_file = 1;
  // Message dates do not matter here, but the parts must be reproducible.
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    had_epoch_ = true;
    saved_epoch_ = epoch;
  }
  setenv("SOURCE_DATE_EPOCH", "757382400", 1);
}

ReportTest::~ReportTest() {
  if (had_epoch_) {
    setenv("SOURCE_DATE_EPOCH", saved_epoch_.c_str(), 1);
  } else {
    unsetenv("SOURCE_DATE_EPOCH");
  }
}

void ReportTest::add_days(int count) {
  for (int i = 0; i < count; ++i) {
    int month = i / 28 + 1;
    int day = i % 28 + 1;
    find_or_add_date(store, format("1994-%02d-%02d", month, day));
  }
}

void ReportTest::use_messages(bool also_file) {
  mkdir("msgs", 0755);
  options.message_mode = 1;
  options.msg_dir = "MSGS";
  options.report_to_file = also_file ? 1 : 0;
}

std::string ReportTest::report_file() {
  close_report_file(sink);
  if (!file_exists(options.report_name)) return "(no report file)";
  return read_file(options.report_name);
}

std::vector<MessagePart> ReportTest::message_parts() {
  message_close_part(sink);
  std::vector<FoundFile> found = find_files("msgs/*.MSG");
  std::sort(found.begin(), found.end(),
            [](const FoundFile& a, const FoundFile& b) {
              return parse_atoi(a.name) < parse_atoi(b.name);
            });
  std::vector<MessagePart> parts;
  for (const FoundFile& file : found) {
    std::string bytes = read_file("msgs/" + file.name);
    MessagePart part;
    part.name = file.name;
    if (bytes.size() <= kMessageHeaderSize || bytes.back() != '\0') {
      ADD_FAILURE() << file.name << " is not a complete message part";
      parts.push_back(part);
      continue;
    }
    part.subject = std::string(bytes.c_str() + 72);
    part.body =
        bytes.substr(kMessageHeaderSize, bytes.size() - kMessageHeaderSize - 1);
    parts.push_back(part);
  }
  return parts;
}

std::string lines(const std::vector<std::string>& text, std::string_view end) {
  std::string joined;
  for (const std::string& line : text) {
    joined += line;
    joined += end;
  }
  return joined;
}

std::string centred(std::string_view text) {
  int pad = 40 - static_cast<int>(text.size() / 2);
  return std::string(pad > 0 ? pad : 0, ' ') + std::string(text);
}

std::vector<std::string> split_lines(std::string_view text,
                                     std::string_view end) {
  std::vector<std::string> result;
  size_t start = 0;
  while (start < text.size()) {
    size_t found = text.find(end, start);
    if (found == std::string_view::npos) {
      result.emplace_back(text.substr(start));
      break;
    }
    result.emplace_back(text.substr(start, found - start));
    start = found + end.size();
  }
  return result;
}

}  // namespace rendo::testing
