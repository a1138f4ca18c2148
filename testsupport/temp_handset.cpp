/*
 * Builds an emulated handset in a fresh mkdtemp folder through handsetctl::InitHandset, from the
 * options plus a loopback address chosen when the object is made. WriteDeviceIni passes the same
 * address with new options through SampleDeviceIni, so a rewritten device.ini keeps the handset's
 * address. The folder is removed on destruction unless KEEP_TEST_HANDSETS is set.
 */
#include "testsupport/temp_handset.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tools/handsetctl/handset_init.h"

namespace testsupport {
namespace fs = std::filesystem;

namespace {

// Copies each option field by name; an option not copied here never reaches the handset.
handsetctl::HandsetSetup SetupFor(const HandsetOptions& o, const std::string& address) {
  handsetctl::HandsetSetup setup;
  setup.oem_info = o.oem_info;
  setup.battery_status = o.battery_status;
  setup.internal_bytes = o.internal_bytes;
  setup.card_bytes = o.card_bytes;
  setup.cards = o.cards;
  setup.memory_available = o.memory_available;
  setup.listen_address = address;
  setup.receive_pause_ms = o.receive_pause_ms;
  setup.extra_ini = o.extra_ini;
  return setup;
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
  std::string error;
  if (!handsetctl::InitHandset(root_, SetupFor(options, address_), &error)) {
    throw std::runtime_error("cannot create a test handset: " + error);
  }
  // Tests that set other cards still find the usual card folder.
  fs::create_directories(fs() + "/Storage Card");
}

void TempHandset::WriteDeviceIni(const HandsetOptions& options) {
  std::ofstream out(root_ + "/device.ini", std::ios::binary | std::ios::trunc);
  out << handsetctl::SampleDeviceIni(SetupFor(options, address_));
  // The stream's state after writing reports a failed open or write.
  if (!out) throw std::runtime_error("cannot write " + root_ + "/device.ini");
}

void TempHandset::RemoveInstalledPrograms() const {
  for (const char* name : {"MsgBox.exe", "MsgBox2.exe", "wlanctl.dll", "batgauge.dll"}) {
    fs::remove(fs::path(fs()) / "Windows" / name);
  }
}

TempHandset::~TempHandset() {
  std::error_code ec;
  // With KEEP_TEST_HANDSETS set the folder stays for inspection after the test.
  if (std::getenv("KEEP_TEST_HANDSETS") == nullptr) fs::remove_all(root_, ec);
}

}  // namespace testsupport
