// The in-process virtual run for tests: builds velm-record's options from
// builder calls and runs them.
#include "support/virtual_run.h"

#include <utility>

#include "console/text/font.h"
#include "support/test_font.h"

namespace velm::test {

namespace {
std::string Joined(std::string_view a, std::string_view b) {
  return std::string(a) + "=" + std::string(b);
}
}  // namespace

VirtualRun& VirtualRun::Start(std::string_view time_of_day) {
  args_.insert(args_.end(), {"--start", std::string(time_of_day)});
  return *this;
}

VirtualRun& VirtualRun::Tail(std::string tail) {
  tail_ = std::move(tail);
  return *this;
}

VirtualRun& VirtualRun::Until(std::string_view time) {
  args_.insert(args_.end(), {"--until", std::string(time)});
  return *this;
}

VirtualRun& VirtualRun::Key(std::string_view time, std::string_view key) {
  args_.insert(args_.end(), {"--key", Joined(time, key)});
  return *this;
}

VirtualRun& VirtualRun::Step(std::string_view time, std::string_view offset) {
  args_.insert(args_.end(), {"--step", Joined(time, offset)});
  return *this;
}

VirtualRun& VirtualRun::Snap(std::string_view time) {
  // The file names only keep the snapshots apart; nothing is written.
  args_.insert(args_.end(), {"--snap", Joined(time, "snap-" + std::to_string(snaps_++) + ".png")});
  return *this;
}

VirtualRun& VirtualRun::OnPresent(PresentObserver observer) {
  observer_ = std::move(observer);
  return *this;
}

RecordOptions VirtualRun::Options() const {
  // The tail is set directly, so it may hold any bytes at all.
  RecordOptions options = ParseRecordArguments(args_);
  options.command_tail = tail_;
  return options;
}

RecordResult VirtualRun::Run() const { return RunVirtual(Options(), observer_); }

RecordResult RunVirtual(const RecordOptions& options, const PresentObserver& observer) {
  return RunRecording(options, TestFont(), observer);
}

}  // namespace velm::test
