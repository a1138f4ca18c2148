#include "agent/content/upload_begin.h"

#include <string>
#include <string_view>

#include "agent/content/device_info_capacity.h"
#include "agent/content/device_info_fields.h"
#include "agent/content/file_access.h"
#include "agent/content/install_list.h"
#include "agent/content/storage_locations.h"
#include "agent/content/transfer_state.h"
#include "agent/content/upload_piece.h"
#include "agent/content/upload_request.h"

namespace agent {
namespace {

// Fails the begin: the record is left idle.
int32_t Refuse(int32_t status) {
  CloseAndClearTransfer();
  return status;
}

// Keeps what the begin request says in the transfer record.
void StartRecord(const UploadRequest& r) {
  TransferState& t = Transfer();
  ClearTransfer();
  t.resume = r.resume;
  t.expected_size = r.size;
  t.storage_index = r.storage_index;
  t.category = r.category;
}

// Only the internal storage (0) and the card (1) have a known free space.
bool IsKnownStorage(uint16_t storage_index) { return storage_index <= 1; }

bool HasRoomFor(int storage_index, uint32_t size) {
  // 64-bit so that a size near 4 GiB does not wrap to a few units.
  uint64_t needed = (uint64_t{size} + kCapacityUnitBytes - 1) / kCapacityUnitBytes;
  return uint64_t{GetStorageFreeUnits(storage_index)} >= needed;
}

// The name must fit the handset's limit on the two models whose player cuts longer names.
bool NameFitsModel(std::string_view name) {
  char model[64] = {};
  GetDeviceField("MODEL_NAME", model);
  std::string_view m(model);
  if (m != "HX-820" && m != "HX-690") return true;
  int limit = MaxContentNameLength();
  return limit <= 0 || name.size() <= static_cast<size_t>(limit);
}

// The category folder for a file name; empty when there is none.
std::string CategoryFolder(std::string_view category, int storage_index, std::string_view name) {
  std::optional<std::string_view> extension = ContentExtension(name);
  if (!extension) return {};
  return ResolveContentFolder(category, storage_index, *extension);
}

// Creates a "/"-separated folder: each prefix ending before a "/" after the first one, then the
// whole folder. The text before the first "/" is never created on its own, so "Apps/Game" needs
// an existing "Apps". Failures show later, when the file cannot be created.
void MakeSlashFolderTree(std::string_view folder) {
  size_t first = folder.find('/');
  for (size_t slash = folder.find('/', first + 1); slash != std::string_view::npos;
       slash = folder.find('/', slash + 1)) {
    CreateOneFolder(folder.substr(0, slash));
  }
  CreateOneFolder(folder);
}

bool FitsPathLimit(std::string_view folder, std::string_view name) {
  return folder.size() + 1 + name.size() <= kMaxPathLength;
}

// Opens the upload file and keeps it in the record: a new file is created empty (an old one
// deleted first), a resumed one appended to.
bool OpenUploadFile(const std::string& path, bool resume) {
  TransferState& t = Transfer();
  if (resume) {
    t.file = FileOpen(path, OpenMode::kAppend);
    if (t.file && FileSeek(t.file, 0, SeekFrom::kEnd) < 0) FileClose(t.file);
  } else {
    DeletePath(path);
    t.file = FileOpen(path, OpenMode::kCreate);
  }
  if (!t.file) return false;
  t.path = path;
  return true;
}

}  // namespace

int32_t BeginContentUpload(const Request& request) {
  CloseAndClearTransfer();
  UploadRequest r;
  int32_t status = ReadUploadRequest(request.payload, false, &r);
  if (status != kStatusSuccess) return Refuse(status);
  if (r.name.find(".dcf") == std::string_view::npos &&
      r.name.find(".mlf") == std::string_view::npos) {
    return Refuse(kStatusNotContentName);
  }
  constexpr std::string_view kLyric = "MULTIMEDIA/LYR";
  if (CompareIgnoringAsciiCase(r.category, kLyric, kLyric.size()) == 0) {
    return Refuse(kStatusLyricCategory);
  }
  if (!NameFitsModel(r.name)) return Refuse(kStatusCannotCreate);
  StartRecord(r);
  if (!IsKnownStorage(r.storage_index)) return Refuse(kStatusNoSpace);
  std::string folder = CategoryFolder(r.category, r.storage_index, r.name);
  if (folder.empty()) return Refuse(kStatusNoFolder);
  if (!FitsPathLimit(folder, r.name)) return Refuse(kStatusCannotCreate);
  if (!HasRoomFor(r.storage_index, r.size)) return Refuse(kStatusNoSpace);
  std::string path = folder + "/" + std::string(r.name);
  if (!OpenUploadFile(path, r.resume != 0)) return Refuse(kStatusCannotCreate);
  // A resumed file was registered when it began.
  if (r.resume == 0) RegisterNewContent(r.category, r.storage_index, path);
  return kStatusSuccess;
}

int32_t BeginUploadToFolder(const Request& request) {
  CloseAndClearTransfer();
  UploadRequest r;
  int32_t status = ReadUploadRequest(request.payload, true, &r);
  if (status != kStatusSuccess) return Refuse(status);
  StartRecord(r);
  if (!IsKnownStorage(r.storage_index)) return Refuse(kStatusNoSpace);
  if (r.new_install_list && !StartNewInstallList()) return Refuse(kStatusCannotCreate);
  std::string folder;
  if (r.use_folder) {
    if (r.folder.find('/') == std::string_view::npos) return Refuse(kStatusNoFolder);
    if (!FitsPathLimit(r.folder, r.name)) return Refuse(kStatusCannotCreate);
    MakeSlashFolderTree(r.folder);
    folder = r.folder;
  } else {
    folder = CategoryFolder(r.category, r.storage_index, r.name);
    if (folder.empty()) return Refuse(kStatusNoFolder);
    if (!FitsPathLimit(folder, r.name)) return Refuse(kStatusCannotCreate);
  }
  if (!HasRoomFor(r.storage_index, r.size)) return Refuse(kStatusNoSpace);
  std::string path = folder + "/" + std::string(r.name);
  // 0x1013 always starts the file anew, whatever the resume flag says.
  if (!OpenUploadFile(path, false)) return Refuse(kStatusCannotCreate);
  RegisterNewContent(r.category, r.storage_index, path);
  return kStatusSuccess;
}

}  // namespace agent
