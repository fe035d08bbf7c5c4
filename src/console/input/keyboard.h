// The keyboard buffer: key presses wait here until the program polls them,
// as in the console's own type-ahead buffer, which held 15 keys and dropped
// further ones.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace velm {

// One key press as PollKey reports it: an ordinary character, or for a
// function, cursor or Alt key a zero byte followed by the scan code.
struct Key {
  std::uint8_t character = 0;  // 0 for an extended key
  std::uint8_t scan = 0;       // scan code of an extended key

  static Key Char(std::uint8_t c) { return {c, 0}; }
  static Key Extended(std::uint8_t scan_code) { return {0, scan_code}; }
  // The one or two characters that PollKey returns.
  [[nodiscard]] std::string Text() const {
    if (character != 0) return std::string(1, static_cast<char>(character));
    return std::string{'\0', static_cast<char>(scan)};
  }
  friend bool operator==(const Key&, const Key&) = default;
};

// Scan codes of the extended keys that the platforms report.
namespace scan {
inline constexpr std::uint8_t kF1 = 59;  // F1-F10 are 59-68
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;
}  // namespace scan

// A fixed-size ring of key presses.
class KeyBuffer {
 public:
  static constexpr std::size_t kCapacity = 15;

  // False (and the key is dropped) when the buffer is full.
  bool Push(Key key) {
    if (count_ == kCapacity) return false;
    keys_[(head_ + count_) % kCapacity] = key;
    ++count_;
    return true;
  }
  std::optional<Key> Pop() {
    if (count_ == 0) return std::nullopt;
    Key k = keys_[head_];
    head_ = (head_ + 1) % kCapacity;
    --count_;
    return k;
  }
  [[nodiscard]] std::size_t size() const { return count_; }
  [[nodiscard]] bool empty() const { return count_ == 0; }

 private:
  std::array<Key, kCapacity> keys_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace velm
