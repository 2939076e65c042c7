#pragma once

#include "UI/icons.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The knowledge base's pure rules: source types, grouping, the figures the screens show.
namespace KbSourceType {

// The display label of a source type; any other text is its own label.
QString label(const QString &sourceType);
// "Files", "Website", "Brand Knowledge" or "Other".
QString category(const QString &sourceType);
AppIcon icon(const QString &sourceType);

// The types the add sheet offers in text mode and in file mode, in order.
QStringList textTypes();
QStringList fileTypes();
// The file extensions the sheet accepts, lower case.
QStringList acceptedExtensions();
// The type of a file from its name's extension; any other extension takes `selected`.
QString forFileName(const QString &fileName, const QString &selected);

} // namespace KbSourceType

namespace kb_logic {

inline constexpr int kRecommendableSources = 8;

// The text under a key; empty when the key is missing or holds no string.
QString textOf(const QJsonObject &object, const QString &key);

// A listed or fetched document read tolerantly: a missing or mistyped key gives empty or 0.
struct DocumentView {
    QString id, title, sourceType, status, error, fullText, createdDate;
    int chunkCount = 0;
    int charCount = 0;
    bool hasError = false;

    // `statusWhenAbsent`: the list shows no status, the viewer takes "indexed".
    static DocumentView of(const QJsonObject &document, const QString &statusWhenAbsent = {});
};

QColor statusColor(const QString &status, const QColor &otherwise);
// The theme class that writes a status in its colour (the tertiary text for any other).
QString statusClass(const QString &status);

// The section order and the documents of each, in the backend's order; empty sections left out.
struct Section {
    QString category;
    QList<QJsonObject> documents;
};
QList<Section> grouped(const QList<QJsonObject> &documents);

// Columns of a document section for the width available to it.
int columnsFor(int width);

// The recommendations banner: how many of the eight sources are there, and the percentage.
struct Completeness {
    int connected = 0;
    int percent = 0;
    double fraction = 0;
};
Completeness completeness(int recommendations);

// The message after a multi-file upload; empty when none is shown.
QString uploadSummary(int picked, int added, const QStringList &failedNames);

// The file name a path gives when sent: never any folder of the machine.
QString sentFileName(const QString &path);

} // namespace kb_logic
