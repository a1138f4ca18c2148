/*
 * Keeps one factor for the whole process in an atomic. The environment variable is parsed at most
 * once, on the first call to any of these functions, and SetTimeScale forces that parse first.
 */
#include "platform/time_scale.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace platform {
namespace {

std::atomic<double> g_scale{1.0};
std::once_flag g_from_environment;

double Sane(double scale) { return std::isfinite(scale) && scale > 0 ? scale : 1.0; }

void ReadEnvironmentOnce() {
  std::call_once(g_from_environment, [] {
    const char* text = std::getenv("HANDSET_TIME_SCALE");
    if (text == nullptr || text[0] == '\0') return;
    char* end = nullptr;
    // Text with anything after the number, such as "0.5x", is ignored and the factor stays 1.
    double scale = std::strtod(text, &end);
    if (end != nullptr && *end == '\0') g_scale = Sane(scale);
  });
}

}  // namespace

double TimeScale() {
  ReadEnvironmentOnce();
  return g_scale.load();
}

void SetTimeScale(double scale) {
  ReadEnvironmentOnce();  // so that a later first use does not overwrite the test's factor
  g_scale = Sane(scale);
}

uint32_t ScaledMilliseconds(uint32_t ms) {
  if (ms == 0) return 0;
  double scaled = std::round(static_cast<double>(ms) * TimeScale());
  // At factor 0.01, 20 ms gives 0.2, which rounds to 0 and is raised to 1; 30000 ms at 1e12 is
  // capped at 0xFFFFFFFF.
  if (scaled < 1) return 1;
  if (scaled > 0xFFFFFFFF) return 0xFFFFFFFF;
  return static_cast<uint32_t>(scaled);
}

void SleepScaled(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ScaledMilliseconds(ms)));
}

}  // namespace platform
