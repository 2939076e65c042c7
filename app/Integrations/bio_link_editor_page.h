#pragma once

#include "Models/integration_records.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class ElidedLabel;
class PageFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class TintPanel;

// Edits the workspace's hosted link-in-bio page and publishes it, and asks for its sponsor
// media kit.
class BioLinkEditorPage final : public QWidget {
    Q_OBJECT
public:
    static const QString defaultColor;
    static const QStringList &swatches();
    // The colour of a theme text; anything but six or eight hex digits gives the default.
    static QColor _parseColor(const QString &text);
    // The handle a workspace name suggests: lower case, blanks as "-".
    static QString suggestedHandle(const QString &workspaceName);

    BioLinkEditorPage(QString workspaceId, QString workspaceName, QWidget *parent = nullptr);

    bool loading() const;
    bool saving() const { return _saving; }
    bool generating() const { return _generating; }
    // The read failed: nothing loaded may be published over the stored page.
    bool loadFailed() const { return !_loadError.isEmpty(); }
    const QString &themeColor() const { return _themeColor; }
    const QString &publicUrl() const { return _publicUrl; }
    const QList<BioLinkItemModel> &links() const { return _links; }
    const std::optional<QJsonObject> &mediaKit() const { return _mediaKit; }

    void setThemeColor(const QString &color);
    void _addLink();
    void setLinkTitle(const QString &id, const QString &title);
    void setLinkUrl(const QString &id, const QString &url);
    void toggleFeatured(const QString &id);
    void removeLink(const QString &id);
    void openPublicPage();

    QCoro::Task<> _load();
    QCoro::Task<> _save();
    QCoro::Task<> _generateMediaKit();

private:
    void _redraw();
    void _drawHeader();
    void _drawSwatches();
    void _drawLinks();
    void _drawMediaKit();
    void _drawPublish();
    QWidget *_linkCard(const BioLinkItemModel &link);
    qsizetype indexOf(const QString &id) const;
    void showMessage(const QString &message);

    QString _workspaceId;
    QString _workspaceName;
    bool _saving = false;
    bool _publishRefocus = false;   // the publish button had the focus when the save began
    bool _generating = false;
    QString _loadError;
    QString _themeColor = defaultColor;
    QString _publicUrl;
    QList<BioLinkItemModel> _links;
    std::optional<QJsonObject> _mediaKit;

    // Owned by their Qt parents.
    PageFrame *_frame = nullptr;
    TintPanel *_header = nullptr;
    QLabel *_headerIcon = nullptr;
    ElidedLabel *_headerUrl = nullptr;
    QLineEdit *_handle = nullptr;
    QLineEdit *_title = nullptr;
    QPlainTextEdit *_description = nullptr;
    QWidget *_swatchRow = nullptr;
    QLabel *_linksHeading = nullptr;
    QVBoxLayout *_linkList = nullptr;
    QVBoxLayout *_mediaKitBody = nullptr;
    QPushButton *_publish = nullptr;
};
