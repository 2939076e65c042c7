#pragma once

#include <QByteArray>
#include <QFrame>
#include <QString>

class QLabel;
class QMenu;
class QToolButton;
class IconView;

// The forms a generated text can be copied in, in the order of the menu.
enum class CopyFormat { standard, twitter, linkedin, teleprompter, markdown, plainText };

// The text, button label and snackbar message of one copy format.
struct CopyFormatResult {
    QString text = {};
    QString label = {};
    QString message = {};
};
CopyFormatResult formatForCopy(CopyFormat format, const QString &input);

// A split button beside a generated text: the main part copies it unchanged, the arrow opens a
// menu of export forms. The label says what was copied for a short while afterwards.
class CopyAsButton final : public QFrame {
    Q_OBJECT
public:
    explicit CopyAsButton(QString text, QWidget *parent = nullptr);

    void setText(const QString &text) { _text = text; }
    QString text() const { return _text; }
    QString label() const;
    bool isCopied() const { return _copied; }

    // Copies in one format, as choosing it in the menu does.
    void performCopy(CopyFormat format);
    // The format menu, built afresh; it copies in the chosen format.
    QMenu *buildFormatMenu();
    // How long the copied look lasts; tests shorten it.
    void setCopiedDurationMs(int ms) { _copiedMs = ms; }

    static constexpr int kCopiedMs = 2000;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showFormatMenu(QPoint globalPosition);
    void updateLook();

    QString _text;
    bool _copied = false;
    int _copiedMs = kCopiedMs;
    QToolButton *_main = nullptr;
    QToolButton *_menu = nullptr;
    IconView *_icon = nullptr;
    IconView *_arrow = nullptr;
    QLabel *_label = nullptr;
};

// An icon button that copies a generated image: the image itself under its own type, and its
// data URL as text for chat and design tools.
class CopyImageButton final : public QFrame {
    Q_OBJECT
public:
    explicit CopyImageButton(QByteArray imageBytes, QWidget *parent = nullptr);

    void setImageBytes(const QByteArray &bytes) { _bytes = bytes; }
    bool isCopied() const { return _copied; }
    void copyImageToClipboard();
    void setCopiedDurationMs(int ms) { _copiedMs = ms; }

    // The image type read from the bytes' signature; PNG when it cannot be told.
    static QString mimeTypeOf(const QByteArray &bytes);
    static QString dataUrl(const QByteArray &bytes);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QByteArray _bytes;
    bool _copied = false;
    int _copiedMs = CopyAsButton::kCopiedMs;
    IconView *_icon = nullptr;
};
