// The toolbar pictures, 32 by 32, as SVG.
#include "resources/toolbar_pictures.h"

// A blank sheet with a folded corner and lines of text.
const char* const newPicture = R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
<path d="M6.5 3.5h14l6 6v19h-20z" fill="#FFFFFF" stroke="#202020" stroke-linejoin="round"/>
<path d="M20.5 3.5v6h6z" fill="#C8C8C8" stroke="#202020" stroke-linejoin="round"/>
<path d="M10 14h13M10 18h13M10 22h9" fill="none" stroke="#707070" stroke-width="2"/>
</svg>)";

// An opened folder.
const char* const openPicture = R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
<path d="M3.5 27.5v-19h9l2 3h12v16z" fill="#C08820" stroke="#202020" stroke-linejoin="round"/>
<path d="M3.5 27.5l5-12h22l-5 12z" fill="#F0C040" stroke="#202020" stroke-linejoin="round"/>
</svg>)";

// A diskette.
const char* const savePicture = R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
<path d="M4.5 4.5h21l2 2v21h-23z" fill="#2E6DB4" stroke="#202020" stroke-linejoin="round"/>
<rect x="9.5" y="4.5" width="13" height="8" fill="#C8C8C8" stroke="#202020"/>
<rect x="18" y="6" width="3" height="5" fill="#707070"/>
<rect x="8.5" y="16.5" width="15" height="11" fill="#FFFFFF" stroke="#202020"/>
<path d="M11 20.5h10M11 24h10" fill="none" stroke="#707070" stroke-width="2"/>
</svg>)";

// A green arrowhead pointing right.
const char* const runPicture = R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
<path d="M9 4.5v23l18-11.5z" fill="#2FA84F" stroke="#1E6E34" stroke-linejoin="round"/>
</svg>)";

// A smaller arrowhead before lines of text, the middle one marked red.
const char* const runLinePicture = R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
<path d="M3.5 6.5v18l13-9z" fill="#2FA84F" stroke="#1E6E34" stroke-linejoin="round"/>
<path d="M19 10h11M19 21h11" fill="none" stroke="#202020" stroke-width="2"/>
<path d="M19 15.5h11" fill="none" stroke="#D03030" stroke-width="2"/>
<path d="M3 28.5h27" fill="none" stroke="#707070" stroke-width="2"/>
</svg>)";

// A database with a green plus.
const char* const newConnectionPicture = R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
<path d="M3.5 9.5v15c0 2.5 4.5 4.5 10 4.5s10-2 10-4.5v-15" fill="#2E6DB4" stroke="#202020"/>
<ellipse cx="13.5" cy="9.5" rx="10" ry="4" fill="#8FB8E8" stroke="#202020"/>
<path d="M22.5 14.5h4v4h4v4h-4v4h-4v-4h-4v-4h4z" fill="#2FA84F" stroke="#1E6E34" stroke-linejoin="round"/>
</svg>)";

// An arrowhead and a sheet with a letter T: the results as text.
const char* const runInTextPicture = R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
<path d="M2.5 2.5v17l12-8.5z" fill="#2FA84F" stroke="#1E6E34" stroke-linejoin="round"/>
<rect x="12.5" y="14.5" width="17" height="15" fill="#FFFFFF" stroke="#202020"/>
<path d="M15.5 17.5h11v2.5h-4.25v7.5h-2.5v-7.5h-4.25z" fill="#202020"/>
</svg>)";

// A red no-entry sign.
const char* const stopPicture = R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
<circle cx="16" cy="16" r="13" fill="#D42020" stroke="#7A0000" stroke-width="2"/>
<rect x="8" y="13" width="16" height="6" fill="#F8F8F8"/>
</svg>)";

// A table of rows with a green check mark: pending data changes sent.
const char* const applyDataPicture = R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
<rect x="2.5" y="4.5" width="21" height="19" fill="#FFFFFF" stroke="#202020"/>
<rect x="3" y="5" width="20" height="4" fill="#C8C8C8"/>
<path d="M2.5 9.5h21M2.5 14.5h21M2.5 19h21M10.5 4.5v19" fill="none" stroke="#707070"/>
<path d="M13 21l4.5-4.5 4 4 8-9 2.5 2.5-10.5 12z" fill="#2FA84F" stroke="#1E6E34" stroke-linejoin="round"/>
</svg>)";

// A green check mark on a disc: the open transaction made permanent.
const char* const commitPicture = R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
<circle cx="16" cy="16" r="13" fill="#2FA84F" stroke="#1E6E34" stroke-width="2"/>
<path d="M9 16.5l5 5 9-10" fill="none" stroke="#F8F8F8" stroke-width="3.5" stroke-linecap="round" stroke-linejoin="round"/>
</svg>)";

// A backward arrow on a red disc: the open transaction undone.
const char* const rollbackPicture = R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
<circle cx="16" cy="16" r="13" fill="#D42020" stroke="#7A0000" stroke-width="2"/>
<path d="M11 12h7a5 5 0 0 1 0 10h-6" fill="none" stroke="#F8F8F8" stroke-width="3" stroke-linecap="round"/>
<path d="M13 7.5l-5 4.5 5 4.5z" fill="#F8F8F8" stroke="#F8F8F8" stroke-linejoin="round"/>
</svg>)";
