// Opening velm-record's outputs before the run, writing them during it and
// putting them in place after.
#include "velm_record/recording_outputs.h"

#include <ostream>
#include <string>
#include <utility>

#include "console/time_of_day.h"
#include "record/gif_animation.h"
#include "record/png_image.h"
#include "record/tone_log.h"
#include "record/wav_writer.h"

namespace velm {

// An output open for the whole run, with its encoder.
struct RecordingOutputs::Open {
  explicit Open(OutputFile opened) : file(std::move(opened)) {}
  OutputFile file;
  std::optional<ToneLogCsvStream> csv;
  std::optional<ToneLogWavStream> wav;
  std::optional<GifAnimation> gif;
};

namespace {

struct Claim {
  OutputTarget target;
  std::string what;  // the option, for messages
};

// Two outputs in one file would leave only the later one, or mix them.
void CheckDistinct(const std::vector<Claim>& claims) {
  for (std::size_t i = 0; i < claims.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const OutputTarget& a = claims[i].target;
      const OutputTarget& b = claims[j].target;
      // Standard output on a character device is that device like any
      // other name of it.
      const bool sink_device = a.character_device && b.character_device;
      if (a.SameFileAs(b) && !sink_device) {
        throw NotAnOutput((a.given == b.given
                               ? a.given.string() + " names"
                               : b.given.string() + " and " + a.given.string() + " name") +
                          " one file for both " + claims[j].what + " and " + claims[i].what);
      }
    }
  }
}

}  // namespace

void RecordingOutputs::Report(const std::filesystem::path& path, const std::exception& e) {
  // A failed write names its file (or standard output) already.
  if (dynamic_cast<const FileWriteError*>(&e) != nullptr) {
    err_ << "velm-record: " << e.what() << '\n';
  } else {
    err_ << "velm-record: " << path.string() << ": " << e.what() << '\n';
  }
  status_ = 1;
}

RecordingOutputs::RecordingOutputs(const RecordOptions& options, int cancel_fd, std::ostream& err)
    : options_(options), cancel_fd_(cancel_fd), err_(err), snap_taken_(options.snaps.size()) {
  std::vector<Claim> claims;
  for (const SnapRequest& snap : options.snaps) {
    claims.push_back({OutputTarget::Of(snap.file), "--snap " + snap.time_text});
    snap_targets_.push_back(claims.back().target);
  }
  const std::pair<const std::optional<std::filesystem::path>*, const char*> whole_run[] = {
      {&options.final_png, "--final"},
      {&options.tones_csv, "--tones"},
      {&options.wav, "--wav"},
      {&options.gif, "--gif"}};
  for (const auto& [file, what] : whole_run) {
    if (*file) claims.push_back({OutputTarget::Of(**file), what});
  }
  CheckDistinct(claims);
  for (const Claim& claim : claims)
    uses_stdout_ |= claim.target.kind == OutputTarget::Kind::kStdout;

  // A snapshot's file is made when it is taken; that it can be made is
  // tried now (a stream is not opened before its time).
  for (const OutputTarget& target : snap_targets_) {
    if (target.kind == OutputTarget::Kind::kReplace) {
      const OutputFile probe(target);  // its temporary file goes when it does
    }
  }
  std::size_t next = snap_targets_.size();
  const auto open = [&] {
    return std::make_unique<Open>(OutputFile(claims[next++].target, cancel_fd_));
  };
  if (options.final_png) final_png_ = open();
  if (options.tones_csv) tones_ = open();
  if (options.wav) wav_ = open();
  if (options.gif) gif_ = open();
  // The encoders may write their headers at once; one that cannot is
  // reported and dropped as a write during the run would be, and the run
  // goes on for the others and for its end line.
  Attempt(tones_, [](Open& csv) { csv.csv.emplace(csv.file.Sink()); });
  Attempt(wav_, [&options](Open& wav) {
    OutputFile& file = wav.file;
    ToneLogWavStream::Patch patch;
    if (file.seekable()) {
      patch = [&file](std::uint64_t offset, std::span<const std::uint8_t> bytes) {
        file.WriteAt(offset, bytes);
      };
    }
    wav.wav.emplace(file.Sink(), std::move(patch), MostSamplesOfRun(options.until_ns, kSampleRate));
  });
  Attempt(gif_, [](Open& gif) { gif.gif.emplace(gif.file.Sink()); });
}

RecordingOutputs::~RecordingOutputs() = default;

template <typename Write>
void RecordingOutputs::Attempt(std::unique_ptr<Open>& output, Write write) {
  if (!output) return;
  try {
    write(*output);
  } catch (const OutputCancelled&) {
    throw;
  } catch (const std::exception& e) {
    Report(output->file.path(), e);
    output.reset();  // its temporary file goes with it
  }
}

RecordingHooks RecordingOutputs::Hooks(std::function<void()> each_present) {
  RecordingHooks hooks;
  hooks.snapshot = [this](std::size_t i, const Framebuffer& frame) {
    snap_taken_[i] = true;
    try {
      OutputFile file(snap_targets_[i], cancel_fd_);
      EncodeIndexedPng(frame, file.Sink());
      file.Commit();
    } catch (const OutputCancelled&) {
      throw;
    } catch (const std::exception& e) {
      Report(options_.snaps[i].file, e);
    }
  };
  hooks.present = [this, each_present = std::move(each_present)](const Framebuffer& frame,
                                                                 Rect changed, std::int64_t at_ns) {
    if (each_present) each_present();
    Attempt(gif_, [&](Open& gif) { gif.gif->Add(frame, changed, at_ns); });
  };
  hooks.tone = [this](const Tone& tone) {
    Attempt(tones_, [&](Open& csv) { csv.csv->Add(tone); });
    Attempt(wav_, [&](Open& wav) { wav.wav->Add(tone); });
  };
  hooks.tones_through = [this](std::int64_t boundary) {
    Attempt(wav_, [&](Open& wav) { wav.wav->Through(boundary); });
  };
  return hooks;
}

int RecordingOutputs::Finish(const RecordResult& result) {
  for (std::size_t i = 0; i < options_.snaps.size(); ++i) {
    if (snap_taken_[i]) continue;
    const SnapRequest& snap = options_.snaps[i];
    err_ << "velm-record: " << snap.file.string() << " not written: --snap " << snap.time_text
         << " lies after the end of the run at " << ClockWithHundredths(result.end_time_of_day_ns)
         << '\n';
    status_ = 1;
  }
  Attempt(final_png_, [&](Open& png) { EncodeIndexedPng(result.final_frame, png.file.Sink()); });
  Attempt(tones_, [](Open& csv) { csv.csv->Finish(); });
  Attempt(wav_, [&](Open& wav) { wav.wav->Finish(result.end_ns); });
  Attempt(gif_, [&](Open& gif) { gif.gif->Finish(result.end_ns); });
  for (std::unique_ptr<Open>* output : {&final_png_, &tones_, &wav_, &gif_}) {
    Attempt(*output, [](Open& open) { open.file.Commit(); });
  }
  return status_;
}

}  // namespace velm
