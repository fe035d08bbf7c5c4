// Reading a console font from a file: the file is read whole (capped in
// size) and inflated when it starts with the gzip magic, then parsed by
// Font::ParsePsf. The browser's page packs its font unpacked and needs none
// of this.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "console/text/font.h"

namespace velm {

namespace {

// Far above any real 8 x 14 font (65536 glyphs and their Unicode table fit
// in about 1.5 MiB), small enough to hold in memory without thought.
constexpr std::size_t kMaxFontBytes = 4u << 20;

using Bytes = std::span<const std::uint8_t>;

[[noreturn]] void Fail(const std::string& name, const std::string& fault) {
  throw FontError(name + ": " + fault);
}

bool IsGzip(Bytes bytes) { return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B; }

// Inflates a gzip stream, refusing output beyond kMaxFontBytes.
std::vector<std::uint8_t> Gunzip(Bytes bytes, const std::string& name) {
  if (bytes.size() > kMaxFontBytes) Fail(name, "gzip data larger than 4 MiB");
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 32) != Z_OK) Fail(name, "cannot start gzip decompression");
  const std::unique_ptr<z_stream, int (*)(z_stream*)> end(&stream, inflateEnd);

  stream.next_in = const_cast<Bytef*>(bytes.data());  // zlib does not write to its input
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::vector<std::uint8_t> out;
  constexpr std::size_t kChunk = 64u << 10;
  for (;;) {
    const std::size_t used = out.size();
    if (used >= kMaxFontBytes) Fail(name, "decompresses to more than 4 MiB");
    out.resize(std::min(used + kChunk, kMaxFontBytes));
    stream.next_out = out.data() + used;
    stream.avail_out = static_cast<uInt>(out.size() - used);
    const int result = inflate(&stream, Z_NO_FLUSH);
    out.resize(out.size() - stream.avail_out);
    if (result == Z_STREAM_END) return out;
    if (result == Z_OK) continue;
    // No progress with room left for output: the input ran out mid-stream.
    if (result == Z_BUF_ERROR) Fail(name, "gzip data cut short");
    Fail(name, std::string("bad gzip data (") + (stream.msg ? stream.msg : "corrupt stream") + ")");
  }
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  // Opened without waiting, so a FIFO or a terminal named by mistake is
  // refused at once rather than read from for ever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) Fail(path, std::string("cannot open (") + std::strerror(errno) + ")");
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(::fdopen(fd, "rb"), std::fclose);
  if (!file) {
    ::close(fd);
    Fail(path, std::string("cannot open (") + std::strerror(errno) + ")");
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Fail(path, S_ISDIR(st.st_mode) ? "is a folder, not a font file" : "is not a regular file");
  }
  std::vector<std::uint8_t> bytes;
  constexpr std::size_t kChunk = 64u << 10;
  for (;;) {
    const std::size_t used = bytes.size();
    if (used > kMaxFontBytes) Fail(path, "file larger than 4 MiB");
    bytes.resize(used + kChunk);
    errno = 0;
    const std::size_t got = std::fread(bytes.data() + used, 1, kChunk, file.get());
    bytes.resize(used + got);
    if (got == kChunk) continue;
    if (std::ferror(file.get())) {
      Fail(path, std::string("cannot read (") + std::strerror(errno != 0 ? errno : EIO) + ")");
    }
    return bytes;
  }
}

}  // namespace

Font Font::Load(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadFile(path);
  return Parse(bytes, path);
}

Font Font::Parse(std::span<const std::uint8_t> bytes, const std::string& name) {
  if (IsGzip(bytes)) {
    const std::vector<std::uint8_t> inflated = Gunzip(bytes, name);
    if (IsGzip(inflated)) Fail(name, "gzip inside gzip");
    return ParsePsf(inflated, name);
  }
  return ParsePsf(bytes, name);
}

std::string DefaultFontPath() { return VELM_DEFAULT_FONT; }

}  // namespace velm
