/*
 * Converts workspaces between JSON and a value type, and answers questions about branding, access
 * rights and connected channels from the stored fields. fromJson fills the record, sending the
 * accounts through a lenient helper of their own; the small queries then compute their answer on
 * each call, so nothing has to be refreshed after a change. copyWith makes changed copies, and
 * toJson writes only the profile fields, without id, creation time, access, owner or collaborator
 * count.
 */
#include "Models/workspace.h"

#include "Utils/json_read.h"

using namespace Qt::StringLiterals;

namespace {

// The top byte FF is the alpha, so the fallback is opaque; fromRgba below does read that byte.
constexpr QRgb kDefaultColor = 0xFF7C5CFC;

} // namespace

Workspace Workspace::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, "Workspace");
    Workspace w;
    w.id = r.text("id"_L1);
    w.name = r.text("name"_L1, w.name);
    w.brandName = r.optionalText("brand_name"_L1);
    w.niche = r.optionalText("niche"_L1);
    w.tone = r.optionalText("tone"_L1);
    w.targetAudience = r.optionalText("target_audience"_L1);
    w.brandDescription = r.optionalText("brand_description"_L1);
    w.connectedAccounts = _parseAccounts(r.value("connected_accounts"_L1));
    w.brandColor = r.optionalText("brand_color"_L1);
    w.brandPalette = r.textList("brand_palette"_L1);
    w.logoUrl = r.optionalText("logo_url"_L1);
    w.links = r.optionalText("links"_L1);
    w.createdAt = r.optionalTime("created_at"_L1).value_or(QDateTime::currentDateTime());
    w.access = r.optionalText("access"_L1);
    w.ownerUid = r.optionalText("owner_uid"_L1);
    w.ownerName = r.optionalText("owner_name"_L1);
    w.collaboratorCount = r.integer("collaborator_count"_L1);
    return w;
}

QMap<QString, bool> Workspace::_parseAccounts(const QJsonValue &value)
{
    QMap<QString, bool> accounts;
    if (!value.isObject())
        return accounts;
    const QJsonObject object = value.toObject();
    // A key whose value is not a boolean stays in the map as false: {"linkedin": 1} gives linkedin
    // off, not a missing entry.
    for (auto it = object.begin(); it != object.end(); ++it)
        accounts.insert(it.key(), it.value().isBool() && it.value().toBool());
    return accounts;
}

QJsonObject Workspace::toJson() const
{
    using json_read::textOrNull;
    QJsonObject accounts;
    for (auto it = connectedAccounts.begin(); it != connectedAccounts.end(); ++it)
        accounts.insert(it.key(), it.value());
    return QJsonObject{
        {u"name"_s, name},
        {u"brand_name"_s, textOrNull(brandName)},
        {u"niche"_s, textOrNull(niche)},
        {u"tone"_s, textOrNull(tone)},
        {u"target_audience"_s, textOrNull(targetAudience)},
        {u"brand_description"_s, textOrNull(brandDescription)},
        {u"connected_accounts"_s, accounts},
        {u"brand_color"_s, textOrNull(brandColor)},
        {u"brand_palette"_s, json_read::toJsonArray(brandPalette)},
        {u"logo_url"_s, textOrNull(logoUrl)},
        {u"links"_s, textOrNull(links)},
    };
}

bool Workspace::hasVisualIdentity() const
{
    // Both the colour and the logo must be non-empty; a palette alone does not count.
    return brandColor && !brandColor->isEmpty() && logoUrl && !logoUrl->isEmpty();
}

QColor Workspace::displayColor() const
{
    return workspace_model::parseHexColor(brandColor).value_or(QColor::fromRgba(kDefaultColor));
}

bool Workspace::isOwner() const
{
    // Missing access means the user's own workspace. The three checks must agree on this: with
    // "write" it is shared and editable but not owned, and with an unknown text it is shared and
    // read-only.
    return !access || *access == u"owner";
}

bool Workspace::canEdit() const
{
    return !access || *access == u"owner" || *access == u"write";
}

bool Workspace::isShared() const
{
    return access && *access != u"owner";
}

bool Workspace::isLinkedInConnected() const
{
    return connectedAccounts.value(u"linkedin"_s, false);
}

Workspace Workspace::copyWith(const QMap<QString, bool> &accounts, const Changes &changes) const
{
    Workspace copy = *this;
    // The given map replaces the old one as a whole, so a caller changing one channel must pass
    // the other entries too.
    copy.connectedAccounts = accounts;
    // An empty text counts as given and overwrites the old value. Since unset means keep, an
    // optional field cannot be returned to none this way.
    if (changes.name)
        copy.name = *changes.name;
    if (changes.brandName)
        copy.brandName = changes.brandName;
    if (changes.niche)
        copy.niche = changes.niche;
    if (changes.tone)
        copy.tone = changes.tone;
    if (changes.targetAudience)
        copy.targetAudience = changes.targetAudience;
    if (changes.brandDescription)
        copy.brandDescription = changes.brandDescription;
    if (changes.brandColor)
        copy.brandColor = changes.brandColor;
    if (changes.logoUrl)
        copy.logoUrl = changes.logoUrl;
    if (changes.links)
        copy.links = changes.links;
    return copy;
}

namespace workspace_model {

// Normalises the text to eight digits, alpha first, then converts it: "#7c5cfc" becomes
// "FF7c5cfc", and "80FF0000" gives red with alpha 128.
std::optional<QColor> parseHexColor(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    QString hex = text->trimmed();
    // Only the first # is removed; a second one fails the length or digit check.
    if (const qsizetype hash = hex.indexOf(QLatin1Char('#')); hash >= 0)
        hex.remove(hash, 1);
    if (hex.size() == 6)
        hex.prepend(u"FF"_s);
    // Short forms such as "#abc" end here, as does text of nothing but spaces.
    if (hex.size() != 8)
        return std::nullopt;
    // Every character a hexadecimal digit: no sign, no "0x".
    for (const QChar c : hex) {
        if (!(c >= u'0' && c <= u'9') && !(c >= u'a' && c <= u'f') && !(c >= u'A' && c <= u'F'))
            return std::nullopt;
    }
    bool ok = false;
    // Eight hexadecimal digits reach at most FFFFFFFF, which fits the 32-bit value.
    const uint argb = hex.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QColor::fromRgba(argb);
}

} // namespace workspace_model
