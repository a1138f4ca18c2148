// handsetctl view: shows the handset's screen in a desktop window, refreshed 20 times a second,
// until the window is closed (or --seconds run out). Needs a display; everything else in the
// handset runs headless.
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/framebuffer.h"
#include "platform/handset_root.h"
#include "tools/handsetctl/commands.h"

namespace handsetctl {
namespace {

constexpr Uint32 kRefreshMs = 50;

struct SdlSession {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  ~SdlSession() {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

// Whether the environment names a display to open windows on. SDL_VIDEODRIVER set by the
// person counts: they chose where the window goes.
bool DisplayNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return true;
  }
  return false;
}

void View(CommandContext& context, double seconds) {
  if (!UseHandset(context)) return;
  if (!DisplayNamed()) {
    Fail(context, kExitFailed,
         "no display to show the screen on (DISPLAY and WAYLAND_DISPLAY are unset)");
    return;
  }
  platform::ScreenImage image;
  if (!platform::Ok(platform::ReadScreenFile(platform::HandsetRoot(), &image))) {
    Fail(context, kExitFailed, "nothing has drawn on this handset's screen yet");
    return;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    Fail(context, kExitFailed, std::string("no display to show the screen on: ") + SDL_GetError());
    return;
  }
  // SDL falls back to drivers that show nothing; a window there would wait for ever.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (std::getenv("SDL_VIDEODRIVER") == nullptr && driver != nullptr &&
      (std::string_view(driver) == "dummy" || std::string_view(driver) == "offscreen")) {
    SDL_Quit();
    Fail(context, kExitFailed,
         "no display to show the screen on (only SDL's \"" + std::string(driver) + "\" driver)");
    return;
  }
  SdlSession sdl;
  sdl.window = SDL_CreateWindow("Handset screen", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                image.width, image.height, 0);
  if (sdl.window != nullptr) sdl.renderer = SDL_CreateRenderer(sdl.window, -1, 0);
  if (sdl.renderer != nullptr) {
    // Screen pixels are 0x00RRGGBB words, which is SDL's RGB888.
    sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_RGB888,
                                    SDL_TEXTUREACCESS_STREAMING, image.width, image.height);
  }
  if (sdl.texture == nullptr) {
    Fail(context, kExitFailed, std::string("cannot open a window: ") + SDL_GetError());
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
  for (;;) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      if (event.type == SDL_QUIT) return;
    }
    if (seconds > 0 && std::chrono::steady_clock::now() >= deadline) return;
    platform::ScreenImage now;
    if (platform::Ok(platform::ReadScreenFile(platform::HandsetRoot(), &now)) &&
        now.width == image.width && now.height == image.height) {
      SDL_UpdateTexture(sdl.texture, nullptr, now.pixels.data(),
                        now.width * static_cast<int>(sizeof(uint32_t)));
    }
    SDL_RenderClear(sdl.renderer);
    SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, nullptr);
    SDL_RenderPresent(sdl.renderer);
    SDL_Delay(kRefreshMs);
  }
}

}  // namespace

void AddViewCommand(CLI::App& app, CommandContext& context) {
  auto seconds = std::make_shared<double>(0);
  CLI::App* view =
      app.add_subcommand("view", "show the handset's screen in a desktop window (needs a display)");
  view->add_option("--seconds", *seconds, "close the window after this long (0: when closed)");
  view->callback([&context, seconds] { View(context, *seconds); });
}

}  // namespace handsetctl
