/*
 * Finds the font of window titles by asking the X server which window manager runs and then
 * reading that one's configuration files. titleBarFont and titleBarPixelSize both go through
 * titleFontAndPoints, which picks a reader by the start of the name. The readers give family and
 * style in the font but hand the points back separately, because points become pixels only with
 * screenDpi. No result is kept, so each call asks the server and reads the files again.
 */
#include "platform/titlebarfont.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace
{
// Null without an application object or when Qt does not run on X11, so callers test it first. The
// connection is Qt's own and must not be closed here.
xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_screen_t *firstScreen(xcb_connection_t *c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data;
}

// The 1 asks only for an atom that already exists: a name no client has used gives XCB_ATOM_NONE,
// which property() answers with an empty array. The reply is allocated by xcb and must be released
// with free.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : XCB_ATOM_NONE;
}

// Returns a copy of the bytes, as the reply is freed on return. The length limit counts 32-bit
// units, so 1 << 16 allows 256 KiB. A property of another type than asked comes back without data
// and so gives an empty array too.
QByteArray property(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    if (!name)
        return {};
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1 << 16), nullptr), &std::free);
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// Openbox: the active window's title font in rc.xml (the user's, else the system's).
QFont openboxFont(double *points)
{
    // These defaults stand for whatever the file leaves out: a font element with only a size of 10
    // still gives bold sans.
    QFont font(QStringLiteral("sans"));
    font.setBold(true);
    *points = 8;
    const QStringList files = {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                   QStringLiteral("/openbox/rc.xml"),
                               QStringLiteral("/etc/xdg/openbox/rc.xml")};
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader xml(&file);
        bool inActive = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("font")) {
                // Font elements for other places leave this false, so their families and sizes are
                // skipped.
                inActive = xml.attributes().value(QLatin1String("place")) == QLatin1String("ActiveWindow");
            } else if (xml.isEndElement() && xml.name() == QLatin1String("font")) {
                inActive = false;
            } else if (inActive && xml.isStartElement()) {
                // The name is copied first, because readElementText moves the reader on to the
                // element's end.
                const QString name = xml.name().toString();
                const QString value = xml.readElementText().trimmed();
                if (name == QLatin1String("name") && !value.isEmpty())
                    font.setFamily(value);
                else if (name == QLatin1String("size") && value.toDouble() > 0)
                    *points = value.toDouble();
                else if (name == QLatin1String("weight"))
                    font.setBold(value.compare(QLatin1String("bold"), Qt::CaseInsensitive) == 0);
                else if (name == QLatin1String("slant"))
                    font.setItalic(value.compare(QLatin1String("normal"), Qt::CaseInsensitive) != 0);
            }
        }
        // The first file that opens decides alone, even when it names no title font; the two are
        // not merged.
        break;
    }
    return font;
}

// xfwm4: title_font in its xfconf channel (the user's file, else the system's), else its default.
QFont xfwm4Font(double *points)
{
    QString description;
    QStringList channels = {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                            QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml/xfwm4.xml")};
    for (const QString &dir : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        channels << dir + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml/xfwm4.xml");
    for (const QString &path : channels) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader xml(&file);
        // Stops at the first title_font with a value. A file without one, or with an empty one,
        // leaves the question to the next file.
        while (!xml.atEnd() && description.isEmpty()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("property") &&
                xml.attributes().value(QLatin1String("name")) == QLatin1String("title_font"))
                description = xml.attributes().value(QLatin1String("value")).toString();
        }
        if (!description.isEmpty())
            break;
    }
    if (description.isEmpty()) {
        QFile defaults(QStringLiteral("/usr/share/xfwm4/defaults"));
        if (defaults.open(QIODevice::ReadOnly)) {
            // There is no early exit, so the last title_font line wins; 11 is the length of
            // "title_font=".
            for (const QByteArray &line : defaults.readAll().split('\n')) {
                if (line.startsWith("title_font="))
                    description = QString::fromUtf8(line.mid(11)).trimmed();
            }
        }
    }
    if (description.isEmpty())
        description = QStringLiteral("Sans Bold 9");
    return Platform::fontFromDescription(description, points);
}

// metacity: the desktop's window preferences; the schema's default where nobody changed it.
QFont metacityFont(double *points)
{
    QString description;
    QFile schema(QStringLiteral("/usr/share/glib-2.0/schemas/org.gnome.desktop.wm.preferences.gschema.xml"));
    if (schema.open(QIODevice::ReadOnly)) {
        QXmlStreamReader xml(&schema);
        bool inKey = false;
        while (!xml.atEnd() && description.isEmpty()) {
            xml.readNext();
            // Set afresh at each key element, so the default of another key is not taken. The
            // default is written in single quotes, which are removed before the description is
            // parsed.
            if (xml.isStartElement() && xml.name() == QLatin1String("key"))
                inKey = xml.attributes().value(QLatin1String("name")) == QLatin1String("titlebar-font");
            else if (inKey && xml.isStartElement() && xml.name() == QLatin1String("default"))
                description = xml.readElementText().trimmed().remove(u'\'');
        }
    }
    if (description.isEmpty())
        description = QStringLiteral("Cantarell Bold 11");
    return Platform::fontFromDescription(description, points);
}

// kwin_x11: KDE's window title font in kdeglobals, else KDE's default.
QFont kwinFont(double *points)
{
    const QString path =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/kdeglobals");
    QString description = QStringLiteral("Noto Sans,10,-1,5,50,0,0,0,0,0");
    if (QFile::exists(path)) {
        const QSettings globals(path, QSettings::IniFormat);
        const QVariant value = globals.value(QStringLiteral("WM/activeFont"));
        // QSettings splits an unquoted value at its commas into a list; joining it again restores
        // the single description that fontFromDescription expects.
        const QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',') : value.toString();
        if (!text.isEmpty())
            description = text;
    }
    return Platform::fontFromDescription(description, points);
}
} // namespace

// A comma selects KDE's form. Otherwise the words are read from the end: size, then style words,
// and what remains is the family. "Cantarell Bold 11" gives 11 points, bold, family Cantarell. The
// size goes only to pointSize, not into the font.
QFont Platform::fontFromDescription(const QString &description, double *pointSize)
{
    *pointSize = 0;
    QFont font;
    if (description.contains(u',')) {
        // KDE: family, points, pixels, style hint, weight (50 normal, 75 bold on the old scale;
        // 400 and 700 on the new), italic, ...
        const QStringList parts = description.split(u',');
        // value() gives an empty string past the end of the list, so a shortened description reads
        // as size 0, not bold and not italic.
        font.setFamily(parts.value(0).trimmed());
        *pointSize = std::max(0.0, parts.value(1).toDouble());
        const int weight = parts.value(4).toInt();
        // The two scales are told apart by range: 75 lies in 63 to 99 and is bold, 700 is at least
        // 600 and is bold, while 50 and 400 are not.
        font.setBold(weight >= 63 && weight < 100 ? true : weight >= 600);
        font.setItalic(parts.value(5).toInt() != 0);
        return font;
    }
    QStringList words = description.split(u' ', Qt::SkipEmptyParts);
    bool ok = false;
    if (!words.isEmpty()) {
        // When the last word is no number it stays in the list and the size remains 0, which
        // titleFontAndPoints turns into 8.
        const double size = words.last().toDouble(&ok);
        if (ok) {
            *pointSize = size;
            words.removeLast();
        }
    }
    static const QRegularExpression style(
        QStringLiteral("^(bold|heavy|semi-bold|semibold|demi-bold|ultra-bold|extra-bold|black|italic|oblique|"
                       "normal|regular|book|medium|light|thin|condensed)$"),
        QRegularExpression::CaseInsensitiveOption);
    // Stops at the first word from the end that is no style, so "Bold Foo 9" keeps the family
    // "Bold Foo". Words such as "light" or "condensed" are dropped without changing the font.
    while (!words.isEmpty() && style.match(words.last()).hasMatch()) {
        const QString word = words.takeLast().toLower();
        if (word.contains(QLatin1String("bold")) || word == QLatin1String("heavy") || word == QLatin1String("black"))
            font.setBold(true);
        else if (word == QLatin1String("italic") || word == QLatin1String("oblique"))
            font.setItalic(true);
    }
    // A description of style words alone, such as "Bold 9", leaves no family and falls back to
    // sans.
    font.setFamily(words.isEmpty() ? QStringLiteral("sans") : words.join(u' '));
    return font;
}

// Takes two steps: a property of the root window holds the id of a window the manager owns, and
// that window carries the name. If that window is gone the server sends no property, and the name
// is empty.
QString Platform::windowManagerName()
{
    xcb_connection_t *c = connection();
    if (!c)
        return {};
    const xcb_window_t root = firstScreen(c)->root;
    const QByteArray check = property(c, root, atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    // A window id takes four bytes; a shorter value would make the memcpy below read past its end.
    if (check.size() < 4)
        return {};
    xcb_window_t wm = 0;
    std::memcpy(&wm, check.constData(), sizeof wm);
    const QByteArray name = property(c, wm, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"));
    return QString::fromUtf8(name);
}

double Platform::screenDpi()
{
    xcb_connection_t *c = connection();
    if (!c)
        return 96;
    xcb_screen_t *screen = firstScreen(c);
    // Xft.dpi in the resource database, where the desktop sets one, is what font drawing uses.
    const QByteArray resources = property(c, screen->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING);
    for (const QByteArray &line : resources.split('\n')) {
        if (line.startsWith("Xft.dpi:")) {
            // 8 is the length of "Xft.dpi:"; trimming removes the tab that usually follows. A
            // value that is no positive number is passed over.
            const double dpi = line.mid(8).trimmed().toDouble();
            if (dpi > 0)
                return dpi;
        }
    }
    // A screen may report no physical size, which would divide by zero below. Otherwise 1080
    // pixels on 286 mm give about 95.9.
    if (screen->height_in_millimeters == 0)
        return 96;
    return screen->height_in_pixels * 25.4 / screen->height_in_millimeters;
}

namespace
{
// The running window manager's title font and its size in points.
QFont titleFontAndPoints(double *points)
{
    // Lower case lets "Xfwm4" and "KWin" match the prefixes below. Any other name, and the empty
    // one without X11, takes the openbox reader.
    const QString wm = Platform::windowManagerName().toLower();
    *points = 0;
    QFont font;
    if (wm.startsWith(QLatin1String("xfwm")))
        font = xfwm4Font(points);
    else if (wm.startsWith(QLatin1String("metacity")) || wm.startsWith(QLatin1String("mutter")))
        font = metacityFont(points);
    else if (wm.startsWith(QLatin1String("kwin")))
        font = kwinFont(points);
    else
        font = openboxFont(points);
    if (*points <= 0)
        *points = 8;
    return font;
}
} // namespace

QFont Platform::titleBarFont()
{
    double points = 0;
    QFont font = titleFontAndPoints(&points);
    // Qt sizes points at its own logical resolution: scaled so that the font has the pixels the
    // window manager draws with.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double logical = screen && screen->logicalDotsPerInchY() > 0 ? screen->logicalDotsPerInchY() : 96.0;
    // With 9 points, a screen at 120 dpi and a logical 96, this sets 11.25 points, which Qt draws
    // at 11.25 * 96 / 72 = 15 pixels.
    font.setPointSizeF(points * screenDpi() / logical);
    return font;
}

double Platform::titleBarPixelSize()
{
    double points = 0;
    titleFontAndPoints(&points);
    // A point is 1/72 inch: 9 points at 120 dpi are 15 pixels.
    return points * screenDpi() / 72.0;
}
