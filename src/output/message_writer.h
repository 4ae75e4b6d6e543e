// FidoNet stored messages (FTS-0001 *.MSG): one file per message part in the
// message directory, numbered after the highest number found there.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "options/options.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/interrupt.h"

namespace rendo {

inline constexpr size_t kMessageHeaderSize = 190;
inline constexpr uint16_t kMessageAttributeLocal = 0x0100;

// The system's own address, chosen before the reports run: the output is
// titled for it, and the message parts go from and to its net and node.
struct SystemAddress {
  std::string text;  // at most kSystemAddressMax characters
  int16_t zone = 0;
  int16_t net = 0;
  int16_t node = 0;
};

// The -m directory completed with a separator; an empty name stays empty
// and means the working directory (completing it would make it the root),
// and on Windows a drive alone ("C:") stays so: that drive's current
// directory.
std::string message_directory(std::string_view msg_dir);

// The 190-byte header of part `part_number` with the subject "(part N)
// title for address", written at `now`.
std::array<unsigned char, kMessageHeaderSize> message_header(
    std::string_view from_name, std::string_view to_name,
    std::string_view title, const SystemAddress& system, int16_t part_number,
    const LocalTime& now);

// Flushes and closes an output file; false on any write, flush or close
// error. With `to_disk` the data reaches the disk before the close: under -k
// the logs go only once what was made from them is stored.
bool close_output(std::FILE* file, bool to_disk);

// The run's numbered series of message parts; at most one is open. A run
// that fails must not post half its reports, nor post them again the next
// night when its logs are read again: its parts go again unless keep() is
// called, and an interrupt removes them too.
class MessageSeries {
 public:
  MessageSeries(const Options& options, Console& console)
      : options_(options), console_(console) {}
  ~MessageSeries();  // closes an open part as it is; the parts stay
  MessageSeries(const MessageSeries&) = delete;
  MessageSeries& operator=(const MessageSeries&) = delete;

  bool is_open() const { return file_ != nullptr; }

  // Highest message number in the directory (1 when it holds none); kept
  // as last_msg_number().
  int16_t find_last_message_number();
  // Creates the next message file, announces it with `title` and writes its
  // header; never replaces an existing file. An open part is closed first.
  void open_part(std::string_view title, const SystemAddress& system);
  // Appends to the open part.
  void write(std::string_view text);
  // Ends the last line of text if it is still open (a tosser appends its
  // SEEN-BY lines there), writes the terminating NUL and closes the part,
  // if one is open; a write error is reported and remembered.
  void close_part();

  // The run failed: closes an open part as it is and removes every part of
  // the run, saying so on a line of its own once there was one.
  void take_back();
  // The run went through: the parts stay, also when an interrupt comes.
  void keep() {
    made_.forget_all();
    shown_.clear();
  }

  int16_t last_msg_number() const { return last_msg_number_; }
  int16_t part_number() const { return part_number_; }  // parts opened
  const std::string& path() const { return path_; }     // the latest part
  bool write_failed() const { return write_failed_; }

 private:
  const Options& options_;
  Console& console_;
  int16_t last_msg_number_ = 0;
  int16_t part_number_ = 0;
  std::FILE* file_ = nullptr;
  std::string path_;
  bool line_open_ = false;  // the part's text ends inside a line
  bool write_failed_ = false;
  // The parts this run made, in order, for take_back() and an interrupt,
  // and their names as the console showed them.
  InterruptRemoval made_;
  std::vector<std::string> shown_;
};

}  // namespace rendo
