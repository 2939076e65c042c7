#pragma once

#include "Theme/accent_tokens.h"

#include <QCoroTask>
#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace design_tools {

// One design tool the page connects: its id is also its tab, its requests' provider and the
// `provider` of the assets it imported.
struct Provider {
    QString id;
    QString name;
    AccentToken accent;
    QString logoType;      // the hub's logo kind
    QString description;
    QColor brand() const { return accentColor(accent); }
};

// Canva, Figma and Adobe Express, in that order.
const QList<Provider> &providers();
// The provider of the id, or the first (Canva) for an unknown id.
const Provider &provider(const QString &id);

// The file key of a Figma link ("…/design/<key>/…" or "…/file/<key>/…"), or the text itself
// when it names no such segment (a bare key).
QString extractFigmaKey(const QString &text);

} // namespace design_tools

// A picture from the network, scaled to cover its box with rounded corners; a plain box while it
// loads or when there is none, and a fallback mark when it fails.
class DesignPicture final : public QWidget {
    Q_OBJECT
public:
    DesignPicture(QString address, int radius, QWidget *parent = nullptr);
    // Drawn instead of a plain box when there is no address.
    void setPlaceholderLogo(const QString &logoType, const QColor &color);
    bool failed() const { return _failed; }
    bool hasPicture() const { return !_pixmap.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> load();

    QString _address;
    int _radius;
    QString _logoType;
    QColor _logoColor;
    QPixmap _pixmap;
    bool _failed = false;
};

// The designs of a connected Canva account, or the frames of one Figma file, imported one at a
// time into the workspace's asset library. Closes with true after an import.
class DesignBrowserModal final : public QWidget {
    Q_OBJECT
public:
    DesignBrowserModal(QString workspaceId, QString providerId, QWidget *parent = nullptr);

    bool loading() const { return _loading; }
    const QList<QJsonObject> &items() const { return _items; }
    const std::optional<QString> &errorText() const { return _error; }
    const std::optional<QString> &importingId() const { return _importingId; }
    const QString &lastMessage() const { return _lastMessage; }

    QCoro::Task<> _load();
    QCoro::Task<> _import(QJsonObject item);

Q_SIGNALS:
    void redrawn();

private:
    void redraw();
    QWidget *itemRow(const QJsonObject &item);

    QString _workspaceId;
    design_tools::Provider _provider;
    QLineEdit *_search = nullptr;
    QPushButton *_searchButton = nullptr;
    QVBoxLayout *_list = nullptr;
    QList<QJsonObject> _items;
    // Frames are imported from the file they were listed for, whatever the field says now.
    QString _listedKey;
    bool _loading = false;
    std::optional<QString> _importingId;
    std::optional<QString> _error;
    QString _lastMessage;
};
