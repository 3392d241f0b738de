// The keyword lists, kept apart from the tables that use them so they can be
// read and compared side by side. Edit them only as whole words.
#include "editor/keyword_lists.h"

// Adjacent literals are joined with nothing between them, so each piece but the last must end in a
// space; without it "charset " and "check" would become the single word "charsetcheck". The words
// stay in lower case because the SQL lexer lowers the text before it compares. A change here
// affects both the colouring and the completion list.
const char* const SqlKeywords =
    "add algorithm alter analyze and as auto_increment begin blob by call char character charset "
    "check collate commit create data date database databases datetime declare default definer "
    "delete delimiter desc do double drop elseif end engine engines enum exists explain flush for "
    "from full function global grant group handler hosts if identified in index infile inner "
    "insert int into key leave like limit load lock logs loop join or master names not null on "
    "order outfile prepare primary privileges procedure processlist read replace ret rollback "
    "routine select session set show slave smallint status table tables text then timestamp "
    "tinyint to truncate type update union unique unlock unsigned use values variables varchar "
    "view warnings where while write";

// A const at namespace scope is local to its file unless declared extern first. The header
// included above does that, so a new list needs its declaration there as well, or other files will
// not link to it.
const char* const CppKeywords =
    "asm auto bool break case catch char class const const_cast continue default delete do double "
    "dynamic_cast else enum explicit export extern false float for friend goto if inline int long "
    "mutable namespace new operator private protected public register reinterpret_cast return "
    "short signed sizeof static static_cast struct switch template this throw true try typedef "
    "typeid typename union unsigned using virtual void volatile wchar_t while";

// A list of one word needs no separator.
const char* const CppSecondaryKeywords = "file";

// Commands stand here without the backslash or at sign that introduces them in a doc comment. The
// escaped quotes near the end put two plain quote characters into the list.
const char* const CppDocKeywords =
    "a addindex addtogroup anchor arg attention author b brief bug c class code date def defgroup "
    "deprecated dontinclude e em endcode endhtmlonly endif endlatexonly endlink endverbatim enum "
    "example exception f$ f[ f] file fn hideinitializer htmlinclude htmlonly if image include "
    "ingroup internal invariant interface latexonly li line link mainpage name namespace "
    "nosubgrouping note overload p page par param post pre ref relates remarks return retval sa "
    "section see showinitializer since skip skipline struct subsection test throw todo typedef "
    "union until var verbatim verbinclude version warning weakgroup $ @ \"\" & < > # { }";

// Case counts in Python, so None keeps its capital. The words print and exec are statements of
// Python 2 only.
const char* const PythonKeywords =
    "and assert break class continue def del elif else except exec finally for from global if "
    "import in is lambda None not or pass print raise return try while yield";

// Unlike the other lists, this one is entirely in capitals.
const char* const ResourceScriptKeywords =
    "ACCELERATORS ALT AUTO3STATE AUTOCHECKBOX AUTORADIOBUTTON BEGIN BITMAP BLOCK BUTTON CAPTION "
    "CHARACTERISTICS CHECKBOX CLASS COMBOBOX CONTROL CTEXT CURSOR DEFPUSHBUTTON DIALOG DIALOGEX "
    "DISCARDABLE EDITTEXT END EXSTYLE FONT GROUPBOX ICON LANGUAGE LISTBOX LTEXT MENU MENUEX "
    "MENUITEM MESSAGETABLE POPUP PUSHBUTTON RADIOBUTTON RCDATA RTEXT SCROLLBAR SEPARATOR SHIFT "
    "STATE3 STRINGTABLE STYLE TEXTINCLUDE VALUE VERSION VERSIONINFO VIRTKEY";
