#include "Theme/app_fonts.h"

#include "engine/log.h"

#include <QDebug>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QResource>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

struct Face {
    FontRole role;
    QString family;
    QStringList filePrefixes;   // files under :/fonts whose name starts with one of these
    bool firstScreen;           // registered before the first frame; the others on first use
};

const QList<Face> &faces()
{
    static const QList<Face> list = {
        {FontRole::body, u"Inter"_s, {u"Inter-"_s}, true},
        {FontRole::display, u"Space Grotesk"_s, {u"SpaceGrotesk-"_s}, true},
        // The introduction shows mono text; registering a face later clears every loaded
        // font, in the middle of the first frame.
        {FontRole::mono, u"DM Mono"_s, {u"DMMono-"_s}, true},
        {FontRole::script, u"Dancing Script"_s, {u"DancingScript-"_s}, false},
    };
    return list;
}

const Face &faceOf(FontRole role)
{
    for (const Face &face : faces()) {
        if (face.role == role)
            return face;
    }
    return faces().first();
}

struct State {
    std::optional<QStringList> files;   // the bundled font files, listed once
    QHash<int, QString> families;       // role -> family in use, once registered
    QHash<int, bool> bundled;
};

State &state()
{
    static State s;
    return s;
}

const QStringList &bundledFiles()
{
    State &s = state();
    if (!s.files)
        s.files = QDir(u":/fonts"_s).entryList(QDir::Files, QDir::Name);
    return *s.files;
}

QStringList filesOf(const Face &face)
{
    QStringList result;
    for (const QString &file : bundledFiles()) {
        if (std::any_of(face.filePrefixes.begin(), face.filePrefixes.end(),
                        [&](const QString &prefix) { return file.startsWith(prefix); }))
            result << file;
    }
    return result;
}

// The bundled files are stored uncompressed: a face is read where the library maps it, with no
// copy, which keeps registering them off the start-up path's costs.
QByteArray bundledData(const QString &file)
{
    const QResource resource(u":/fonts/"_s + file);
    if (resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size()));
    return resource.uncompressedData();
}

QString fallbackFamily(FontRole role)
{
    const auto type = role == FontRole::mono ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont;
    return QFontInfo(QFontDatabase::systemFont(type)).family();
}

void registerFace(const Face &face)
{
    State &s = state();
    if (s.families.contains(int(face.role)))
        return;
    // A family the system has installed is used as it is: registering the bundled copy of the
    // same faces as well only spends start-up time. The installed families are looked up by
    // name in the list the start has already made; asking the database for the family would
    // run the system's whole alias configuration for each face.
    if (QFontDatabase::families().contains(face.family, Qt::CaseInsensitive)) {
        s.bundled[int(face.role)] = true;
        s.families[int(face.role)] = face.family;
        return;
    }
    bool registered = false;
    for (const QString &file : filesOf(face)) {
        const int id = QFontDatabase::addApplicationFontFromData(bundledData(file));
        if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(face.family))
            registered = true;
    }
    const bool available = registered;
    s.bundled[int(face.role)] = available;
    if (available) {
        s.families[int(face.role)] = face.family;
    } else {
        const QString fallback = fallbackFamily(face.role);
        s.families[int(face.role)] = fallback;
        qCWarning(lcUi).noquote() << u"%1 is not available; using %2 instead"_s.arg(face.family, fallback);
    }
}

} // namespace

namespace AppFonts {

void load()
{
    for (const Face &face : faces()) {
        if (face.firstScreen)
            registerFace(face);
    }
}

QString family(FontRole role)
{
    registerFace(faceOf(role));
    return state().families.value(int(role));
}

QString familyName(FontRole role)
{
    const Face &face = faceOf(role);
    const auto found = state().families.constFind(int(role));
    if (found != state().families.cend())
        return *found;
    // The screen whose rules use a bundled face registers it before it builds them.
    if (!filesOf(face).isEmpty())
        return face.family;
    return family(role);
}

bool isBundled(FontRole role)
{
    registerFace(faceOf(role));
    return state().bundled.value(int(role));
}

QFont baseFont()
{
    QFont base(family(FontRole::body));
    base.setPixelSize(14);
    base.setHintingPreference(QFont::PreferNoHinting);
    return base;
}

} // namespace AppFonts
