#include "output/sink.h"

#include "output/message_writer.h"
#include "platform/files.h"
#include "store/store.h"

namespace rendo {

namespace {

constexpr size_t kReportFileBuffer = 16384;
constexpr int kCentreColumn = 40;

bool file_active(const ReportSink& sink) {
  return sink.options.report_to_file != 0 && sink.report_file_suppressed == 0;
}

// Flushes and closes `file`; false on any write, flush or close error.
// When -k is to delete the logs the data is put on disk first: the logs
// go only once what was made from them is stored.
bool close_output(std::FILE* file, const Options& options) {
  bool ok = std::fflush(file) == 0 && std::ferror(file) == 0;
  if (ok && options.delete_logs != 0) ok = sync_to_disk(fileno(file));
  return std::fclose(file) == 0 && ok;
}

}  // namespace

ReportSink::~ReportSink() {
  if (message_file != nullptr) std::fclose(message_file);
  if (report_file != nullptr) std::fclose(report_file);
}

void report_text(ReportSink& sink, std::string_view text) {
  if (sink.header_written == 0) {
    sink.header_written = 1;
    report_header(sink);
  }
  if (sink.options.message_mode != 0) message_write(sink, text);
  if (file_active(sink)) {
    if (sink.report_file_open == 0) open_report_file(sink);
    std::fwrite(text.data(), 1, text.size(), sink.report_file);
  }
}

void report_end_line(ReportSink& sink) {
  if (sink.options.message_mode != 0 && sink.message_open != 0) {
    message_write(sink, "\r");
  }
  if (file_active(sink)) {
    if (sink.report_file_open == 0) open_report_file(sink);
    std::fwrite(kTextLineEnd.data(), 1, kTextLineEnd.size(), sink.report_file);
  }
}

void report_centered(ReportSink& sink, std::string_view text) {
  int pad = kCentreColumn - static_cast<int>(text.size() / 2);
  for (int i = 0; i < pad; ++i) report_text(sink, " ");
  report_text(sink, text);
  report_end_line(sink);
}

void report_heading(ReportSink& sink, std::string_view text) {
  report_centered(sink, text);
  report_centered(sink, std::string(text.size(), '='));
}

void set_report_title(ReportSink& sink, std::string_view title) {
  sink.report_title = std::string(title.substr(0, kReportTitleMax));
}

void mark_title_continued(ReportSink& sink) {
  set_report_title(sink, sink.report_title + kContinuedSuffix);
}

void report_header(ReportSink& sink) {
  report_centered(sink, format("EchoMail Processing Log of Activity for %s",
                               sink.system_address.c_str()));
  if (!sink.options.title.empty()) report_centered(sink, sink.options.title);
  report_end_line(sink);
}

void report_period_line(ReportSink& sink) {
  const auto& dates = sink.store.dates;
  report_centered(sink, format("Period: %s to %s", dates[0].date.c_str(),
                               dates[dates.count() - 1].date.c_str()));
}

void open_report_file(ReportSink& sink) {
  const char* name = sink.options.report_name.c_str();
  sink.console.print("generating report to file %s\n", name);
  sink.report_file = open_file(sink.options.report_name, "w");
  if (sink.report_file == nullptr) {
    sink.console.fail("cannot open report file (%s) for output\n", name);
  }
  try {
    sink.report_file_buffer.resize(kReportFileBuffer);
    std::setvbuf(sink.report_file, sink.report_file_buffer.data(), _IOFBF,
                 kReportFileBuffer);
  } catch (const std::bad_alloc&) {
    // The stream keeps its default buffering.
  }
  sink.report_file_open = 1;
}

void close_report_file(ReportSink& sink) {
  if (sink.report_file == nullptr) return;
  const bool failed = !close_output(sink.report_file, sink.options);
  sink.report_file = nullptr;
  if (failed) {
    sink.console.print("error writing %s\n", sink.options.report_name.c_str());
    sink.write_failed = true;
  }
}

void message_write(ReportSink& sink, std::string_view text) {
  if (sink.message_open == 0) message_open_part(sink);
  std::fwrite(text.data(), 1, text.size(), sink.message_file);
}

void message_close_part(ReportSink& sink) {
  if (sink.message_open == 0) return;
  std::fputc('\0', sink.message_file);
  const bool failed = !close_output(sink.message_file, sink.options);
  sink.message_file = nullptr;
  sink.message_open = 0;
  if (failed) {
    sink.console.print("error writing %s\n", sink.message_path.c_str());
    sink.write_failed = true;
  }
}

}  // namespace rendo
