// Output files: what a path names, temporary files renamed into place, and
// streams written straight in.
#include "record/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace velm {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows in one lookup
// A FIFO without a reader is looked at again this often (ms).
constexpr int kReaderPollMs = 20;

[[noreturn]] void FailWith(const std::filesystem::path& path, const std::string& action,
                           int error) {
  throw FileWriteError("cannot " + action + " " + path.string() + " (" + std::strerror(error) +
                       ")");
}

// Follows `path` through symbolic links to what they finally name (which
// may not exist).
std::filesystem::path FollowLinks(std::filesystem::path path) {
  for (int hop = 0;; ++hop) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    if (hop == kMaxLinks) FailWith(path, "follow the links of", ELOOP);
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) FailWith(path, "read the link", error.value());
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
}

// Ends a wait with OutputCancelled once `cancel_fd` is readable.
void CheckCancel(int cancel_fd, short revents, const std::filesystem::path& path) {
  if (cancel_fd >= 0 && (revents & POLLIN) != 0) {
    throw OutputCancelled("stopped while waiting to write " + path.string());
  }
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Bytes written to a stream at once: a pipe that polls writable takes this
// many without blocking.
constexpr std::size_t kStreamChunk = PIPE_BUF;

}  // namespace

OutputTarget OutputTarget::Of(const std::filesystem::path& path) {
  OutputTarget target;
  target.given = path;
  struct stat st {};
  if (path == "-") {
    target.kind = Kind::kStdout;
    if (::fstat(STDOUT_FILENO, &st) != 0) FailWith("standard output", "look at", errno);
  } else {
    target.file = FollowLinks(path);
    if (::stat(target.file.c_str(), &st) != 0) {
      const int error = errno;
      if (error != ENOENT && error != ENOTDIR) FailWith(path, "look at", error);
      // Nothing there yet (or a plain file where a folder should be, which
      // the temporary file's creation reports).
      std::error_code ignored;
      const auto absolute =
          std::filesystem::weakly_canonical(std::filesystem::absolute(target.file), ignored);
      target.resolved = (ignored ? target.file : absolute).lexically_normal().string();
      return target;
    }
    if (S_ISDIR(st.st_mode)) throw NotAnOutput(path.string() + " is a folder");
    target.kind = S_ISREG(st.st_mode) ? Kind::kReplace : Kind::kStream;
  }
  target.exists = true;
  target.device = st.st_dev;
  target.inode = st.st_ino;
  target.character_device = S_ISCHR(st.st_mode);
  return target;
}

bool OutputTarget::SameFileAs(const OutputTarget& other) const {
  if (exists != other.exists) return false;
  if (exists) return device == other.device && inode == other.inode;
  return resolved == other.resolved;
}

std::string TemporaryName(const std::string& final_name, long name_max) {
  static constexpr std::string_view kSuffix = ".tmp-XXXXXX";
  const auto room =
      static_cast<std::size_t>(std::max<long>(name_max - static_cast<long>(kSuffix.size()), 1));
  std::size_t keep = std::min(final_name.size(), room);
  // Never end inside a UTF-8 sequence: back up over continuation bytes.
  while (keep > 0 && keep < final_name.size() &&
         (static_cast<unsigned char>(final_name[keep]) & 0xC0) == 0x80) {
    --keep;
  }
  return final_name.substr(0, keep) + std::string(kSuffix);
}

OutputFile::OutputFile(const std::filesystem::path& path) : OutputFile(OutputTarget::Of(path)) {}

OutputFile::OutputFile(const OutputTarget& target, int cancel_fd)
    : target_(target), cancel_fd_(cancel_fd) {
  switch (target_.kind) {
    case OutputTarget::Kind::kStdout:
      fd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
      if (fd_ < 0) FailWith("standard output", "write", errno);
      return;
    case OutputTarget::Kind::kStream:
      // Opened without waiting, so a FIFO without a reader (ENXIO) is
      // waited for here, where a cancel can end the wait.
      for (;;) {
        fd_ = ::open(target_.given.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd_ >= 0) break;
        const int error = errno;
        if (error == EINTR) continue;
        if (error != ENXIO) FailWith(target_.given, "open", error);
        pollfd cancel{cancel_fd_, POLLIN, 0};
        if (::poll(&cancel, cancel_fd_ >= 0 ? 1 : 0, kReaderPollMs) > 0) {
          CheckCancel(cancel_fd_, cancel.revents, target_.given);
        }
      }
      // Writes block again (WaitWritable makes them short); only this
      // descriptor's own flags change.
      ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
      return;
    case OutputTarget::Kind::kReplace:
      break;
  }
  struct stat old {};
  const bool replacing = ::stat(target_.file.c_str(), &old) == 0;
  if (replacing) {
    // A file the user may not write is refused, as a shell's `>` refuses
    // it, although the folder would let a rename replace it. Opening it
    // for writing, without truncating, changes nothing.
    in_place_fd_ = ::open(target_.file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (in_place_fd_ < 0) FailWith(target_.given, "write", errno);
  }
  const std::filesystem::path folder = target_.file.parent_path();
  const std::string folder_name = folder.empty() ? "." : folder.string();
  const long name_max = ::pathconf(folder_name.c_str(), _PC_NAME_MAX);
  const std::string pattern =
      (folder / TemporaryName(target_.file.filename().string(), name_max > 0 ? name_max : NAME_MAX))
          .string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ >= 0) {
    temp_path_ = name.data();
    if (in_place_fd_ >= 0) ::close(std::exchange(in_place_fd_, -1));
    // mkstemp makes the file private; the output is shared as any file the
    // user creates, or as the file it replaces.
    ::fchmod(fd_, replacing ? (old.st_mode & 07777) : NewFileMode());
    return;
  }
  const int error = errno;
  if (replacing && (error == EACCES || error == EPERM)) {
    // A file the user may write in a folder they may not: the bytes wait
    // in a temporary file of the system's temporary folder, unnamed from
    // the start so that nothing can be left behind, and Commit copies them
    // over the file in place (as sponge does).
    std::error_code no_folder;
    const std::filesystem::path system_folder = std::filesystem::temp_directory_path(no_folder);
    std::string spare =
        ((no_folder ? std::filesystem::path("/tmp") : system_folder) / "velm-record-XXXXXX")
            .string();
    fd_ = ::mkostemp(spare.data(), O_CLOEXEC);
    if (fd_ >= 0) {
      ::unlink(spare.c_str());
      return;
    }
  }
  if (in_place_fd_ >= 0) ::close(std::exchange(in_place_fd_, -1));
  // The folder is named: behind a link it is not the one the name shows.
  std::string what = target_.given.string();
  if (target_.file != target_.given) what += ", a link to " + target_.file.string();
  throw FileWriteError("cannot create a temporary file in " + folder_name + " for " + what + " (" +
                       std::strerror(error) + ")");
}

OutputFile::~OutputFile() { Discard(); }

OutputFile::OutputFile(OutputFile&& other) noexcept
    : target_(std::move(other.target_)),
      temp_path_(std::move(other.temp_path_)),
      fd_(std::exchange(other.fd_, -1)),
      in_place_fd_(std::exchange(other.in_place_fd_, -1)),
      cancel_fd_(other.cancel_fd_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Discard();
    target_ = std::move(other.target_);
    temp_path_ = std::move(other.temp_path_);
    fd_ = std::exchange(other.fd_, -1);
    in_place_fd_ = std::exchange(other.in_place_fd_, -1);
    cancel_fd_ = other.cancel_fd_;
  }
  return *this;
}

void OutputFile::Discard() noexcept {
  if (in_place_fd_ >= 0) ::close(std::exchange(in_place_fd_, -1));
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
}

void OutputFile::CopyInPlace() {
  const int in_place = std::exchange(in_place_fd_, -1);
  const int temp = std::exchange(fd_, -1);
  int error = 0;
  if (::ftruncate(in_place, 0) != 0) error = errno;
  std::vector<std::uint8_t> buffer(1 << 16);
  for (off_t at = 0; error == 0;) {
    const ssize_t got = ::pread(temp, buffer.data(), buffer.size(), at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) error = errno;
      break;
    }
    for (ssize_t done = 0; done < got && error == 0;) {
      const ssize_t put =
          ::pwrite(in_place, buffer.data() + done, static_cast<std::size_t>(got - done), at + done);
      if (put < 0 && errno != EINTR) error = errno;
      if (put > 0) done += put;
    }
    at += got;
  }
  ::close(temp);
  if (::close(in_place) != 0 && errno != EINTR && error == 0) error = errno;
  if (error != 0) FailWith(target_.given, "write", error);
}

void OutputFile::WaitWritable() {
  pollfd fds[2] = {{fd_, POLLOUT, 0}, {cancel_fd_, POLLIN, 0}};
  for (;;) {
    const int ready = ::poll(fds, cancel_fd_ >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return;  // the write says what is wrong
    CheckCancel(cancel_fd_, fds[1].revents, target_.given);
    // Writable, or hung up or failed: the write reports which.
    return;
  }
}

void OutputFile::Write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) throw FileWriteError("write to " + target_.given.string() + " after it was closed");
  const bool stream = target_.kind != OutputTarget::Kind::kReplace;
  while (!bytes.empty()) {
    std::size_t size = bytes.size();
    if (stream) {
      WaitWritable();
      size = std::min(size, kStreamChunk);
    }
    const ssize_t written = ::write(fd_, bytes.data(), size);
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      FailWith(target_.kind == OutputTarget::Kind::kStdout ? "standard output" : target_.given,
               "write", errno);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
}

void OutputFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (fd_ < 0 || !seekable()) throw FileWriteError("cannot go back in " + target_.given.string());
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) continue;
      FailWith(target_.given, "write", errno);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
    offset += static_cast<std::uint64_t>(written);
  }
}

ByteSink OutputFile::Sink() {
  return [this](std::span<const std::uint8_t> bytes) { Write(bytes); };
}

void OutputFile::Commit() {
  if (fd_ < 0) throw FileWriteError("commit of " + target_.given.string() + " after it was closed");
  if (in_place_fd_ >= 0) {
    CopyInPlace();
    return;
  }
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && errno != EINTR) {
    const int error = errno;
    if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
    FailWith(target_.given, "write", error);
  }
  if (temp_path_.empty()) return;
  if (std::rename(temp_path_.c_str(), target_.file.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp_path_.c_str());
    FailWith(target_.given, "put in place", error);
  }
}

void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  OutputFile file(path);
  file.Write(bytes);
  file.Commit();
}

void WriteFileAtomically(const std::filesystem::path& path,
                         const std::function<void(const ByteSink&)>& produce) {
  OutputFile file(path);
  produce(file.Sink());
  file.Commit();
}

}  // namespace velm
