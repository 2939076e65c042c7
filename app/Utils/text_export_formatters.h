#pragma once

#include <QString>

// Turns a generated text in light Markdown into the form a paste target expects. Every
// operation is pure and total: any input gives a text, an empty input an empty text.
class TextExportFormatters final {
public:
    TextExportFormatters() = delete;

    static QString toPlainText(const QString &text);
    static QString toCleanMarkdown(const QString &text);
    static QString toTeleprompter(const QString &text);
    static QString toLinkedIn(const QString &text);
    static QString toTwitterThread(const QString &text);
    static QString toUnicodeBold(const QString &text);
    // The one line a reader takes for the text's title: its first line with content, without
    // marks; a heading that only names what follows ("## Titles:") gives way to that.
    static QString toHeadline(const QString &text);

    // The length the thread packs chunks to, and the hard limit of one post on X.
    static constexpr int kThreadChunkLength = 260;
    static constexpr int kXPostLimit = 280;
};
