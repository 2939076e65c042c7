#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace backend::contract_audit {

// The clauses of an agreement's text: its numbered or blank-line separated sections, and the
// sentences of a long section, each with its white space folded.
QStringList clausesOf(const QString &text);

// The audit of an agreement's text: "status" ("high_risk", "review_recommended" or "clean"),
// "red_flags" (one per risky clause: "clause" names the kind, "severity", "description" quotes
// the clause and says what is wrong, "quote" holds the clause) and "negotiation_suggestions".
QJsonObject audit(const QString &text);

} // namespace backend::contract_audit
