#include "output/message_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/files.h"
#include "platform/scan.h"

namespace rendo {

namespace {

const char* const kMonthNames[] = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

void put_text(unsigned char* field, size_t width, std::string_view text) {
  size_t n = text.size() < width - 1 ? text.size() : width - 1;
  std::memcpy(field, text.data(), n);
}

void put_u16(unsigned char* field, uint32_t value) {
  field[0] = static_cast<unsigned char>(value & 0xFF);
  field[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

}  // namespace

std::string message_directory(const ReportSink& sink) {
  std::string dir = sink.options.msg_dir;
  if (!dir.empty() && !is_path_separator(dir.back())) dir += kPathSeparator;
  return dir;
}

int16_t find_last_message_number(ReportSink& sink) {
  std::vector<FoundFile> found = find_files(message_directory(sink) + "*.MSG");
  int16_t result = 1;
  for (size_t i = 0; i < found.size(); ++i) {
    int16_t number = static_cast<int16_t>(parse_atoi(found[i].name));
    if (i == 0 || number > result) result = number;
  }
  sink.last_msg_number = result;
  return result;
}

std::array<unsigned char, kMessageHeaderSize> message_header(
    const ReportSink& sink, const LocalTime& now) {
  std::array<unsigned char, kMessageHeaderSize> header{};
  const int part = sink.part_number;
  const int part_digit = part % 10 < 0 ? -(part % 10) : part % 10;
  put_text(&header[0], 36, sink.options.from_name);
  put_text(&header[36], 36, sink.options.to_name);
  put_text(&header[72], 72,
           format("(part %d) %s for %s", part, sink.report_title.c_str(),
                  sink.system_address.c_str()));
  const int minute = now.minute / 10 * 10 + part_digit;
  const int second = now.second / 10 * 10 + part_digit;
  put_text(&header[144], 20,
           format("%02d %3.3s %02d  %02d:%01d%01d:%01d%01d", now.day,
                  kMonthNames[(now.month + 11) % 12], now.year % 100, now.hour,
                  now.minute / 10, part_digit, now.second / 10, part_digit));
  const uint32_t dos_date =
      static_cast<uint32_t>((now.year - 1980) * 512 + now.month * 32 + now.day);
  const uint32_t dos_time =
      static_cast<uint32_t>(now.hour * 2048 + minute * 32 + second / 2);
  put_u16(&header[166], static_cast<uint16_t>(sink.system_node));
  put_u16(&header[168], static_cast<uint16_t>(sink.system_node));
  put_u16(&header[172], static_cast<uint16_t>(sink.system_net));
  put_u16(&header[174], static_cast<uint16_t>(sink.system_net));
  put_u16(&header[176], dos_date);
  put_u16(&header[178], dos_time);
  put_u16(&header[180], dos_date);
  put_u16(&header[182], dos_time);
  put_u16(&header[186], kMessageAttributeLocal);
  return header;
}

void message_open_part(ReportSink& sink) {
  if (sink.message_open != 0) message_close_part(sink);
  const std::string dir = message_directory(sink);
  int number = find_last_message_number(sink) + 1;
  sink.message_path = format("%s%d.MSG", dir.c_str(), number);
  // The file gets the platform's spelling, unless a name that differs only
  // in case exists: then O_EXCL refuses it, and no message is replaced.
  const std::string on_disk =
      format("%s%d", dir.c_str(), number) + std::string(kMessageFileExtension);
  int fd = ::open(resolve_path(on_disk).c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  std::FILE* file = fd < 0 ? nullptr : fdopen(fd, "wb");
  if (file == nullptr) {
    if (fd >= 0) ::close(fd);
    sink.console.fail("Could not create message in %s", dir.c_str());
  }
  sink.message_file = file;
  ++sink.part_number;
  sink.console.print("writing message part %d to %s [%s]\n", sink.part_number,
                     sink.message_path.c_str(), sink.report_title.c_str());
  sink.message_open = 1;
  auto header = message_header(sink, local_now());
  std::fwrite(header.data(), 1, header.size(), sink.message_file);
}

}  // namespace rendo
