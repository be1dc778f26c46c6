// The program's identity and its one window, fixed at build time.
#pragma once

namespace tavro::host {

inline constexpr char kProductName[] = "Tavro Wallet";
inline constexpr char kVersion[] = "1.0.3";
inline constexpr unsigned kVersionMajor = 1, kVersionMinor = 0, kVersionMicro = 3;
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
