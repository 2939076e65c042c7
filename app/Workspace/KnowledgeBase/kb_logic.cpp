/*
 * Turns source-type keys and loosely typed document JSON into the labels, icons, counts, sections
 * and messages the screens show. The functions keep no state and can be called in any order.
 * Source types are looked up in one table, and grouped() uses the category found there, or
 * "Other", to place a document. A missing or mistyped JSON key is no error: it gives an empty
 * text, zero or the caller's fallback.
 */
#include "Workspace/KnowledgeBase/kb_logic.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

struct TypeLook {
    const char16_t *type;
    const char16_t *label;
    const char16_t *category;
    AppIcon icon;
};

// The category texts must match the section names in grouped() letter for letter, since a document
// whose category equals no section there would drop out of the list.
constexpr TypeLook kTypes[] = {
    {u"pdf", u"PDF", u"Files", AppIcon::pdfFile},
    {u"docx", u"Word Document", u"Files", AppIcon::article},
    {u"txt", u"Text File", u"Files", AppIcon::notes},
    {u"markdown", u"Markdown", u"Files", AppIcon::notes},
    {u"csv", u"CSV / Spreadsheet Data", u"Files", AppIcon::tableChart},
    {u"xlsx", u"Excel Spreadsheet", u"Files", AppIcon::grid},
    {u"website", u"Website", u"Website", AppIcon::globe},
    {u"note", u"Note", u"Brand Knowledge", AppIcon::notes},
    {u"brand_guidelines", u"Brand Guidelines", u"Brand Knowledge", AppIcon::palette},
    {u"content_calendar", u"Content Calendar", u"Brand Knowledge", AppIcon::calendar},
    {u"previous_post", u"Previous Post", u"Brand Knowledge", AppIcon::history},
    {u"product_info", u"Product Info", u"Brand Knowledge", AppIcon::inventory},
    {u"faq", u"FAQ", u"Brand Knowledge", AppIcon::helpCircle},
};

const TypeLook *find(const QString &type)
{
    for (const auto &look : kTypes) {
        if (type == QStringView(look.type))
            return &look;
    }
    return nullptr;
}

// Gives nullopt for a missing or non-numeric value, so a caller can tell it from a real 0 and use
// its own fallback. A fraction is cut, 3.7 to 3, and a negative number becomes 0.
std::optional<int> count(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    return std::max(0, int(value.toDouble()));
}

} // namespace

namespace KbSourceType {

QString label(const QString &sourceType)
{
    const TypeLook *look = find(sourceType);
    return look ? QString::fromUtf16(look->label) : sourceType;
}

QString category(const QString &sourceType)
{
    const TypeLook *look = find(sourceType);
    return look ? QString::fromUtf16(look->category) : u"Other"_s;
}

AppIcon icon(const QString &sourceType)
{
    const TypeLook *look = find(sourceType);
    return look ? look->icon : AppIcon::notes;
}

QStringList textTypes()
{
    return {u"note"_s, u"brand_guidelines"_s, u"content_calendar"_s, u"previous_post"_s, u"product_info"_s, u"faq"_s};
}

QStringList fileTypes()
{
    return {u"pdf"_s, u"docx"_s, u"txt"_s, u"markdown"_s, u"csv"_s, u"xlsx"_s};
}

QStringList acceptedExtensions()
{
    return {u"pdf"_s, u"docx"_s, u"txt"_s, u"md"_s, u"csv"_s, u"xlsx"_s};
}

QString forFileName(const QString &fileName, const QString &selected)
{
    // Without a dot the whole name is taken as the extension, so a file named "PDF" is a pdf.
    // "Plan.v2.MD" gives "md" and then "markdown"; "photo.png" keeps the selected type.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
    if (extension == u"md")
        return u"markdown"_s;
    if (extension == u"pdf" || extension == u"docx" || extension == u"csv" || extension == u"xlsx"
        || extension == u"txt")
        return extension;
    return selected;
}

} // namespace KbSourceType

namespace kb_logic {

QString textOf(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

DocumentView DocumentView::of(const QJsonObject &document, const QString &statusWhenAbsent)
{
    DocumentView view;
    view.id = textOf(document, u"id"_s);
    view.title = textOf(document, u"title"_s);
    view.sourceType = textOf(document, u"source_type"_s);
    view.status = document.value(u"status"_s).isString() ? textOf(document, u"status"_s) : statusWhenAbsent;
    view.hasError = document.value(u"error"_s).isString() && !textOf(document, u"error"_s).isEmpty();
    view.error = textOf(document, u"error"_s);
    view.fullText = textOf(document, u"full_text"_s);
    const QJsonValue chunks = document.value(u"chunks"_s);
    // The backend's own count wins, even when it is 0; the array's length is used only when
    // chunk_count is no number. The character count falls back to the length of the full text in
    // the same way.
    view.chunkCount = count(document, u"chunk_count"_s).value_or(chunks.isArray() ? int(chunks.toArray().size()) : 0);
    view.charCount = count(document, u"char_count"_s).value_or(int(view.fullText.size()));
    // A date badge needs a whole date; a shorter stamp shows none.
    const QString created = textOf(document, u"created_at"_s);
    if (created.size() >= 10)
        view.createdDate = created.left(10);
    return view;
}

// Groups the statuses as statusClass() does. A document card takes its dot from here and its text
// colour from there, so a new status has to be added to both.
QColor statusColor(const QString &status, const QColor &otherwise)
{
    if (status == u"indexed")
        return QColor(0x4C, 0xAF, 0x7D);
    if (status == u"processing" || status == u"pending")
        return QColor(0xE8, 0xA9, 0x3B);
    if (status == u"failed")
        return QColor(0xFF, 0x52, 0x52);
    return otherwise;
}

QString statusClass(const QString &status)
{
    if (status == u"indexed")
        return u"kb-status-indexed"_s;
    if (status == u"processing" || status == u"pending")
        return u"kb-status-working"_s;
    if (status == u"failed")
        return u"kb-status-failed"_s;
    return u"text-tertiary"_s;
}

QList<Section> grouped(const QList<QJsonObject> &documents)
{
    QList<Section> sections{{u"Brand Knowledge"_s, {}}, {u"Files"_s, {}}, {u"Website"_s, {}}, {u"Other"_s, {}}};
    for (const auto &document : documents) {
        const QString category = KbSourceType::category(textOf(document, u"source_type"_s));
        for (auto &section : sections) {
            if (section.category == category)
                section.documents.append(document);
        }
    }
    sections.removeIf([](const Section &section) { return section.documents.isEmpty(); });
    return sections;
}

int columnsFor(int width)
{
    // The result is at least 1, so callers may divide by it. A width of 1100 gives 3, 1099 gives 2
    // and 699 gives 1.
    return width >= 1100 ? 3 : width >= 700 ? 2 : 1;
}

Completeness completeness(int recommendations)
{
    Completeness c;
    // Each recommendation counts as one missing source. Three leave 8 - 3 = 5, a fraction of 0.625
    // and, as 62.5 rounds away from zero, 63 percent. More than eight would go negative and are
    // held at 0.
    c.connected = std::clamp(kRecommendableSources - recommendations, 0, kRecommendableSources);
    c.fraction = double(c.connected) / kRecommendableSources;
    c.percent = int(std::lround(100.0 * c.fraction));
    return c;
}

QString uploadSummary(int picked, int added, const QStringList &failedNames)
{
    const qsizetype failed = failedNames.size();
    if (picked <= 1 && failed == 0)
        return {};
    const QString documents = added == 1 ? u" document"_s : u" documents"_s;
    if (failed == 0)
        return u"Added "_s + QString::number(added) + documents + u'.';
    if (added > 0)
        return u"Added "_s + QString::number(added) + documents + u" — "_s + QString::number(failed) + u" failed ("_s
            + failedNames.join(u", "_s) + u")."_s;
    // Reached only with nothing added and at least one failure, so first() has an element. One
    // failed file is named; two read "Couldn't add 2 files."
    return u"Couldn't add "_s + (failed == 1 ? failedNames.first() : QString::number(failed) + u" files"_s) + u'.';
}

QString sentFileName(const QString &path)
{
    // A name from another system may still carry backslashes.
    const QString name = QFileInfo(path).fileName();
    // Without a backslash lastIndexOf() gives -1, and mid(0) keeps the whole name.
    return name.mid(name.lastIndexOf(u'\\') + 1);
}

} // namespace kb_logic
