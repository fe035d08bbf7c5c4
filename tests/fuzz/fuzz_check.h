// Checks for the fuzz harnesses. A failed check prints what went wrong and
// where, then aborts, so that libFuzzer keeps the input as a crash and the
// replay test fails; unlike assert() it stays on in release builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// FUZZ_CHECK(condition, "what must hold"): aborts with the file and line
// when the condition is false.
#define FUZZ_CHECK(condition, what) \
  ((condition) ? void() : ::velm::fuzz::CheckFailed(__FILE__, __LINE__, what))

namespace velm::fuzz {

[[noreturn]] inline void CheckFailed(const char* file, int line, std::string_view what) {
  std::fprintf(stderr, "%s:%d: check failed: %.*s\n", file, line, static_cast<int>(what.size()),
               what.data());
  std::abort();
}

// Reads the input's leading bytes as little-endian fields; past the end of
// the input every byte reads as 0, so short inputs still run.
class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint16_t U16() {
    const unsigned low = Byte();  // two statements: the order of reads matters
    return static_cast<std::uint16_t>(low | static_cast<unsigned>(Byte()) << 8);
  }
  std::uint32_t U32() {
    const std::uint32_t low = U16();
    return low | static_cast<std::uint32_t>(U16()) << 16;
  }
  // Whatever follows the fields read so far.
  [[nodiscard]] std::string_view Rest() const {
    if (at_ >= size_) return {};
    return {reinterpret_cast<const char*>(data_ + at_), size_ - at_};
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace velm::fuzz
