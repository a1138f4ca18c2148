#include "testsupport/temp_handset.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testsupport {
namespace fs = std::filesystem;

namespace {

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string RegistryText(const HandsetOptions& o) {
  char battery[16];
  std::snprintf(battery, sizeof battery, "%08x", o.battery_status);
  return std::string("Windows Registry Editor Version 5.00\n\n") +
         "[HKEY_LOCAL_MACHINE\\System\\State\\Hardware\\MITs]\n\"BatteryStatus\"=dword:" +
         battery + "\n\n" +
         "[HKEY_LOCAL_MACHINE\\HARDWARE]\n\"MIN\"=\"01012345678\"\n\n" +
         "[HKEY_LOCAL_MACHINE\\System\\StorageManager\\Profiles\\SDMemory]\n"
         "\"Folder\"=\"Storage Card\"\n\n" +
         "[HKEY_LOCAL_MACHINE\\Software\\Norvel\\Apps\\RUNO Browser]\n\"Ver\"=\"21\"\n\n" +
         "[HKEY_CLASSES_ROOT\\DCFFile]\n\"TavioLocalPath\"=\"\\\\My Documents\\\\Tavio\"\n"
         "\"PlayerVer\"=\"12\"\n\"MinBitRate\"=dword:00007d00\n\"MaxBitRate\"=dword:0004e200\n"
         "\"MinSamplingRate\"=dword:00001f40\n\"MaxSamplingRate\"=dword:0000ac44\n"
         "\"CodecType\"=\"MP3,AAC,WMA\"\n";
}

}  // namespace

std::string UniqueLoopbackAddress() {
  static std::atomic<unsigned> counter{0};
  unsigned n = counter++;
  unsigned pid = static_cast<unsigned>(getpid());
  // 127.A.B.C with A from the pid and B.C from the counter; never 127.0.0.1.
  unsigned a = 1 + (pid % 250);
  unsigned b = (n / 250) % 250;
  unsigned c = 2 + (n % 250);
  return "127." + std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
}

TempHandset::TempHandset(const HandsetOptions& options) : address_(UniqueLoopbackAddress()) {
  std::string tmpl = (fs::temp_directory_path() / "handset-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = tmpl;
  fs::create_directories(fs() + "/Windows");
  fs::create_directories(fs() + "/My Documents/Tavio");
  fs::create_directories(fs() + "/Storage Card");
  fs::create_directories(root_ + "/run");
  WriteDeviceIni(options);
  WriteText(root_ + "/registry.reg", RegistryText(options));
}

void TempHandset::WriteDeviceIni(const HandsetOptions& o) {
  auto extra = [&](const char* section) {
    std::string lines;
    auto [b, e] = o.extra_ini.equal_range(section);
    for (auto it = b; it != e; ++it) lines += it->second + "\n";
    return lines;
  };
  WriteText(root_ + "/device.ini",
            "[device]\noem_info = " + o.oem_info + "\ncode_page = 949\nscreen_width = 480\n" +
                "screen_height = 800\nmemory_available = " + o.memory_available + "\n" +
                extra("device") + "\n[sync]\nlisten_address = " + address_ +
                "\nreceive_pause_ms = " + std::to_string(o.receive_pause_ms) + "\n" +
                extra("sync") + "\n[storage]\ncards = " + o.cards +
                "\ninternal_bytes = " + o.internal_bytes + "\ncard_bytes = " + o.card_bytes +
                "\n" + extra("storage"));
}

TempHandset::~TempHandset() {
  std::error_code ec;
  if (std::getenv("KEEP_TEST_HANDSETS") == nullptr) fs::remove_all(root_, ec);
}

}  // namespace testsupport
