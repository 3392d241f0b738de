#pragma once

// The main frame's toolbar pictures, SVG on a 32 by 32 canvas, drawn for a
// light background with the inks of picture_inks.h (PictureBundle gives either
// variant). A new picture: one more constant here, drawn with those inks only
// (a new colour is a new ink, with its dark counterpart), and its tool's line
// in the list of app/frame_pictures.cpp; the dark variant follows by itself.
extern const char* const newPicture;
extern const char* const openPicture;
extern const char* const savePicture;
extern const char* const runPicture;
extern const char* const runLinePicture;
extern const char* const newConnectionPicture;
extern const char* const runInTextPicture;
extern const char* const stopPicture;
extern const char* const applyDataPicture;
extern const char* const commitPicture;
extern const char* const rollbackPicture;
