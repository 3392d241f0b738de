#pragma once

class CellViewer;
class Orrery;

// Gives the frame its ways through data: the Cell Viewer pane (hidden until
// View > Cell Viewer shows it) following the cell selected in any grid of
// the frame, the foreign-key commands of the grids' cells (Ctrl+click, the
// context menus) and Back and Forward along the pages they opened.
void AddNavigation(Orrery* frame);
// The frame's cell viewer (null before AddNavigation).
CellViewer* CellViewerOf(Orrery* frame);
