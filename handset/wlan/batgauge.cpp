// The emulated handset's battery-gauge library, installed as "\windows\batgauge.dll". Programs
// load it only to learn that the handset has a battery gauge; it offers no entry point. The
// battery's figures themselves are the handset's power status.
namespace {
[[maybe_unused]] constexpr int kNoEntryPoints = 0;
}  // namespace
