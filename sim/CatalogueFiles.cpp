#include "CatalogueFiles.h"

#include <algorithm>

namespace quenvar::sim {

CatalogueFiles::CatalogueFiles(const std::string& text) {
  text_ = text.substr(0, std::min(text.find('\0'), kMaxTextBytes));
  // The zero byte after the text is any byte past it: files read as zero beyond their bytes.
  for (std::size_t file = 0; file < files_.size(); ++file) {
    const std::size_t start = file * kFileBytes;
    if (start < text_.size()) files_[file] = RecordFile(text_.substr(start, kFileBytes));
  }
}

void CatalogueFiles::Read(int fileNumber, std::uint32_t recordNumber, std::span<std::uint16_t> registers) const {
  if (!HasFile(fileNumber)) {
    std::fill(registers.begin(), registers.end(), 0);
    return;
  }
  files_[static_cast<std::size_t>(fileNumber - kFirstFile)].Read(recordNumber, registers);
}

}  // namespace quenvar::sim
