#pragma once

#include <vector>

class QWidget;

namespace parrox::test {

// What the X server says about the program's windows, asked over the program's own connection.
// Windows are compared by the window that holds them directly under the root: a window manager
// frames each top-level window.
namespace x11 {

// Whether the program runs on X (QT_QPA_PLATFORM=xcb).
bool Available();
// Whether `window` is shown and lies above every other shown window of `windows` (the root
// window's stacking), and whether it has the X input focus.
bool IsOnTopOf(const QWidget* window, const std::vector<const QWidget*>& windows);
bool HasInputFocus(const QWidget* window);
// Whether `window` names `owner` in its WM_TRANSIENT_FOR hint, by which every window manager keeps
// it above its owner.
bool IsTransientFor(const QWidget* window, const QWidget* owner);
// Whether a window manager has announced itself on the root window.
bool WindowManagerRunning();

}  // namespace x11

}  // namespace parrox::test
