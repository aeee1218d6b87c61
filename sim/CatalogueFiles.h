#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "RecordFile.h"

namespace quenvar::sim {

// The catalogue text the filter carries for download: files 2 to 9, 20,000 bytes each
// (100 records of 100 registers), the text ending at its first zero byte.
class CatalogueFiles {
 public:
  static constexpr int kFirstFile = 2;
  static constexpr int kFileCount = 8;
  static constexpr std::size_t kFileBytes = 20000;
  // The text and its terminating zero byte fill at most all files.
  static constexpr std::size_t kMaxTextBytes = kFileCount * kFileBytes - 1;

  // A text with zero bytes inside ends at the first; a longer one is cut.
  explicit CatalogueFiles(const std::string& text);

  static bool HasFile(int fileNumber) { return fileNumber >= kFirstFile && fileNumber < kFirstFile + kFileCount; }
  void Read(int fileNumber, std::uint32_t recordNumber, std::span<std::uint16_t> registers) const;
  // The text as served, without its terminating zero byte.
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::array<RecordFile, kFileCount> files_;
};

}  // namespace quenvar::sim
