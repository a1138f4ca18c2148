// Where the PC's content categories live on the handset. The PC names a category
// ("MULTIMEDIA/MOD", "MULTIMEDIA/LIVEBELL", "MULTIMEDIA/LYR", "MULTIMEDIA/MLF"), a storage index
// (0 internal, any other value the card) and a file name; these rules turn them into a folder
// (multibyte, no trailing separator) and create it on the way. Called on the receive thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace agent {

// The folder for a category, storage and optional extension, created if missing; empty when the
// combination has no folder.
std::string ResolveContentFolder(std::string_view category, int storage_index,
                                 std::optional<std::string_view> extension);

// Whether the card that holds the card music folder is mounted (among the first seven cards the
// handset lists). False while the model index is 0.
bool IsStorageCardPresent();

// 251 less the length of the internal music folder; 0 when it does not resolve.
int MaxContentNameLength();

// Bytes at the start of a file that tell its content type.
inline constexpr size_t kContentTypeHeadBytes = 20;

// 1 for "audio/x-mp3", 2 for "binary/x-lyric" within the first 20 bytes, else 0.
int SniffContentType(std::string_view path);
// The same for bytes already read from the start of a file.
int ContentTypeOfHead(std::string_view head);

// The text after the last "." of a name; none without a dot.
std::optional<std::string_view> ContentExtension(std::string_view name);

// Creates the folders of a path: each prefix that ends just before a backslash after the first
// one (the first ends the root or a card root, which is never created), then the whole path.
// "/" does not split, so "\Store\Tavio/lyr" makes "\Store" and then the whole path, which
// needs "\Store\Tavio" to exist already. Failures are ignored; false only when the path has no
// backslash.
bool MakeFolderTree(std::string_view path);

}  // namespace agent
