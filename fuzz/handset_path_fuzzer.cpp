// The handset path resolver on arbitrary UTF-16 paths (input bytes read as UTF-16LE units). The
// handset holds symbolic links that point out of fs/, so a resolver that followed one would be
// caught: whatever resolves must lie in fs/, checked through the descriptor it returns.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_sandbox.h"
#include "platform/handset_path.h"

namespace {

// Built once per process: the sandbox plus three links that leave fs/. Up points at fs's parent,
// Music/Host at the host root, and Music/Deep/Out three levels up from fs/Music/Deep, which is
// fs's parent again.
struct Fixture {
  fuzz::Sandbox sandbox;
  std::string fs_real;
  Fixture() {
    const std::string fs = sandbox.handset().fs();
    std::filesystem::create_directories(fs + "/Music/Deep");
    std::filesystem::create_symlink("..", fs + "/Up");
    std::filesystem::create_symlink("/", fs + "/Music/Host");
    std::filesystem::create_symlink("../../..", fs + "/Music/Deep/Out");
    // readlink on /proc/self/fd gives a fully resolved path, so fs is canonicalised too; otherwise
    // a link in its own path would make every check fail.
    fs_real = std::filesystem::canonical(fs).string();
  }
};

Fixture& TheFixture() {
  static Fixture* fixture = new Fixture();
  return *fixture;
}

[[noreturn]] void Escaped(const std::string& where) {
  std::fprintf(stderr, "fuzz: a handset path resolved outside fs/: %s\n", where.c_str());
  __builtin_trap();
}

bool InsideFs(const std::string& path, const std::string& fs) {
  // Requiring fs plus "/" rather than a bare prefix keeps a sibling whose name merely starts with
  // the same text from passing.
  return path == fs || path.starts_with(fs + "/");
}

void CheckResolved(const platform::ResolvedPath& resolved, const std::string& fs_real) {
  char link[4096];
  // The descriptor's target in /proc names the folder the resolver actually opened, whatever links
  // the path went through.
  const std::string proc = "/proc/self/fd/" + std::to_string(resolved.parent.get());
  const ssize_t n = readlink(proc.c_str(), link, sizeof link - 1);
  if (n <= 0) Escaped("no folder descriptor");
  const std::string parent(link, static_cast<size_t>(n));
  if (!InsideFs(parent, fs_real)) Escaped(parent);
  if (resolved.name.empty() || resolved.name.find('/') != std::string::npos) {
    Escaped("entry name \"" + resolved.name + "\"");
  }
  // A "." entry is allowed only when the resolved path is the root itself.
  if (resolved.name == ".." || (resolved.name == "." && !resolved.is_root)) {
    Escaped("entry name \"" + resolved.name + "\"");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fixture& fixture = TheFixture();
  // An odd last byte is dropped; for example, 5 bytes give 2 units, made from bytes 0 to 3 read
  // little-endian.
  std::u16string path(size / 2, u'\0');
  for (size_t i = 0; i < path.size(); ++i) {
    path[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  }
  std::vector<std::string> names;
  if (platform::Ok(platform::SplitHandsetPath(path, &names))) {
    for (const std::string& name : names) {
      if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        Escaped("split name \"" + name + "\"");
      }
    }
  }
  platform::ResolvedPath resolved;
  if (platform::Ok(platform::ResolvePath(path, &resolved))) {
    CheckResolved(resolved, fixture.fs_real);
  }
  platform::ResolvedPath folder;
  if (platform::Ok(platform::ResolveExistingFolder(path, &folder))) {
    CheckResolved(folder, fixture.fs_real);
    // ResolveExistingFolder must also report a folder kind, not only a location inside fs/.
    if (folder.kind != platform::EntryKind::kFolder) Escaped("a folder that is not one");
  }
  fixture.sandbox.CheckJail();
  return 0;
}
