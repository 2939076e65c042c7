#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The constant description of one social publishing channel: what its card, its connect sheet
// and its setup page show of it.
struct SocialChannelConfig {
    QString id;                          // also its key in the workspace's connected accounts
    QString name;
    QString description;
    QColor color;
    std::optional<QColor> secondaryColor{};   // none: the colour at 70 % opacity
    QString authLabel;
    QStringList permissions;
    QString connectUrl{};                // the web app's connect page of the channel
    QString guideUrl{};                  // the channel's integration guide
};

namespace social_channels {

// youtube, instagram, tiktok, x_twitter, facebook, reddit, in the order of their cards.
const QList<SocialChannelConfig> &all();
// The channel of the id, or none.
std::optional<SocialChannelConfig> find(const QString &id);
// "x_twitter" and "twitter" are one channel; the other name, or empty.
QString twinOf(const QString &id);

} // namespace social_channels
