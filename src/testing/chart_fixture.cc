/*
 * Every number comes from a formula on the day, area or link index, so no random source or clock
 * is involved. The days are built first because the area loop walks them to fill daily counts and
 * totals.
 */
#include "testing/chart_fixture.h"

#include "platform/console.h"

namespace rendo::testing {

ChartData made_up_data(const MadeUp& shape) {
  ChartData data;
  data.system_address = "2:250/10";
  data.files_read = 1;
  DayNumber first = 0;
  parse_day(shape.first, &first);
  for (int i = 0; i < shape.days; ++i) {
    // With gap_every 5, days 4, 9 and 14 are left out altogether, and the days after them keep
    // their dates.
    if (shape.gap_every > 0 && i % shape.gap_every == shape.gap_every - 1) {
      continue;
    }
    DayRecord r;
    r.day = first + i;
    r.numbers.first_time = 7200;
    r.numbers.last_time = 80000;
    r.numbers.echo_in =
        (100 + static_cast<uint64_t>((i * 37) % 90)) * shape.scale;
    r.numbers.echo_sent =
        (150 + static_cast<uint64_t>((i * 53) % 120)) * shape.scale;
    r.numbers.dupes = static_cast<uint64_t>((i * 7) % 6) * shape.scale;
    r.numbers.runs = 3;
    r.numbers.run_time = 240;
    r.area_numbers = i < shape.kept_days;
    data.days.push_back(r);
  }
  for (int a = 0; a < shape.areas; ++a) {
    AreaTotals t;
    t.tag = format("AREA.NUMBER.%d", a);
    for (const DayRecord& r : data.days) {
      // The product is divided by 4 before scaling: the last area gets 0 to 2 times the scale.
      // Zero counts get no daily entry, and days past kept_days still add to echo_in.
      const uint64_t n = static_cast<uint64_t>((r.day * 7 + a * 3) % 11) *
                         static_cast<uint64_t>(shape.areas - a) / 4 *
                         shape.scale;
      if (r.area_numbers && n > 0) t.daily.push_back({r.day, n});
      t.echo_in += n;
    }
    t.echo_sent = t.echo_in * 2;
    t.dupes = static_cast<uint64_t>(a % 3) * shape.scale;
    data.areas.push_back(t);
  }
  for (int l = 0; l < shape.links; ++l) {
    LinkTotals t;
    t.address = l + 1 == shape.links ? "local/unk" : format("1:234/%d", l + 6);
    t.echo_in = static_cast<uint64_t>(1000 / (l + 1)) * shape.scale;
    t.dupes = static_cast<uint64_t>((l * 5) % 7) * shape.scale;
    data.links.push_back(t);
  }
  return data;
}

}  // namespace rendo::testing
