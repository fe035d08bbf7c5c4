// Output files that never damage what is at their path.
//
// What a path names decides how it is written (OutputTarget):
//   - "-" is the standard output, written straight in;
//   - a regular file, or a path where nothing is yet, is written atomically:
//     the bytes go to a temporary file beside it (same folder, so the same
//     file system), which one rename puts in place once everything is
//     written. A symbolic link is followed to its target (through any
//     chain of links), so the link stays and its target gets the content;
//     a file replaced keeps its permission bits, a new one gets 0666 less
//     the umask. If writing fails or the program stops first, the path keeps
//     what it held (or stays absent) and the temporary is removed whenever
//     the writer is dropped without Commit. There is no fsync: this guards
//     against the program failing, not the machine. A file the user may not
//     write is refused (FileWriteError), as a shell's `>` refuses it; one
//     they may write in a folder where they may not create a file is
//     written in place instead, at Commit, from an unnamed temporary file
//     in the system's temporary folder (as sponge does): until then it
//     keeps what it held;
//   - anything else but a folder (a FIFO, a character or block device, a
//     socket) is opened and written straight into, in order: a FIFO
//     without a reader is waited for, as a shell's redirection would;
//   - a folder is refused (NotAnOutput).
// A wait for a reader or for room in a pipe also ends when a "cancel"
// descriptor becomes readable (a signalfd), with OutputCancelled, so that a
// signal is never held up by a slow reader.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>

#include "record/byte_sink.h"

namespace velm {

// A file could not be created, written or put in place; the message names
// the path and the system's reason.
class FileWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A path that can never take an output (a folder); the message names it.
class NotAnOutput : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A wait on a reader ended because the cancel descriptor became readable.
class OutputCancelled : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct OutputTarget {
  enum class Kind {
    kReplace,  // a regular file or nothing yet: written atomically
    kStream,   // FIFO, device, socket: written straight in
    kStdout,   // "-"
  };
  Kind kind = Kind::kReplace;
  std::filesystem::path given;  // as named
  std::filesystem::path file;   // kReplace: where the content goes (links followed)
  // What makes two targets one file: the device and inode where the file
  // exists (also for "-"), else the resolved absolute path.
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string resolved;
  bool character_device = false;

  // Looks at `path` without changing anything. Throws NotAnOutput for a
  // folder, FileWriteError when the path cannot be looked at (a loop of
  // links, a folder that may not be searched).
  [[nodiscard]] static OutputTarget Of(const std::filesystem::path& path);
  [[nodiscard]] bool SameFileAs(const OutputTarget& other) const;
};

class OutputFile {
 public:
  // Creates the temporary file beside the target, or opens the stream.
  // `cancel_fd` (if not -1) ends a wait for a FIFO's reader or for room in
  // a pipe with OutputCancelled. Throws FileWriteError.
  explicit OutputFile(const OutputTarget& target, int cancel_fd = -1);
  // The same for a path (see OutputTarget::Of; NotAnOutput for a folder).
  explicit OutputFile(const std::filesystem::path& path);
  // Removes the temporary file unless committed; closes what it opened.
  ~OutputFile();
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Appends bytes. Throws FileWriteError (or OutputCancelled).
  void Write(std::span<const std::uint8_t> bytes);
  // A sink that calls Write; valid while this object lives and is not moved.
  [[nodiscard]] ByteSink Sink();
  // Whether WriteAt may go back: true for an atomically written file only.
  [[nodiscard]] bool seekable() const { return target_.kind == OutputTarget::Kind::kReplace; }
  // Overwrites bytes already written, `offset` bytes from the start. Only
  // when seekable(). Throws FileWriteError.
  void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  // Puts the file in place (rename) or closes the stream. Nothing may be
  // written after. Throws FileWriteError (a temporary is then removed).
  void Commit();

  // The path as named.
  [[nodiscard]] const std::filesystem::path& path() const { return target_.given; }

 private:
  void Discard() noexcept;
  // Commit of a file written in place: the temporary's bytes over the
  // file's. Throws FileWriteError.
  void CopyInPlace();
  // Waits until the stream takes bytes (or the cancel descriptor fires).
  void WaitWritable();

  OutputTarget target_;
  std::filesystem::path temp_path_;
  int fd_ = -1;
  // The file itself, open for writing, while its bytes wait in fd_ (a file
  // in a folder the user may not write); -1 otherwise.
  int in_place_fd_ = -1;
  int cancel_fd_ = -1;
};

// The name of the temporary file for `final_name` in a folder whose names
// may be `name_max` bytes long: the name, cut short if need be (never
// inside a UTF-8 character), then ".tmp-XXXXXX" for mkstemp.
[[nodiscard]] std::string TemporaryName(const std::string& final_name, long name_max);

// Writes `bytes` as the whole content of `path` (see OutputFile).
void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Calls `produce` with a sink into the output at `path` and commits it when
// it returns; if it throws, the path is left untouched (a regular file) and
// the exception passes on.
void WriteFileAtomically(const std::filesystem::path& path,
                         const std::function<void(const ByteSink&)>& produce);

}  // namespace velm
