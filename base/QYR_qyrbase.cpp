/*
 * Defines the process-wide progress and abort state that the header declares, and fills the
 * constant name tables: month, weekday and number words for each language, language names, ISO 639
 * codes, Latin-1 HTML entities and the XML names of the enumerations. The tables are indexed
 * through the bound-checked lookup operators of the header, so the order of rows and columns here
 * is the contract. Every table row follows the TLanguage ordinals, with lgUnknown first holding
 * placeholders. The atomics let any thread reset or read the counter, install the hook or raise
 * the abort flag while another thread computes.
 */
#include "base/QYR_qyrbase.h"

namespace qyr {

// Starts at zero; ProgressStep adds 1 per step, so after a reset three steps leave 3 here and hand
// the hook 1, 2 and 3 in turn.
std::atomic<double> ProcStat{0.0};
std::atomic<double> LastProcStat{0.0};
// Null means ProgressStep calls no hook; the host program stores a plain function pointer here.
std::atomic<FeedBackProcType> MathFeedBackProc{nullptr};
// Starts false, so long routines run until some thread sets it.
std::atomic<bool> AbortMathProc{false};

namespace {
// Unit start-up: the progress counter starts from zero.
struct QyrBaseStartup {
  // The constructor of a global object, so the reset runs once during this unit's initialisation.
  QyrBaseStartup() { ProcStat = 0.0; }
} gQyrBaseStartup;
}  // namespace

// Rows: lgUnknown, lgEnglish, lgGerman, lgFrench, lgSpanish.
const TLangNameTable<1, 12> MonthShort = {{{
    {"M01", "M02", "M03", "M04", "M05", "M06", "M07", "M08", "M09", "M10", "M11", "M12"},
    {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
    {"Jän", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"},
    {"jan", "fév", "mar", "avr", "mai", "juin", "jul", "aoû", "sep", "oct", "nov", "déc"},
    {"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"},
}}};

// Same layout as MonthShort: column m - 1 holds month m, so MonthLong(TLanguage::lgGerman, 3)
// takes column 2 of row 2 and gives "März"; month 0 or 13 gives an empty view.
const TLangNameTable<1, 12> MonthLong = {{{
    {"M01", "M02", "M03", "M04", "M05", "M06", "M07", "M08", "M09", "M10", "M11", "M12"},
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
     "November", "December"},
    {"Jänner", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
     "November", "Dezember"},
    {"janvier", "février ", "mars", "avril", "mai", "juin", "juillet", "août", "septembre", "octobre",
     "novembre", "décembre"},
    {"enero", "febrero", "marzo", "abril", "mai", "junio", "julio", "agosto", "septiembre", "octubre",
     "noviembre", "diciembre"},
}}};

// Column 0 is Monday, so WeekDayShort(TLanguage::lgFrench, 7) gives "dim"; day 0 or 8 gives an
// empty view.
const TLangNameTable<1, 7> WeekDayShort = {{{
    {"D01", "D02", "D03", "D04", "D05", "D06", "D07"},
    {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"},
    {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"},
    {"lun", "mar", "mer", "jeu", "ven", "sam", "dim"},
    {"lun", "mar", "mie", "jue", "vie", "sab", "dom"},
}}};

const TLangNameTable<1, 7> WeekDayLong = {{{
    {"D01", "D02", "D03", "D04", "D05", "D06", "D07"},
    {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"},
    {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"},
    {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"},
    {"lunes", "martes", "miércoles", "jueves", "viernes", "sábado", "domingo"},
}}};

// Lo is 0 here, so each row has 13 columns and the number is the column itself:
// NumWords(TLanguage::lgSpanish, 12) gives "doce", 13 gives an empty view.
const TLangNameTable<0, 12> NumWords = {{{
    {"N00", "N01", "N02", "N03", "N04", "N05", "N06", "N07", "N08", "N09", "N10", "N11", "N12"},
    {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve"},
    {"null", "eins", "zwei", "drei", "vier", "fünf", "sechs", "sieben", "acht", "neun", "zehn", "elf", "zwölf"},
    {"zéro", "celui", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf", "dix", "onze", "douze"},
    {"cero", "uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve", "diez", "once", "doce"},
}}};

// First index: the language the name is written in; second: the language named.
const TLanguageIDTable LanguageID = {{{
    {"???", "???", "???", "???", "???"},
    {"???", "English", "German", "French", "Spanish"},
    {"???", "englisch", "deutsch", "französisch", "spanisch"},
    {"???", "anglais", "allemand", "français", "espagnol"},
    {"???", "inglés", "alemán", "francés", "español"},
}}};

// Indexed by the TLanguage ordinal directly, with no bound check of its own; lgUnknown gives
// question marks.
const std::array<std::string_view, 5> ISO639_2Char = {"??", "en", "de", "fr", "es"};
const std::array<std::string_view, 5> ISO639_3Char = {"???", "eng", "ger", "fre", "spa"};

// 96 entries, entry k for character code 160 + k: code 233 reads entry 73, "&eacute;".
const THTMLLat1Table HTMLLat1Entities = {{
    "&nbsp;",   "&iexcl;",  "&cent;",   "&pound;",  "&curren;", "&yen;",    "&brvbar;", "&sect;",
    "&uml;",    "&copy;",   "&ordf;",   "&laquo;",  "&not;",    "&shy;",    "&reg;",    "&macr;",
    "&deg;",    "&plusmn;", "&sup2;",   "&sup3;",   "&acute;",  "&micro;",  "&para;",   "&middot;",
    "&cedil;",  "&sup1;",   "&ordm;",   "&raquo;",  "&frac14;", "&frac12;", "&frac34;", "&iquest;",
    "&Agrave;", "&Aacute;", "&Acirc;",  "&Atilde;", "&Auml;",   "&Aring;",  "&AElig;",  "&Ccedil;",
    "&Egrave;", "&Eacute;", "&Ecirc;",  "&Euml;",   "&Igrave;", "&Iacute;", "&Icirc;",  "&Iuml;",
    "&ETH;",    "&Ntilde;", "&Ograve;", "&Oacute;", "&Ocirc;",  "&Otilde;", "&Ouml;",   "&times;",
    "&Oslash;", "&Ugrave;", "&Uacute;", "&Ucirc;",  "&Uuml;",   "&Yacute;", "&THORN;",  "&szlig;",
    "&agrave;", "&aacute;", "&acirc;",  "&atilde;", "&auml;",   "&aring;",  "&aelig;",  "&ccedil;",
    "&egrave;", "&eacute;", "&ecirc;",  "&euml;",   "&igrave;", "&iacute;", "&icirc;",  "&iuml;",
    "&eth;",    "&ntilde;", "&ograve;", "&oacute;", "&ocirc;",  "&otilde;", "&ouml;",   "&divide;",
    "&oslash;", "&ugrave;", "&uacute;", "&ucirc;",  "&uuml;",   "&yacute;", "&thorn;",  "&yuml;",
}};

// Each xml table lists names in the order of its enumeration, as XmlEnumName and XmlEnumValue
// convert by position: xmlFrameStyle position 3 is TFrameStyle::fsRaised, "fsRaised". Reordering
// an enumeration without its table would swap names in written and read documents.
const std::array<std::string_view, 3> xmlVerticalAlignment = {"vaTop", "vaCenter", "vaBottom"};
const std::array<std::string_view, 3> xmlBkgFill = {"bfSimple", "bfStretch", "bfTile"};
const std::array<std::string_view, 3> xmlBoundingBox = {"bbNone", "bbFrame", "bbFaces"};
const std::array<std::string_view, 2> xmlColorScheme = {"csBWG", "csSystem"};
const std::array<std::string_view, 5> xmlFigType = {"ftNoFigs", "ftNum", "ftTime", "ftDateTime", "ftUserText"};
const std::array<std::string_view, 4> xmlScaleType = {"sctXB", "sctXT", "sctYL", "sctYR"};
const std::array<std::string_view, 3> xmlYearLength = {"ylNone", "ylYY", "ylYYYY"};
const std::array<std::string_view, 3> xmlDateOrder = {"doMMDDYY", "doDDMMYY", "doYYMMDD"};
const std::array<std::string_view, 4> xmlDateForTime = {"dtNone", "dtOnePerChart", "dtOnePerDay", "dtAllTicks"};
const std::array<std::string_view, 2> xmlShadowStyle = {"ssFlying", "ssBox"};
const std::array<std::string_view, 6> xmlFrameStyle = {"fsNone",   "fsSimple",   "fsLowered",
                                                       "fsRaised", "fsEmbossed", "fsEngraved"};
const std::array<std::string_view, 3> xmlTimeFormat = {"tfHHMMSS", "tfHHhMM", "tfAMPM"};
const std::array<std::string_view, 4> xmlDirection = {"dirUpward", "dirDownward", "dirLeftward", "dirRightward"};
const std::array<std::string_view, 5> xmlLanguage = {"lgUnknown", "lgEnglish", "lgGerman", "lgFrench", "lgSpanish"};
const std::array<std::string_view, 4> xmlMouseBoxState = {"msNormal", "msFirstCorner", "msRectDraw", "msFinished"};
// 19 names for the 19 values of TMouseActMode, from maNone at 0 to maZoomPanColors at 18.
const std::array<std::string_view, 19> xmlMouseActMode = {
    "maNone",       "maPan",         "maPanHoriz",   "maPanVert",   "maPanGrid",  "maRubberBand",
    "maZoom",       "maZoomWind",    "maZoomWindPos", "maZoomDrag", "maDragCrossH", "maDragLabel",
    "maRotate",     "maRotAndZoom",  "maRotXOnly",   "maRotZOnly",  "maSelectRect", "maDrawMTrace",
    "maZoomPanColors"};
const std::array<std::string_view, 2> xmlZoomState = {"zsNormal", "zsDrawWin"};
const std::array<std::string_view, 6> xmlCrossHMode = {"chOff", "chHoriz", "chVert", "chBoth", "chCrossBox", "chBox"};
// XmlEnumValue compares with ASCII case ignored, so a document spelling "tlSimple" still matches
// position 1, TTxtLblMode::tlsimple.
const std::array<std::string_view, 5> xmlTxtLblMode = {"tlOff", "tlsimple", "tlBox", "tlUnderline", "tlShadow"};
const std::array<std::string_view, 4> xmlTxtLblAttachMode = {"tlamNone", "tlamXOnly", "tlamYOnly", "tlamBoth"};
// Position 5, "bool", is the name of TVarKind::Bool.
const std::array<std::string_view, 7> xmlVarKind = {"rnum", "dnum", "snum", "inum", "lnum", "bool", "strg"};
const std::array<std::string_view, 3> xmlAlignment = {"taLeftJustify", "taRightJustify", "taCenter"};
const std::array<std::string_view, 4> xmlFontStyle = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

}  // namespace qyr
