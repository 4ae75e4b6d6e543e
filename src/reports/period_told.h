// What the logs of the report period told: which kinds of log its days
// came from and which figures they gave, so that a report prints n/a for
// a figure no day's logs gave and leaves out a column no day has. A period
// of Vorn's logs alone tells everything, and its reports are as they
// always were.
#pragma once

#include <cstdint>
#include <string>

#include "output/sink.h"
#include "store/store.h"

namespace rendo {

struct PeriodTold {
  uint32_t kinds = kVornLogs;
  // The figures some day of the period gave, and those every day gave:
  // of the days as shown_day shows them, of the areas and of the links.
  uint32_t day_any = 0, day_every = ~uint32_t{0};
  uint32_t area_any = 0, area_every = ~uint32_t{0};
  uint32_t node_any = 0, node_every = ~uint32_t{0};
  // A day whose figures came from the logs of two tossers.
  bool tossers_mixed = false;

  bool vorn_only() const { return kinds == kVornLogs; }
  bool day(uint32_t bit) const { return (day_any & bit) != 0; }
  bool area(uint32_t bit) const { return (area_any & bit) != 0; }
  bool node(uint32_t bit) const { return (node_any & bit) != 0; }
  bool mailer() const { return (kinds & kBinkdLogs) != 0; }
  // Whether a figure of the day's, an area's or a link's, among `bits`, is
  // the sum over only some days of the period, or of two tossers' logs.
  bool days_partial(uint32_t bits = ~uint32_t{0}) const {
    return tossers_mixed || (day_any & ~day_every & bits) != 0;
  }
  bool areas_partial(uint32_t bits = ~uint32_t{0}) const {
    return tossers_mixed || (area_any & ~area_every & bits) != 0;
  }
  bool links_partial(uint32_t bits = ~uint32_t{0}) const {
    return tossers_mixed || (node_any & ~node_every & bits) != 0;
  }
};

PeriodTold period_told(const Store& store);

// Whether the figures of area slot `day` (a date index) are known.
bool area_day_told(const Store& store, int day);

// `value` as "%lu", or "n/a" when it is not known.
std::string figure(uint32_t value, bool known);

// The lines under a report that name the kinds of log its period came
// from, and, when `partial`, say that a figure of it sums only some days;
// nothing for a period of Vorn's logs alone.
void write_logs_note(ReportSink& sink, const PeriodTold& told, bool partial);

}  // namespace rendo
