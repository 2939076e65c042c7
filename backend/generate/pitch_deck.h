#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace backend::pitch_deck {

// The deliverables a deck prices, in the order the studio offers them.
const QStringList &deliverables();
// The deliverables named in the brief's "Selected Deliverables: …." line, known ones only, in
// the brief's order.
QStringList chosenDeliverables(const QString &notes);
// The brief without that line.
QString briefOf(const QString &notes);
// The rate card of the chosen deliverables (every one when none is chosen): label, what it
// holds and its price in whole dollars.
QJsonArray rateCard(const QStringList &chosen);

// The brand's name as a link segment: lower-case letters and digits joined by single dashes.
QString slugOf(const QString &brand);

struct Deck {
    QString brand{};
    QString brief{};
    QJsonArray rates{};
    QJsonObject workspace{};    // the brand fields of the creator's workspace
    QJsonObject postCounts{};   // the workspace's posts by status
};

// The deck's page, every text of the creator escaped.
QString page(const Deck &deck);

} // namespace backend::pitch_deck
