// The byte sink that encoders write to, so one encoder serves a file, a
// buffer in memory or a test.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace velm {

// Receives the encoded bytes in order, in pieces of any size. A sink that
// cannot take the bytes throws; the encoder lets the exception through.
using ByteSink = std::function<void(std::span<const std::uint8_t>)>;

// A sink that appends to `buffer`, which must outlive it.
[[nodiscard]] inline ByteSink AppendTo(std::vector<std::uint8_t>& buffer) {
  return [&buffer](std::span<const std::uint8_t> bytes) {
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
  };
}

}  // namespace velm
