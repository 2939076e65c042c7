#pragma once

#include <QJsonArray>
#include <QString>

namespace backend::rag {

// Examples of what works on a platform, from a catalogue of invented accounts bundled with the
// backend (it searches nothing live): those that match the search best, none when nothing
// matches, the platform's general ones when the search has no words; at most `limit`. Each has account, content_type, pattern and source_note.
QJsonArray inspirationExamples(const QString &platform, const QString &search, int limit);

} // namespace backend::rag
