#pragma once

class QWidget;

// Makes the left mouse button, pressed on `surface` and moved, move its window through the window
// system, as if the window had been grabbed by a title bar. A click or a double click stays a click.
void MakeDragSurface(QWidget* surface);
