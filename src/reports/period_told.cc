/*
 * Folds what the logs of each day told into one PeriodTold and words the result for the reports.
 * period_told gathers the masks, figure prints a value or n/a, and write_logs_note names the kinds
 * of log.
 */
#include "reports/period_told.h"

#include <bit>
#include <vector>

#include "platform/console.h"

namespace rendo {

namespace {

const char* kind_name(uint32_t kind) {
  switch (kind) {
    case kVornLogs:
      return "Vorn";
    case kCrashMailLogs:
      return "CrashMail";
    case kHptLogs:
      return "hpt";
    default:
      return "binkd";
  }
}

}  // namespace

PeriodTold period_told(const Store& store) {
  PeriodTold p;
  // Clears the default so that only kinds found on a day count. An empty period gets the default
  // back after the loop.
  p.kinds = 0;
  for (int i = 0; i < store.dates.count(); ++i) {
    const DateStats& d = store.dates[i];
    const Told& told = told_of(d);
    uint32_t shown;
    shown_day(static_cast<const DayCounters&>(d), told, &shown);
    p.kinds |= told.kinds;
    // A bit in any but not in every marks a partial figure: days with masks 011 and 001 give 011
    // and 001, so 010 is partial.
    p.day_any |= shown;
    p.day_every &= shown;
    p.area_any |= told.area;
    p.area_every &= told.area;
    p.node_any |= told.node;
    p.node_every &= told.node;
    // Counted per day, so two tossers on different days do not count as mixed.
    p.tossers_mixed =
        p.tossers_mixed || std::popcount(told.kinds & kTosserLogs) > 1;
  }
  if (p.kinds == 0) p.kinds = kVornLogs;
  return p;
}

bool area_day_told(const Store& store, int day) {
  return (told_of(store.dates[day]).area & kAreaBit<&AreaCounters::echo_in>) !=
         0;
}

std::string figure(uint32_t value, bool known) {
  return known ? format("%lu", static_cast<unsigned long>(value)) : "n/a";
}

void write_logs_note(ReportSink& sink, const PeriodTold& told, bool partial) {
  if (told.vorn_only()) return;
  std::vector<const char*> names;
  for (uint32_t kind : {kVornLogs, kCrashMailLogs, kHptLogs, kBinkdLogs}) {
    if (told.kinds & kind) names.push_back(kind_name(kind));
  }
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) {
    // Three names read "Vorn, hpt and binkd".
    if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
    list += names[i];
  }
  sink.report_end_line();
  sink.report_text(" Figures from the logs of " + list + ".");
  sink.report_end_line();
  if (partial) {
    sink.report_text(
        " Where only some days' logs tell a figure, it is the sum of those "
        "days.");
    sink.report_end_line();
  }
}

}  // namespace rendo
