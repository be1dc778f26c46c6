// The program's identity and its one window, fixed at build time.
#pragma once

#include "tavro/build_settings.h"

namespace tavro::host {

inline constexpr const char* kProductName = build::kProductName;
inline constexpr unsigned kVersionMajor = build::kVersionMajor, kVersionMinor = build::kVersionMinor,
                          kVersionMicro = build::kVersionMicro;
inline constexpr char kIdentifier[] = "app.tavro.wallet";
inline constexpr char kPackageName[] = "tavro-wallet";

inline constexpr char kWindowTitle[] = "Tavro Wallet";
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 800;
inline constexpr int kWindowMinWidth = 420;
inline constexpr int kWindowMinHeight = 560;

// The application context is built on a thread with this stack.
inline constexpr size_t kContextThreadStackBytes = 8 * 1024 * 1024;

}  // namespace tavro::host
