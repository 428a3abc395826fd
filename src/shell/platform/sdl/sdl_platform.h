#pragma once
// The window backend: an SDL2 window whose client area SDL's software renderer presents,
// SDL input turned into window messages, and the GTK 3 open-file dialog. This header names
// no SDL or GTK type, so only the backend's own sources see those libraries.

#include <memory>
#include <string>

#include "shell/platform/platform.h"

namespace karvex {

// Starts SDL's video subsystem and returns the backend; null with the reason in error
// when there is no display to open. A screenWidth and screenHeight above 0 replace the
// display's size as the screen size the program sees.
std::unique_ptr<Platform> createSdlPlatform(int screenWidth, int screenHeight,
                                            std::string& error);

}  // namespace karvex
