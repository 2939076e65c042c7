#pragma once

#include <QString>
#include <QStringList>

namespace backend::branch_text {

// The destination formats a finished text can be branched into.
const QStringList &formats();
bool isFormat(const QString &format);
// The platform a format belongs to ("linkedin" for "linkedin_post").
QString platformOf(const QString &format);

// The source text rewritten for one format, built only from its inputs: the same inputs give
// the same text.
QString rewrite(const QString &format, const QString &title, const QString &source);

} // namespace backend::branch_text
