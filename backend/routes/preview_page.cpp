/*
 * Builds the HTML pages for a shared project and for a link that is refused. Fields are read as
 * text, escaped, joined into cards and put into a page template from the app's resources. Escaping
 * happens where each value enters the markup, so `filled` takes its body as finished HTML and must
 * not be given raw text there.
 */
#include "routes/preview_page.h"

#include "generate/post_text.h"
#include "http/body_fields.h"

#include <QFile>
#include <QJsonArray>
#include <QStringList>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace backend::preview_page {

namespace {

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString filled(const QString &title, const QString &body)
{
    QFile file(u":/web/project_preview.html"_s);
    // Without the template the page shrinks to the escaped title alone and the body is left out.
    if (!file.open(QIODevice::ReadOnly))
        return escaped(title);
    return QString::fromUtf8(file.readAll()).replace(u"{{TITLE}}"_s, escaped(title)).replace(u"{{BODY}}"_s, body);
}

// A web address as an attribute value; anything else (javascript:, data:, a path) gives none.
QString webAddress(const QJsonValue &value)
{
    const auto text = value.toString().trimmed();
    if (!isWebLink(text))
        return {};
    // Fully encoded, then escaped, so a quote in the address can't end the attribute it is placed
    // in.
    return escaped(QUrl(text, QUrl::StrictMode).toString(QUrl::FullyEncoded));
}

// A list such as hashtags is joined with spaces. A number or object reads as empty, and an empty
// field gets no card from `section`.
QString textOf(const QJsonValue &value)
{
    if (value.isArray()) {
        QStringList parts;
        for (const auto &item : value.toArray())
            parts.append(item.toString());
        return parts.join(u' ').trimmed();
    }
    return value.toString().trimmed();
}

// "linkedin_post" as a reader says it: "LinkedIn post".
QString kindLabel(const QString &contentType)
{
    QStringList words = contentType.split(u'_', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    for (auto &word : words)
        word = post_text::platformName(word.toLower());
    // Only the first word is raised; the rest keep the case platformName gave them.
    words.first()[0] = words.first()[0].toUpper();
    return words.join(u' ');
}

QString section(const QString &heading, const QString &text)
{
    if (text.isEmpty())
        return {};
    return u"<section class=\"card\"><h2>%1</h2><p class=\"text\">%2</p></section>\n"_s.arg(escaped(heading), escaped(text));
}

// A version's text under whichever key it was saved with.
QString variantText(const QJsonObject &variant)
{
    // The order decides: a version with both a script and a caption shows the script.
    for (const auto &key : {u"script"_s, u"content"_s, u"text"_s, u"caption"_s, u"result_text"_s}) {
        const auto text = textOf(variant.value(key));
        if (!text.isEmpty())
            return text;
    }
    return {};
}

} // namespace

QString forProject(const QJsonObject &fields)
{
    const auto name = textOf(fields.value(u"project_name"_s));
    QStringList meta;
    if (const auto kind = textOf(fields.value(u"content_type"_s)); !kind.isEmpty())
        meta.append(kindLabel(kind));
    if (const auto owner = textOf(fields.value(u"owner_name"_s)); !owner.isEmpty())
        meta.append(u"by "_s + owner);
    QString body = u"<section class=\"card\"><h1>%1</h1>"_s.arg(escaped(name));
    if (!meta.isEmpty())
        body += u"<p class=\"meta\">%1</p>"_s.arg(escaped(meta.join(u" · "_s)));
    if (const auto description = textOf(fields.value(u"description"_s)); !description.isEmpty())
        body += u"<p class=\"text\">%1</p>"_s.arg(escaped(description));
    // Both values go in with one arg call: an encoded address may hold %20, which a second arg
    // call could take for a place marker.
    if (const auto image = webAddress(fields.value(u"image_url"_s)); !image.isEmpty())
        body += u"<p><img src=\"%1\" alt=\"%2\"></p>"_s.arg(image, escaped(name));
    if (const auto video = webAddress(fields.value(u"video_url"_s)); !video.isEmpty())
        body += u"<p><a href=\"%1\" rel=\"noopener noreferrer\">Watch the video</a></p>"_s.arg(video);
    body += u"</section>\n"_s;
    body += section(u"Hook"_s, textOf(fields.value(u"hook"_s)));
    body += section(u"Caption"_s, textOf(fields.value(u"caption"_s)));
    body += section(u"Script"_s, textOf(fields.value(u"script"_s)));
    body += section(u"Result"_s, textOf(fields.value(u"result_text"_s)));
    body += section(u"Hashtags"_s, textOf(fields.value(u"hashtags"_s)));
    const auto variants = fields.value(u"variants"_s).toArray();
    // Numbers follow the place in the list, so when the second of three versions has no text, the
    // page shows Version 1 and Version 3.
    for (qsizetype i = 0; i < variants.size(); ++i)
        body += section(u"Version %1"_s.arg(i + 1), variantText(variants[i].toObject()));
    return filled(name, body);
}

QString forRefusal(const QString &message)
{
    return filled(u"Preview unavailable"_s,
                  u"<section class=\"card\"><h1>This preview is not available</h1><p class=\"meta\">%1</p></section>\n"_s.arg(
                      escaped(message)));
}

} // namespace backend::preview_page
