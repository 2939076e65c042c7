#include "Chat/artifact_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// A JSON string as it stands, a number in decimal, true/false; null and missing give none.
std::optional<QString> artifactTextForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (d == double(qint64(d)) && qAbs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return std::nullopt;
    }
}

ArtifactData whole(const QString &messageId, const QString &text, const QString &title, const QString &type,
                   const QString &itemsTitle)
{
    return ArtifactData{u"art_"_s + messageId, title, type, text,
                        artifact_canvas_panel::parseItemsFromContent(text, type, itemsTitle)};
}

} // namespace

QJsonObject ArtifactItem::toJson() const
{
    QJsonObject json{{u"id"_s, id}, {u"title"_s, title}, {u"text"_s, text}, {u"platform"_s, platform}};
    if (day)
        json.insert(u"day"_s, *day);
    if (time)
        json.insert(u"time"_s, *time);
    return json;
}

ArtifactData ArtifactData::copyWith(const QString &newTitle, const QString &newContent,
                                    const QList<ArtifactItem> &newItems) const
{
    return ArtifactData{id, newTitle, type, newContent, newItems};
}

namespace artifact_canvas_panel {

std::optional<ArtifactData> detectArtifactFromMessage(const QString &messageId, const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;

    static const QRegularExpression block(u"```artifact\\s*([\\s\\S]*?)\\s*```"_s);
    if (const auto match = block.match(text); match.hasMatch()) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(match.captured(1).trimmed().toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && document.isObject()) {
            const QJsonObject json = document.object();
            ArtifactData data;
            data.id = artifactTextForm(json.value(u"id"_s)).value_or(u"art_"_s + messageId);
            const std::optional<QString> title = artifactTextForm(json.value(u"title"_s));
            const std::optional<QString> type = artifactTextForm(json.value(u"type"_s));
            const std::optional<QString> content = artifactTextForm(json.value(u"content"_s));
            data.title = title.value_or(u"Generated Deliverable"_s);
            data.type = type.value_or(u"social_posts"_s);
            data.content = content.value_or(text);
            const QJsonArray items = json.value(u"items"_s).toArray();
            for (qsizetype i = 0; i < items.size(); ++i) {
                if (!items[i].isObject())
                    continue;
                const QJsonObject element = items[i].toObject();
                ArtifactItem item;
                item.id = artifactTextForm(element.value(u"id"_s)).value_or(u"item_"_s + QString::number(i));
                item.title = artifactTextForm(element.value(u"title"_s)).value_or(u"Item "_s + QString::number(i + 1));
                const QJsonValue body = element.value(u"content"_s).isNull() || element.value(u"content"_s).isUndefined()
                    ? element.value(u"text"_s)
                    : element.value(u"content"_s);
                item.text = artifactTextForm(body).value_or(QString());
                item.platform = artifactTextForm(element.value(u"platform"_s)).value_or(u"linkedin"_s);
                item.day = artifactTextForm(element.value(u"day"_s));
                item.time = artifactTextForm(element.value(u"time"_s));
                data.items.append(item);
            }
            if (data.items.isEmpty())
                data.items = parseItemsFromContent(content.value_or(text), type.value_or(u"social_posts"_s),
                                                   title.value_or(u"Deliverable"_s));
            return data;
        }
    }

    static const QRegularExpression series(u"(?:^|\\n)(?:###?\\s*)?(?:Post|Tweet|Slide|Part|Day)\\s*\\d+"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    int count = 0;
    for (auto it = series.globalMatch(text); it.hasNext() && count < 2; it.next())
        ++count;
    if (count >= 2)
        return whole(messageId, text, u"Multi-Post Content Series"_s, u"social_posts"_s, u"Multi-Post Content Series"_s);

    static const QRegularExpression scene(u"(?:^|\\n)(?:###?\\s*)?Scene\\s*\\d+"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    if (scene.match(text).hasMatch() || text.contains(u"[Hook]"_s) || text.contains(u"[Visual]"_s))
        return whole(messageId, text, u"Video / Reel Script Breakdown"_s, u"video_script"_s, u"Video Script Breakdown"_s);

    if ((text.contains(u"| Day |"_s) || text.contains(u"| Date |"_s) || text.contains(u"| Platform |"_s))
        && text.split(u"\n|"_s).size() >= 3)
        return whole(messageId, text, u"Content Calendar Matrix"_s, u"calendar"_s, u"Content Calendar Matrix"_s);

    return std::nullopt;
}

QList<ArtifactItem> parseItemsFromContent(const QString &content, const QString &type, const QString &title)
{
    if (content.isEmpty())
        return {};
    if (type == u"social_posts"_s) {
        static const QRegularExpression heading(u"(?:^|\\n)###?\\s*(?:Post|Tweet|Slide|Part|Day)\\s*\\d+"_s,
                                                QRegularExpression::CaseInsensitiveOption);
        QList<qsizetype> cuts{0};
        for (auto it = heading.globalMatch(content); it.hasNext();) {
            const auto match = it.next();
            if (match.capturedStart() > 0)
                cuts.append(match.capturedStart());
        }
        cuts.append(content.size());
        QStringList pieces;
        for (qsizetype i = 0; i + 1 < cuts.size(); ++i) {
            const QString piece = content.mid(cuts[i], cuts[i + 1] - cuts[i]).trimmed();
            if (!piece.isEmpty())
                pieces.append(piece);
        }
        if (pieces.size() > 1) {
            static const QRegularExpression hashes(u"^#+\\s*"_s);
            QList<ArtifactItem> items;
            for (qsizetype k = 0; k < pieces.size(); ++k) {
                const QStringList lines = pieces[k].split(u'\n');
                QString itemTitle = QString(lines.first()).remove(hashes).trimmed();
                if (itemTitle.isEmpty())
                    itemTitle = u"Post "_s + QString::number(k + 1);
                QString body = lines.size() >= 2 ? lines.mid(1).join(u'\n').trimmed() : QString();
                if (body.isEmpty())
                    body = pieces[k];
                items.append(ArtifactItem{u"item_"_s + QString::number(k), itemTitle, body, u"linkedin"_s, {}, {}});
            }
            return items;
        }
    }
    return {ArtifactItem{u"item_0"_s, title, content, u"linkedin"_s, {}, {}}};
}

} // namespace artifact_canvas_panel
