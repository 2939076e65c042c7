#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QTextBrowser;
class QTextDocument;
class QUrl;
struct AppColors;

namespace legal_documents {
struct _LegalItem;
}

// The legal documents' Markdown, read in the GitHub dialect and restyled from the theme: the
// reader gives structure, the colours, spacing and borders come from the active colour set.
namespace legal_markdown {

// Blocks that stood for a horizontal rule: the view draws them as a line in the border colour.
inline constexpr int kRuleProperty = 0x100000 + 1;   // QTextFormat::UserProperty + 1

void render(QTextDocument &document, const QString &markdown, const AppColors &colors);

} // namespace legal_markdown

// The list of the product's legal documents; a tile opens one where the hub itself is shown
// (inside the settings hub's pane, the document stays in the pane).
class LegalHubPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStaggerMs = 60;

    explicit LegalHubPage(QWidget *parent = nullptr);

    QWidget *_buildTile(const legal_documents::_LegalItem &item);
    // The tiles in the order shown.
    const QList<QWidget *> &tiles() const { return _tiles; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<QWidget *> _tiles;
    bool _entered = false;
};

// One document: its title in the bar and its Markdown body, whose links open only when they
// are web addresses or a mail to the contact address.
class LegalDocumentPage final : public QWidget {
    Q_OBJECT
public:
    LegalDocumentPage(QString title, QString body, QWidget *parent = nullptr);

    const QString &title() const { return _title; }
    const QString &body() const { return _body; }
    QTextBrowser *view() const { return _view; }
    // Opens a link of the body as a tap on it does; false when it was refused or nothing opened it.
    bool openLink(const QUrl &link);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void renderBody();

    QString _title;
    QString _body;
    QTextBrowser *_view = nullptr;
};
