#pragma once

class QWidget;

// Makes a press of the left mouse button on `surface` move its window through the window
// system, as if the window had been grabbed by a title bar.
void MakeDragSurface(QWidget* surface);
