#include "output/sink.h"

#include "output/report_header.h"
#include "platform/files.h"

namespace rendo {

namespace {

constexpr size_t kReportFileBuffer = 16384;
constexpr int kCentreColumn = 40;
// Temporary names tried beside the report file: "<name>.<n>.tmp". One a
// run killed outright left behind is passed over.
constexpr int kTemporaryNames = 100;

}  // namespace

ReportSink::~ReportSink() { discard_report_file(); }

void ReportSink::set_period(std::string_view first_date,
                            std::string_view last_date) {
  first_date_ = first_date;
  last_date_ = last_date;
}

void ReportSink::report_text(std::string_view text) {
  if (!header_written_) {
    header_written_ = true;
    report_header();
  }
  if (options_.message_mode) message_write(text);
  report_file_write(text);
}

void ReportSink::report_end_line() {
  if (options_.message_mode && messages_.is_open()) message_write("\r");
  report_file_write(kTextLineEnd);
}

void ReportSink::report_centered(std::string_view text) {
  // Halving rounds down, so 18 and 19 characters both get 31 spaces; from 80 characters on the
  // loop adds none.
  int pad = kCentreColumn - static_cast<int>(text.size() / 2);
  for (int i = 0; i < pad; ++i) report_text(" ");
  report_text(text);
  report_end_line();
}

void ReportSink::report_heading(std::string_view text) {
  report_centered(text);
  report_centered(std::string(text.size(), '='));
}

void ReportSink::report_title_block() {
  report_heading(report_title_);
  report_centered(period_text(first_date_, last_date_));
  report_end_line();
}

void ReportSink::set_report_title(std::string_view title) {
  report_title_ = std::string(title.substr(0, kReportTitleMax));
}

void ReportSink::mark_title_continued() {
  set_report_title(report_title_ + kContinuedSuffix);
}

bool ReportSink::break_part_if_full(PartEnd end,
                                    const std::function<void()>& heading) {
  if (!options_.message_mode || part_lines_ <= kPartLineLimit) {
    return false;
  }
  report_file_held_back_ = true;
  if (end != PartEnd::kOpenLine) report_end_line();
  if (end == PartEnd::kFooter) report_centered(kContinuedFooter);
  message_close_part();
  heading();
  part_lines_ = 0;
  report_file_held_back_ = false;
  return true;
}

void ReportSink::close_report_file() {
  if (report_file_ == nullptr) return;
  bool failed = !close_output(report_file_, options_.delete_logs);
  report_file_ = nullptr;
  if (!report_temp_.empty()) {
    // Only a run whose every output is complete replaces the report.
    if (!failed && !messages_.write_failed()) {
      failed = !report_made_.rename_over(report_temp_, report_target_);
    }
    discard_report_file();
  }
  if (failed) {
    console_.print("error writing %s\n", options_.report_name.c_str());
    report_write_failed_ = true;
  }
}

void ReportSink::take_back() {
  discard_report_file();
  messages_.take_back();
}

void ReportSink::discard_report_file() {
  if (report_file_ != nullptr) {
    std::fclose(report_file_);
    report_file_ = nullptr;
  }
  if (!report_temp_.empty() && !report_made_.paths().empty()) {
    (void)report_made_.remove(report_temp_);
  }
  report_temp_.clear();
  report_target_.clear();
}

void ReportSink::report_header() {
  report_centered(report_header_title(system_.text));
  if (!options_.title.empty()) report_centered(options_.title);
  report_end_line();
}

void ReportSink::open_report_file() {
  const char* name = options_.report_name.c_str();
  console_.print("generating report to file %s\n", name);
  report_file_ = create_report_file();
  if (report_file_ == nullptr) {
    console_.fail("cannot open report file (%s) for output\n", name);
  }
  try {
    report_file_buffer_.resize(kReportFileBuffer);
    std::setvbuf(report_file_, report_file_buffer_.data(), _IOFBF,
                 kReportFileBuffer);
  } catch (const std::bad_alloc&) {
    // The stream keeps its default buffering.
  }
  report_file_open_ = true;
}

std::FILE* ReportSink::create_report_file() {
  if (const std::optional<Replacement> r =
          replacement_for(options_.report_name)) {
    for (int n = 0; n < kTemporaryNames; ++n) {
      const std::string temp = format("%s.%d.tmp", r->target.c_str(), n);
      std::FILE* file = report_made_.create(temp, [&](const std::string& name) {
        return create_replacement(*r, name);
      });
      if (file != nullptr) {
        report_temp_ = report_made_.paths().back();
        report_target_ = r->target;
        return file;
      }
      // Only a name that is taken is worth another try.
      if (!file_identity(temp)) break;
    }
  }
  // Where no file can be made beside it, the report is written in place.
  return open_file(options_.report_name, "w");
}

// The file is opened once: output after its close is dropped rather than
// replacing it.
void ReportSink::report_file_write(std::string_view text) {
  if (!options_.report_to_file || report_file_held_back_) return;
  if (!report_file_open_) open_report_file();
  if (report_file_ != nullptr) {
    std::fwrite(text.data(), 1, text.size(), report_file_);
  }
}

void ReportSink::message_write(std::string_view text) {
  if (!messages_.is_open()) messages_.open_part(report_title_, system_);
  messages_.write(text);
}

}  // namespace rendo
