/*
 * Stores a report as numbered message files. For each part, open_part() scans the directory,
 * creates the file under the next number and writes the header; write() appends text, and
 * close_part() ends the text and checks the file for errors. The names in made_ and shown_ grow
 * together, one entry per part, because take_back() pairs them by index.
 */
#include "output/message_writer.h"

#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/scan.h"

namespace rendo {

namespace {

const char* const kMonthNames[] = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Writes no NUL itself: it stops one byte short of `width` and relies on the field being zeroed
// beforehand. `width` must be at least 1.
void put_text(unsigned char* field, size_t width, std::string_view text) {
  size_t n = text.size() < width - 1 ? text.size() : width - 1;
  std::memcpy(field, text.data(), n);
}

// Low byte first on any host. Bits above the 16th are dropped, which is what wraps a date outside
// the DOS range.
void put_u16(unsigned char* field, uint32_t value) {
  field[0] = static_cast<unsigned char>(value & 0xFF);
  field[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

}  // namespace

std::string message_directory(std::string_view msg_dir) {
  std::string dir(msg_dir);
  // A drive alone ("C:") is that drive's current directory, as an empty
  // name is the working directory.
  if (dir.empty() || drive_length(dir) == dir.size()) return dir;
  if (!is_path_separator(dir.back())) dir += kPathSeparator;
  return dir;
}

std::array<unsigned char, kMessageHeaderSize> message_header(
    std::string_view from_name, std::string_view to_name,
    std::string_view title, const SystemAddress& system, int16_t part_number,
    const LocalTime& now) {
  std::array<unsigned char, kMessageHeaderSize> header{};
  const int part = part_number;
  // The remainder takes the sign of the part number, so it is made positive: -13 gives 3.
  const int part_digit = part % 10 < 0 ? -(part % 10) : part % 10;
  put_text(&header[0], 36, from_name);
  put_text(&header[36], 36, to_name);
  put_text(&header[72], 72,
           format("(part %d) %s for %s", part, std::string(title).c_str(),
                  system.text.c_str()));
  // The part's last digit replaces the units of minute and second, so part 3 at 14:37:52 is
  // stamped 14:33:53.
  const int minute = now.minute / 10 * 10 + part_digit;
  const int second = now.second / 10 * 10 + part_digit;
  // %3.3s cuts the month name to three letters; (month + 11) % 12 turns months 1 to 12 into
  // indexes 0 to 11.
  put_text(&header[144], 20,
           format("%02d %3.3s %02d  %02d:%01d%01d:%01d%01d", now.day,
                  kMonthNames[(now.month + 11) % 12], now.year % 100, now.hour,
                  now.minute / 10, part_digit, now.second / 10, part_digit));
  const uint32_t dos_date =
      static_cast<uint32_t>((now.year - 1980) * 512 + now.month * 32 + now.day);
  const uint32_t dos_time =
      static_cast<uint32_t>(now.hour * 2048 + minute * 32 + second / 2);
  put_u16(&header[166], static_cast<uint16_t>(system.node));
  put_u16(&header[168], static_cast<uint16_t>(system.node));
  put_u16(&header[172], static_cast<uint16_t>(system.net));
  put_u16(&header[174], static_cast<uint16_t>(system.net));
  put_u16(&header[176], dos_date);
  put_u16(&header[178], dos_time);
  put_u16(&header[180], dos_date);
  put_u16(&header[182], dos_time);
  put_u16(&header[186], kMessageAttributeLocal);
  return header;
}

bool close_output(std::FILE* file, bool to_disk) {
  // write() does not look at what fwrite returns; ferror() finds such a failure here.
  bool ok = std::fflush(file) == 0 && std::ferror(file) == 0;
  if (ok && to_disk) ok = sync_stream(file);
  // fclose comes first in the condition, so the file is closed even when an earlier step failed.
  return std::fclose(file) == 0 && ok;
}

MessageSeries::~MessageSeries() {
  if (file_ != nullptr) std::fclose(file_);
}

int16_t MessageSeries::find_last_message_number() {
  // A hidden or system message still holds its number: the next part must
  // not try to take it.
  std::vector<FoundFile> found = find_files(
      message_directory(options_.msg_dir) + "*.MSG", Attributes::kHiddenToo);
  int16_t result = 1;
  for (size_t i = 0; i < found.size(); ++i) {
    int16_t number = static_cast<int16_t>(parse_atoi(found[i].name));
    // The first file sets the result even when its number is below the starting 1: ABC.MSG alone
    // gives 0.
    if (i == 0 || number > result) result = number;
  }
  last_msg_number_ = result;
  return result;
}

void MessageSeries::open_part(std::string_view title,
                              const SystemAddress& system) {
  if (is_open()) close_part();
  const std::string dir = message_directory(options_.msg_dir);
  // Added as int, so 32767 is followed by 32768 and not by a negative number.
  int number = find_last_message_number() + 1;
  path_ = format("%s%d", dir.c_str(), number);
  path_ += kMessageFileExtension;
  // A part never replaces an existing message, also not one whose name
  // differs only in case.
  std::FILE* file = made_.create(path_);
  if (file == nullptr) {
    // fail() does not return, so a failed part is neither counted nor listed.
    console_.fail("Could not create message in %s", dir.c_str());
  }
  file_ = file;
  shown_.push_back(path_);
  line_open_ = false;
  ++part_number_;
  const std::string title_text(title);
  console_.print("writing message part %d to %s [%s]\n", part_number_,
                 path_.c_str(), title_text.c_str());
  auto header = message_header(options_.from_name, options_.to_name, title,
                               system, part_number_, local_now());
  std::fwrite(header.data(), 1, header.size(), file_);
}

void MessageSeries::write(std::string_view text) {
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), file_);
  line_open_ = text.back() != '\r';
}

void MessageSeries::close_part() {
  if (!is_open()) return;
  if (line_open_) std::fputc('\r', file_);
  std::fputc('\0', file_);
  const bool failed = !close_output(file_, options_.delete_logs);
  file_ = nullptr;
  if (failed) {
    console_.print("error writing %s\n", path_.c_str());
    write_failed_ = true;
  }
}

void MessageSeries::take_back() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (made_.paths().empty()) return;
  if (!console_.at_line_start()) console_.write("\n");
  console_.print("removing this run's messages from %s\n",
                 message_directory(options_.msg_dir).c_str());
  // Walking a copy keeps the indexes in step with shown_ whatever remove() does to the list.
  const std::vector<std::string> made = made_.paths();
  for (size_t i = 0; i < made.size(); ++i) {
    // One that is gone already is no longer there to be posted.
    if (!made_.remove(made[i]) && file_identity(made[i])) {
      console_.print("cannot delete message part %s\n", shown_[i].c_str());
    }
  }
  shown_.clear();
}

}  // namespace rendo
