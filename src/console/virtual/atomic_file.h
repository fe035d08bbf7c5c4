// Writing output files so that a reader never finds a half-written one.
//
// The bytes go to a temporary file beside the final path (FILE.tmp-XXXXXX,
// same directory, so the same file system), which one rename puts in place
// once everything is written. If writing fails or the program stops first,
// the final path keeps what it held before (or stays absent); the temporary
// is removed whenever the writer is dropped without Commit. There is no
// fsync: this guards against the program failing, not the machine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>

#include "console/virtual/byte_sink.h"

namespace velm {

// A file could not be created, written or put in place; the message names
// the path and the system's reason.
class FileWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AtomicFile {
 public:
  // Creates the temporary file beside `path`. Throws FileWriteError.
  explicit AtomicFile(std::filesystem::path path);
  // Removes the temporary file unless committed.
  ~AtomicFile();
  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&& other) noexcept;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Appends bytes to the temporary file. Throws FileWriteError.
  void Write(std::span<const std::uint8_t> bytes);
  // A sink that calls Write; valid while this object lives and is not moved.
  [[nodiscard]] ByteSink Sink();
  // Closes the temporary file and renames it onto the final path. Nothing
  // may be written after. Throws FileWriteError (the temporary is removed).
  void Commit();

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  void Discard() noexcept;

  std::filesystem::path path_;
  std::filesystem::path temp_path_;
  int fd_ = -1;
};

// Writes `bytes` as the whole content of `path`, atomically.
void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Calls `produce` with a sink into a new file at `path` and puts the file in
// place when it returns; if it throws, the final path is left untouched and
// the exception passes on.
void WriteFileAtomically(const std::filesystem::path& path,
                         const std::function<void(const ByteSink&)>& produce);

}  // namespace velm
