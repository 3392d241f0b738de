#pragma once

class CellViewer;
class Orrery;

// Gives the frame its Cell Viewer pane (hidden until View > Cell Viewer
// shows it), following the cell selected in any grid of the frame.
void AddCellViewerPane(Orrery* frame);
// The frame's cell viewer (null before AddCellViewerPane).
CellViewer* CellViewerOf(Orrery* frame);
