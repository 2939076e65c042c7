#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

struct Workspace;
class ProgressSpinner;

// The small rounded square picture of a workspace: its logo, or the workspaces icon on its
// brand colour while there is no logo, while it loads (with a spinner) and when it fails.
class WorkspaceAvatar final : public QWidget {
    Q_OBJECT
public:
    WorkspaceAvatar(const Workspace &workspace, int size, QWidget *parent = nullptr);

    QColor colour() const { return _colour; }
    bool isLoadingLogo() const { return _loading; }
    bool showsLogo() const { return !_logo.isNull(); }
    // The pixel size a logo is decoded at: about 2.5 times the size, within 64 to 256.
    static int decodeSizeFor(int size);
    static QPixmap _fallbackIcon(const QColor &colour, qreal radius, int size, bool loading = false);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void loadLogo(const QString &address);

    QColor _colour;
    int _size;
    bool _loading = false;
    QPixmap _logo;
    ProgressSpinner *_spinner = nullptr;
};
