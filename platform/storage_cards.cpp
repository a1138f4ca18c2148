#include "platform/storage_cards.h"

#include <filesystem>
#include <system_error>

#include "platform/code_page.h"
#include "platform/handset_root.h"

namespace platform {

Result ListMountedCards(std::vector<std::u16string>* names) {
  names->clear();
  const std::filesystem::path fs_dir = FsDir();
  for (const std::string& card : Device().cards) {
    // A card is one plain folder right under the root; a link or a nested name never counts,
    // so a card can never lead outside fs/.
    if (card.empty() || card.find_first_of("/\\") != std::string::npos || card == "." ||
        card == "..") {
      continue;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(fs_dir / card, ec))) {
      continue;
    }
    std::u16string name;
    if (Ok(Utf8ToUtf16(card, &name))) names->push_back(std::move(name));
  }
  return names->empty() ? Result::kNotFound : Result::kOk;
}

}  // namespace platform
