/*
 * Declares the page that loads a public project link by token and shows the outcome. State tells
 * which of its four views is on screen: it begins as loading, and _load moves it to one of the
 * other three. The private fields are what render rebuilds the widgets from.
 */
#pragma once

#include "UI/icons.h"
#include "Workspace/Sharing/sharing_text.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

// The read-only preview of a project shared by a public link, for anyone holding the link,
// signed in or not (route "/preview/:token").
class PublicProjectPreviewPage final : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, expired, notFound, loaded };

    explicit PublicProjectPreviewPage(QString token, QWidget *parent = nullptr);

    State state() const { return _state; }
    int selectedVersion() const { return _selected; }
    bool isCopied() const { return _copied; }

    // How long the copy mark stays (2 s); tests shorten it.
    static void setCopiedResetMsForTesting(int ms);

private:
    QCoro::Task<> _load();
    void render();
    QWidget *buildCentred(AppIcon icon, const QString &title, const QString &text, const QString &name);
    QWidget *buildLoaded();
    QWidget *buildVersionsBox(QWidget *parent);
    QWidget *_buildVariantCard(const sharing_text::PreviewVersion &version, int index, bool framed, QWidget *parent);
    QWidget *_buildVersionFilterChip(const QString &label, int index, QWidget *parent);
    void selectVersion(int index);
    void copyAll();
    void _copyContent(const QString &text);
    void openLink(const QString &link);
    QString projectName() const;
    QString fieldOr(const QString &key, const QString &fallback) const;

    QString _token;
    State _state = State::loading;
    // Set for notFound; an expired link has fixed wording instead.
    std::optional<QString> _error;
    // Empty until a load succeeds; _versions is filled from it.
    std::optional<QJsonObject> _data;
    QList<sharing_text::PreviewVersion> _versions;
    bool _copied = false;
    // Zero-based position in _versions, or -1 to show them together.
    int _selected = 0;
    QWidget *_shown = nullptr;
    QWidget *_barHost = nullptr;
    QWidget *_bar = nullptr;
    QVBoxLayout *_root = nullptr;
    // Lives inside _bar, so it is null whenever the bar is.
    QToolButton *_copyAll = nullptr;
};
