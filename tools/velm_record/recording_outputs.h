// velm-record's files, written as the run goes.
//
// Before the run every output path is looked at (output_file.h): a folder,
// or two outputs naming one file (the same device and inode where it
// exists, the same resolved path where it does not; two outputs into a
// character device such as /dev/null are allowed, whether named by its
// path or as a standard output "-" that is the device, since nothing is
// lost there) is refused with NotAnOutput; --final, --tones, --wav and --gif are
// opened (a temporary file created, a stream opened) and each snapshot's
// temporary file is made once and removed, so a long run is not made for
// nothing. During the run each snapshot is written, whole, when it is
// taken; the GIF gets each frame, the tone log and the WAV each tone as it
// becomes final; at the end the final screen is written and every file put
// in place. An output that fails is reported on the spot, dropped (its
// temporary removed) and the others go on. Dropping RecordingOutputs
// before Finish removes every temporary file, and a path keeps what it held.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

#include "record/output_file.h"
#include "velm_record/record_options.h"
#include "velm_record/recorder.h"

namespace velm {

class RecordingOutputs {
 public:
  // Throws NotAnOutput or FileWriteError (see above); OutputCancelled when
  // `cancel_fd` fired while a FIFO waited for its reader. Problems found
  // later are reported on `err`.
  RecordingOutputs(const RecordOptions& options, int cancel_fd, std::ostream& err);
  ~RecordingOutputs();
  RecordingOutputs(const RecordingOutputs&) = delete;
  RecordingOutputs& operator=(const RecordingOutputs&) = delete;

  // The hooks that write the files; `each_present` is called first at
  // every present (it may throw to stop the run). Valid while this object
  // lives.
  [[nodiscard]] RecordingHooks Hooks(std::function<void()> each_present);
  // Writes the final screen, ends the GIF, the WAV and the tone log, and
  // puts every file in place. Reports each problem (and each snapshot
  // that was never taken) on `err`; returns 0, or 1 when anything failed.
  int Finish(const RecordResult& result);

  // Whether an output goes to standard output.
  [[nodiscard]] bool UsesStdout() const { return uses_stdout_; }

 private:
  struct Open;
  // Runs `write` on an output; a failure is reported and drops it.
  template <typename Write>
  void Attempt(std::unique_ptr<Open>& output, Write write);
  // Says on err_ what failed for `path` and marks the run failed.
  void Report(const std::filesystem::path& path, const std::exception& e);

  const RecordOptions& options_;
  int cancel_fd_;
  std::ostream& err_;
  std::vector<OutputTarget> snap_targets_;
  std::vector<bool> snap_taken_;
  std::unique_ptr<Open> final_png_, tones_, wav_, gif_;
  bool uses_stdout_ = false;
  int status_ = 0;
};

}  // namespace velm
