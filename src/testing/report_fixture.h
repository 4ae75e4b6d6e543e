// A fixture for report tests: a store filled directly, the sink and the
// driver's values, in a scratch directory; the report file and the message
// parts are read back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "driver/options.h"
#include "output/report_driver.h"
#include "output/sink.h"
#include "platform/console.h"
#include "store/store.h"
#include "testing/test_env.h"

namespace rendo::testing {

struct MessagePart {
  std::string name;     // e.g. "2.MSG"
  std::string subject;  // the header's subject field
  std::string body;     // the text after the header, CR line ends, no NUL
};

class ReportTest : public ::testing::Test {
 protected:
  ReportTest();
  ~ReportTest() override;

  // Adds `count` days 1994-01-01, 1994-01-02, ... (at most 370).
  void add_days(int count);
  // Sets the message series on, into the subdirectory "msgs" (named "MSGS"
  // as the command line would store it).
  void use_messages(bool also_file);

  // Closes the report file and returns its contents.
  std::string report_file();
  // Every message part in number order; each must end in its NUL.
  std::vector<MessagePart> message_parts();

  ScratchDir scratch;
  std::string saved_epoch_;
  bool had_epoch_ = false;
  Console console;
  Options options;
  Store store{console};
  ReportSink sink{options, store, console};
  Reporting reporting{options, store, sink, console};
};

// The lines joined, each ended by `end`.
std::string lines(const std::vector<std::string>& text, std::string_view end);
// The text with 40 - length/2 spaces before it, as centred lines stand.
std::string centred(std::string_view text);
// The lines of `text` split at `end`; the last piece, when not ended, too.
std::vector<std::string> split_lines(std::string_view text,
                                     std::string_view end);

}  // namespace rendo::testing
