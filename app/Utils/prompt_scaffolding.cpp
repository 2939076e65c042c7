/*
 * Cuts the text at the earliest mark, whatever the order of the list, then trims it and drops
 * trailing hyphens. "Fix this", a line "---" and the skills heading give "Fix this". Without a
 * mark nothing is cut, but the trimming still applies.
 */
#include "Utils/prompt_scaffolding.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace prompt_scaffolding {

QString userRequest(const QString &text)
{
    static const QStringList marks = {u"--- Attached Reference Materials ---"_s, u"[Connected Tool:"_s,
                                      u"# Active Skills & Authoritative Instructions"_s};
    qsizetype end = text.size();
    for (const QString &mark : marks) {
        const qsizetype at = text.indexOf(mark);
        if (at >= 0)
            end = qMin(end, at);
    }
    QString request = text.left(end).trimmed();
    // The skills begin with a rule line of their own.
    while (request.endsWith(u'-'))
        request.chop(1);
    return request.trimmed();
}

} // namespace prompt_scaffolding
