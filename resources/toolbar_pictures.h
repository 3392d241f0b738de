#pragma once

// Built-in XPM pictures of the main frame: the 32 by 32 toolbar pictures and a
// 16 by 16 frame picture used until the program icon of the connect side is in.
extern const char* const newPicture[];
extern const char* const openPicture[];
extern const char* const savePicture[];
extern const char* const runPicture[];
extern const char* const runLinePicture[];
extern const char* const newConnectionPicture[];
extern const char* const runInTextPicture[];
extern const char* const framePicture[];
