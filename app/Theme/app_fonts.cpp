#include "Theme/app_fonts.h"

#include <QDebug>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>

using namespace Qt::StringLiterals;

namespace {

struct Face {
    FontRole role;
    QString family;
    QStringList filePrefixes;   // files under :/fonts whose name starts with one of these
};

const QList<Face> &faces()
{
    static const QList<Face> list = {
        {FontRole::body, u"Inter"_s, {u"Inter-"_s}},
        {FontRole::display, u"Space Grotesk"_s, {u"space-grotesk-"_s}},
        {FontRole::mono, u"DM Mono"_s, {u"dm-mono-"_s}},
        {FontRole::script, u"Dancing Script"_s, {u"DancingScript-"_s}},
    };
    return list;
}

struct State {
    bool loaded = false;
    QHash<int, QString> families;   // role -> family in use
    QHash<int, bool> bundled;
};

State &state()
{
    static State s;
    return s;
}

QString fallbackFamily(FontRole role)
{
    const auto type = role == FontRole::mono ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont;
    return QFontInfo(QFontDatabase::systemFont(type)).family();
}

} // namespace

namespace AppFonts {

void load()
{
    State &s = state();
    if (s.loaded)
        return;
    s.loaded = true;
    const QStringList files = QDir(u":/fonts"_s).entryList(QDir::Files, QDir::Name);
    for (const Face &face : faces()) {
        bool registered = false;
        for (const QString &file : files) {
            const bool matches = std::any_of(face.filePrefixes.begin(), face.filePrefixes.end(),
                                             [&](const QString &prefix) { return file.startsWith(prefix); });
            if (!matches)
                continue;
            const int id = QFontDatabase::addApplicationFont(u":/fonts/"_s + file);
            if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(face.family))
                registered = true;
        }
        // A face may also be installed on the system already.
        const bool available = registered || QFontDatabase::hasFamily(face.family);
        s.bundled[int(face.role)] = available;
        if (available) {
            s.families[int(face.role)] = face.family;
        } else {
            const QString fallback = fallbackFamily(face.role);
            s.families[int(face.role)] = fallback;
            qWarning().noquote() << u"[Fonts] %1 is not available; using %2 instead"_s.arg(face.family, fallback);
        }
    }
}

QString family(FontRole role)
{
    load();
    return state().families.value(int(role));
}

bool isBundled(FontRole role)
{
    load();
    return state().bundled.value(int(role));
}

} // namespace AppFonts
