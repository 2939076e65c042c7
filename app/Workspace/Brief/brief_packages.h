#pragma once

#include "UI/icons.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The format packages of the brief screen: what the brief pipeline answers, the offline
// templates, and the texts a package turns into. No widget in sight.
namespace brief {

struct CataloguePlatform {
    QString key;
    QString label;
    AppIcon icon;
};
// The eight platforms the brief screen offers, in their order.
const QList<CataloguePlatform> &platformCatalogue();
std::optional<CataloguePlatform> cataloguePlatform(const QString &key);

// One editable result for one platform and format (`_FormatPackageControllers`).
struct FormatPackage {
    QString formatId;
    QString formatLabel;
    QString title;
    QString caption;
    QString hashtags;
    std::optional<QString> script;
    QStringList slides;
    std::optional<QString> imagePrompt;
    // Made on this machine from the brief alone, not by the engine; shown as such.
    bool offlineTemplate = false;
    bool saving = false;
    bool saved = false;
    // The draft post the last save created; a later save updates it.
    QString savedPostId;

    // The package as one text (`buildFullText`).
    QString buildFullText() const;
};

using Packages = QMap<QString, QList<FormatPackage>>;

// `_formatLabel`: the tag of an answer's package by its format id, in any case.
QString formatLabel(const QString &formatId);

// The pipeline's answer as packages of the selected platforms (`_populateResults`). A platform
// the answer leaves without packages gets none. A field of the wrong type raises AppError.
Packages packagesFromAnswer(const QJsonObject &answer, const QStringList &platforms);
// Whether any selected platform got a package.
bool hasAnyPackage(const Packages &packages);

// The hashtag root of a brief: its ASCII letters and digits in lower case, at most 12.
QString hashtagRoot(const QString &brief);
// The local templates of one platform (`_generateFallbackForPlatform`), marked offline.
QList<FormatPackage> fallbackForPlatform(const QString &platform, const QString &brief,
                                         const std::optional<QString> &tone);

// The draft post a save sends for a package on a platform of the workspace.
QJsonObject draftPost(const QString &workspaceId, const QString &platform, const FormatPackage &package);

} // namespace brief
