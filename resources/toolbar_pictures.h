#pragma once

// The main frame's 32 by 32 toolbar pictures, as XPM data.
extern const char* const newPicture[];
extern const char* const openPicture[];
extern const char* const savePicture[];
extern const char* const runPicture[];
extern const char* const runLinePicture[];
extern const char* const newConnectionPicture[];
extern const char* const runInTextPicture[];
extern const char* const stopPicture[];
extern const char* const applyDataPicture[];
