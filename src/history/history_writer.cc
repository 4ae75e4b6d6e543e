#include "history/history_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "options/options.h"
#include "platform/ascii.h"
#include "platform/files.h"

namespace rendo {

namespace {

// The record formats print 32-bit counters with "%lu".
unsigned long ul(uint32_t value) { return value; }

void append_date_record(const DateStats& d, std::string* out) {
  out->append(format(
      "1,%s,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu",
      d.date.c_str(), ul(d.first_time), ul(d.last_time), ul(d.echo_in),
      ul(d.echo_sent), ul(d.dupes), ul(d.bundle_bytes), ul(d.bundles),
      ul(d.packet_bytes), ul(d.packets), ul(d.run_time), ul(d.runs),
      ul(d.net_in), ul(d.net_out), ul(d.toss_time), ul(d.scan_time),
      ul(d.toss_scan_time)));
  out->append(kTextLineEnd);
}

void append_node_record(const NodeStats& n, std::string* out) {
  out->append(format("2,%s,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu",
                     n.address.c_str(), ul(n.echo_in), ul(n.echo_sent),
                     ul(n.dupes), ul(n.reserved_1), ul(n.reserved_2),
                     ul(n.packet_bytes), ul(n.packets), ul(n.packet_bytes_to),
                     ul(n.net_in), ul(n.net_out)));
  for (const DupeEntry& entry : n.dupe_list.entries()) {
    out->append(format(",%s,%lu", entry.area.c_str(), ul(entry.dupes)));
  }
  out->append(kTextLineEnd);
}

void append_area_record(const AreaStats& a, int slots, std::string* out) {
  out->append(format("3,%s,%lu,%lu,%lu", a.name.c_str(), ul(a.echo_in),
                     ul(a.echo_sent), ul(a.dupes)));
  for (int i = 0; i < slots; ++i) {
    out->append(format(",%lu", ul(a.daily_in[i])));
  }
  out->append(kTextLineEnd);
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// A history file made by this run is only safe once its directory entry
// is on disk too.
void sync_directory_of(const std::string& path) {
  const PathParts parts = split_path(path);
  const std::string dir = parts.dir.empty() ? "." : parts.dir;
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string format_history_block(const Store& store, const LocalTime& today) {
  std::string out(kTextLineEnd);
  out.append(format("0,1,%04d-%02d-%02d,%s", today.year, today.month, today.day,
                    kVersionText));
  out.append(kTextLineEnd);
  for (int i = 0; i < store.dates.count(); ++i) {
    append_date_record(store.dates[i], &out);
  }
  for (int i = 0; i < store.nodes.count(); ++i) {
    append_node_record(store.nodes[i], &out);
  }
  // Only the first days of the table have per-area slots.
  const int slots = std::min(store.dates.count(), kDailySlots);
  for (int i = 0; i < store.areas.count(); ++i) {
    append_area_record(store.areas[i], slots, &out);
  }
  return out;
}

bool write_history(const Store& store, std::string_view name,
                   Console& console) {
  const std::string shown = to_lower(name);
  const std::string block = format_history_block(store, local_now());

  const std::string path = resolve_path(name);
  int fd =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  // The lock keeps a second writing run from interleaving its block with
  // ours; readers are not held off.
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (fd >= 0) ::close(fd);
    console.print("Can't open history file (%s) for write\n", shown.c_str());
    return false;
  }
  console.print("writing to history file (%s)\n", shown.c_str());

  struct stat before;
  const bool regular = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
  // One write of the whole block: a run that is killed leaves at most one
  // torn block at the end, and every block before it stays whole.
  bool ok = write_all(fd, block) && sync_to_disk(fd);
  if (ok && regular && before.st_size == 0) sync_directory_of(path);
  if (!ok && regular) {
    // Cut off what did arrive: the logs are kept after a failure and will
    // be written again, and a partial block would then count twice. The
    // run has failed already; a cut that fails too has nothing to add.
    [[maybe_unused]] const int cut = ::ftruncate(fd, before.st_size);
  }
  if (::close(fd) != 0) ok = false;
  if (!ok) console.print("error writing %s\n", shown.c_str());
  return ok;
}

}  // namespace rendo
