#pragma once

class QString;
class QWidget;

// Opens links and files with the system's handlers, and never fails silently: when nothing opens
// them (no browser, no player), the screen says so and offers what still works.
namespace link_opener {

enum class Kind {
    page,   // a web page: offered to copy
    file,   // a result file the backend serves (video, SRT, VTT, audio): offered to save
};

// Opens a web link (http or https with a host); any other link is refused as one that cannot
// be opened. Answers whether the system opened it.
bool openLink(QWidget *screen, const QString &link, Kind kind = Kind::page);
// Opens a mail to the address with the system's mail handler when the link is a mailto to that
// address alone; any other link is refused. Answers whether the system opened it.
bool openMailTo(QWidget *screen, const QString &link, const QString &address);
// Opens a file the studio wrote itself; when nothing opens it, offers to copy its path.
bool openLocalFile(QWidget *screen, const QString &path);

// The texts the screen shows when a link stays closed.
inline constexpr char16_t pageNotOpened[] = u"The link could not be opened: no browser answered.";
inline constexpr char16_t fileNotOpened[] = u"The file could not be opened here. Save it to open it with another app.";
inline constexpr char16_t mailNotOpened[] = u"No mail app answered. Copy the address to write from elsewhere.";
inline constexpr char16_t localNotOpened[] = u"No app could open the file.";

} // namespace link_opener
