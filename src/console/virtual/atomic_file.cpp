// Output files written under a temporary name and renamed into place.
#include "console/virtual/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace velm {

namespace {

[[noreturn]] void FailWith(const std::filesystem::path& path, const std::string& action,
                           int error) {
  throw FileWriteError("cannot " + action + " " + path.string() + " (" + std::strerror(error) +
                       ")");
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path path) : path_(std::move(path)) {
  std::string pattern = path_.string() + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = ::mkstemp(name.data());
  if (fd_ < 0) FailWith(path_, "create a temporary file for", errno);
  temp_path_ = name.data();
  // mkstemp makes the file private; the output is meant to be shared like
  // any file the user creates.
  ::fchmod(fd_, 0644);
}

AtomicFile::~AtomicFile() { Discard(); }

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : path_(std::move(other.path_)),
      temp_path_(std::move(other.temp_path_)),
      fd_(std::exchange(other.fd_, -1)) {}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
  if (this != &other) {
    Discard();
    path_ = std::move(other.path_);
    temp_path_ = std::move(other.temp_path_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void AtomicFile::Discard() noexcept {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temp_path_.c_str());
}

void AtomicFile::Write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) throw FileWriteError("write to " + path_.string() + " after it was closed");
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      FailWith(path_, "write", errno);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
}

ByteSink AtomicFile::Sink() {
  return [this](std::span<const std::uint8_t> bytes) { Write(bytes); };
}

void AtomicFile::Commit() {
  if (fd_ < 0) throw FileWriteError("commit of " + path_.string() + " after it was closed");
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp_path_.c_str());
    FailWith(path_, "write", error);
  }
  if (std::rename(temp_path_.c_str(), path_.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp_path_.c_str());
    FailWith(path_, "put in place", error);
  }
}

void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  AtomicFile file(path);
  file.Write(bytes);
  file.Commit();
}

void WriteFileAtomically(const std::filesystem::path& path,
                         const std::function<void(const ByteSink&)>& produce) {
  AtomicFile file(path);
  produce(file.Sink());
  file.Commit();
}

}  // namespace velm
