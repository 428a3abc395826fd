// The window backend: SDL2 window and input, software presentation, GTK dialogs.

#include "shell/platform/sdl/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "panel/virtual_keys.h"
#include "shell/platform/client_framebuffer.h"
#include "shell/platform/posix_worker_threads.h"
#include "shell/platform/sdl/gtk_dialogs.h"

namespace karvex {
namespace {

// Used when the display's mode cannot be read.
constexpr int kFallbackScreenWidth = 1920, kFallbackScreenHeight = 1080;

// Everything the backend holds.
struct SdlBackend {
  int screenWidth = 0, screenHeight = 0;  // from the command line; 0: the display's size
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;  // the client area, uploaded by present()
  std::vector<uint32_t> client;    // the client framebuffer, bytes blue, green, red, unused
  int clientWidth = 0, clientHeight = 0;
  std::deque<WindowMessage> posted;  // quit messages, handed out before SDL's events
  GtkDialogState dialog;
  PosixWorkerThreads workers;
};

// The virtual-key code of an SDL key; 0 for keys the program has no use for.
uint16_t virtualKeyCode(SDL_Keycode key) {
  switch (key) {
    case SDLK_F1: return kKeyF1;
    case SDLK_F2: return kKeyF2;
    case SDLK_F3: return kKeyF3;
    case SDLK_F4: return kKeyF4;
    case SDLK_F5: return kKeyF5;
    case SDLK_F6: return kKeyF6;
    case SDLK_F7: return kKeyF7;
    case SDLK_F8: return kKeyF8;
    case SDLK_F9: return kKeyF9;
    case SDLK_F10: return kKeyF10;
    case SDLK_F11: return kKeyF11;
    case SDLK_F12: return kKeyF12;
    case SDLK_KP_PLUS: return kKeyKeypadAdd;
    case SDLK_KP_MINUS: return kKeyKeypadSubtract;
    case SDLK_TAB: return kKeyTab;
    case SDLK_SPACE: return kKeySpace;
    case SDLK_ESCAPE: return kKeyEscape;
    default:
      if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint16_t>('A' + (key - SDLK_a));
      if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint16_t>('0' + (key - SDLK_0));
      return 0;
  }
}

int16_t clientCoordinate(Sint32 value) {
  return static_cast<int16_t>(std::clamp<Sint32>(value, -32768, 32767));
}

// The window message of an SDL event; false for events the program does not see.
bool translateEvent(const SDL_Event& event, WindowMessage& message) {
  switch (event.type) {
    case SDL_KEYDOWN: {
      const uint16_t key = virtualKeyCode(event.key.keysym.sym);
      if (key == 0) return false;
      message = WindowMessage{MessageKind::KeyDown};
      message.key = key;
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      if (event.button.button == SDL_BUTTON_LEFT) {
        message = WindowMessage{down ? MessageKind::LeftDown : MessageKind::LeftUp};
      } else if (event.button.button == SDL_BUTTON_RIGHT) {
        message = WindowMessage{down ? MessageKind::RightDown : MessageKind::RightUp};
      } else {
        return false;
      }
      message.x = clientCoordinate(event.button.x);
      message.y = clientCoordinate(event.button.y);
      return true;
    }
    case SDL_MOUSEMOTION:
      message = WindowMessage{MessageKind::MouseMove};
      message.x = clientCoordinate(event.motion.x);
      message.y = clientCoordinate(event.motion.y);
      return true;
    case SDL_QUIT:  // the window was closed (or the process was interrupted)
      message = WindowMessage{MessageKind::Destroy};
      return true;
    default:
      return false;
  }
}

void releaseWindow(SdlBackend& state) {
  if (state.texture != nullptr) SDL_DestroyTexture(state.texture);
  if (state.renderer != nullptr) SDL_DestroyRenderer(state.renderer);
  if (state.window != nullptr) SDL_DestroyWindow(state.window);
  state.texture = nullptr;
  state.renderer = nullptr;
  state.window = nullptr;
}

class SdlPlatform final : public Platform {
 public:
  SdlPlatform(int screenWidth, int screenHeight) {
    state_.screenWidth = screenWidth;
    state_.screenHeight = screenHeight;
  }
  ~SdlPlatform() override {
    releaseWindow(state_);
    SDL_Quit();
  }

  void screenSize(int& width, int& height) override {
    if (state_.screenWidth > 0 && state_.screenHeight > 0) {
      width = state_.screenWidth;
      height = state_.screenHeight;
      return;
    }
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
      width = mode.w;
      height = mode.h;
      return;
    }
    std::fprintf(stderr, "karvex: cannot read the display size (%s); using %dx%d\n",
                 SDL_GetError(), kFallbackScreenWidth, kFallbackScreenHeight);
    width = kFallbackScreenWidth;
    height = kFallbackScreenHeight;
  }

  bool createWindow(const char*, const char* title, int clientWidth,
                    int clientHeight) override {
    if (state_.window != nullptr || clientWidth <= 0 || clientHeight <= 0) return false;
    state_.window = SDL_CreateWindow(title, 0, 0, clientWidth, clientHeight, SDL_WINDOW_SHOWN);
    if (state_.window != nullptr) {
      // The software renderer (see createSdlPlatform): the picture is drawn by the CPU
      // anyway, and a GPU-less display would otherwise start a software OpenGL with a
      // rasterizer thread per core to copy it.
      state_.renderer = SDL_CreateRenderer(state_.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (state_.renderer != nullptr) {
      // Should the window manager give the window another size, the picture is scaled to
      // it and the mouse positions are scaled back to client coordinates.
      SDL_RenderSetLogicalSize(state_.renderer, clientWidth, clientHeight);
      state_.texture = SDL_CreateTexture(state_.renderer, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, clientWidth, clientHeight);
    }
    if (state_.texture == nullptr) {
      std::fprintf(stderr, "karvex: cannot create the window: %s\n", SDL_GetError());
      releaseWindow(state_);
      return false;
    }
    SDL_SetTextureBlendMode(state_.texture, SDL_BLENDMODE_NONE);  // the fourth byte is unused
    state_.clientWidth = clientWidth;
    state_.clientHeight = clientHeight;
    state_.client.assign(static_cast<size_t>(clientWidth) * static_cast<size_t>(clientHeight), 0);
    present();
    return true;
  }

  void destroyWindow() override { releaseWindow(state_); }

  void showBitmap(const uint32_t* pixels, int width, int height, int x, int y, int destWidth,
                  int destHeight) override {
    if (state_.window == nullptr) return;
    copyBitmapToClient(state_.workers, {state_.client.data(), state_.clientWidth, state_.clientHeight},
                       pixels, width, height, x, y, destWidth, destHeight);
  }

  void showBitmapPart(const uint32_t* pixels, int stride, int width, int height, int x,
                      int y) override {
    if (state_.window == nullptr) return;
    copyBitmapPartToClient(state_.workers,
                           {state_.client.data(), state_.clientWidth, state_.clientHeight}, pixels,
                           stride, width, height, x, y);
  }

  void present() override {
    if (state_.window == nullptr) return;
    SDL_UpdateTexture(state_.texture, nullptr, state_.client.data(),
                      state_.clientWidth * static_cast<int>(sizeof(uint32_t)));
    SDL_RenderClear(state_.renderer);
    SDL_RenderCopy(state_.renderer, state_.texture, nullptr, nullptr);
    SDL_RenderPresent(state_.renderer);
  }

  bool takeMessage(WindowMessage& message) override {
    if (!state_.posted.empty()) {
      message = state_.posted.front();
      state_.posted.pop_front();
      return true;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (translateEvent(event, message)) return true;
    }
    return false;
  }

  void postQuit(int exitCode) override {
    WindowMessage quit{MessageKind::Quit};
    quit.exitCode = exitCode;
    state_.posted.push_back(quit);
  }

  // Every pass presents the whole client area, so there is nothing to invalidate.
  void requestRepaint() override {}

  bool openFileDialog(const FileFilter* filters, int filterCount,
                      std::string& nameBuffer) override {
    const bool chosen = runGtkOpenDialog(state_.dialog, "Open", filters, filterCount, nameBuffer);
    flushInput();
    return chosen;
  }

  // GTK's box first: SDL's own needs a helper program on some desktops. Without either,
  // the text goes to standard error.
  void messageBox(const char* text) override {
    if (runGtkMessageBox(state_.dialog, "Karvex", text)) {
      flushInput();
      return;
    }
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Karvex", text, state_.window) != 0) {
      std::fprintf(stderr, "%s\n", text);
    }
  }

  // GTK's box first, then SDL's; without either the question is declined, on standard
  // error.
  bool questionBox(const char* text, const char* yesLabel, const char* noLabel) override {
    bool yes = false;
    if (runGtkQuestionBox(state_.dialog, "Karvex", text, yesLabel, noLabel, yes)) {
      flushInput();
      return yes;
    }
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, noLabel},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, yesLabel},
    };
    const SDL_MessageBoxData box = {SDL_MESSAGEBOX_INFORMATION, state_.window, "Karvex", text,
                                    2, buttons, nullptr};
    int chosen = 0;
    if (SDL_ShowMessageBox(&box, &chosen) != 0) {
      std::fprintf(stderr, "%s (%s)\n", text, noLabel);
      return false;
    }
    flushInput();
    return chosen == 1;
  }

  void sleepMilliseconds(int milliseconds) override {
    if (milliseconds > 0) SDL_Delay(static_cast<Uint32>(milliseconds));
  }

  uint64_t timeStamp() override { return SDL_GetPerformanceCounter(); }

  WorkerThreads& workerThreads() override { return state_.workers; }

 private:
  // The window takes no input while a dialog is up: keys and clicks aimed at it meanwhile
  // are dropped (they still wait in the display connection, hence the pump first).
  static void flushInput() {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
  }

  SdlBackend state_;
};

}  // namespace

std::unique_ptr<Platform> createSdlPlatform(int screenWidth, int screenHeight,
                                            std::string& error) {
  // No vsync: the loop renders as fast as it can. Presentation is a plain copy by the
  // software renderer into the window's own framebuffer: without
  // SDL_HINT_FRAMEBUFFER_ACCELERATION "0" that framebuffer would itself be an OpenGL
  // texture, and SDL_HINT_RENDER_DRIVER from the environment could pick an OpenGL
  // renderer; both would bring a software OpenGL with its own thread per core on displays
  // without a GPU (a virtual X server, a remote desktop).
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_OVERRIDE);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a display: ") + SDL_GetError();
    return nullptr;
  }
  // Without a display SDL falls back to drivers that show nothing; a window nobody can see
  // or close is refused unless SDL_VIDEODRIVER asks for such a driver on purpose.
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool invisible = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 ||
                                               std::strcmp(driver, "dummy") == 0);
  if (invisible && SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
    SDL_Quit();
    error = "cannot open a display";
    return nullptr;
  }
  return std::make_unique<SdlPlatform>(screenWidth, screenHeight);
}

}  // namespace karvex
