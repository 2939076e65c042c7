#pragma once

#include <QFrame>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QVariantAnimation;
class QHBoxLayout;
class IconView;
enum class AppIcon;

// The controls the sign-in and sign-up forms share: the backdrop, the wordmark, the filled
// fields, the press-scaled buttons and the error strip.

// A custom-painted button that shrinks while pressed and acts on release over itself; a press
// that leaves the button springs back without acting. It still animates without an action.
class AuthPressButton : public QWidget {
    Q_OBJECT
public:
    AuthPressButton(qreal pressedScale, int durationMs, QWidget *parent = nullptr);
    void setAction(std::function<void()> action) { _action = std::move(action); }
    bool hasAction() const { return bool(_action); }
    void setBusy(bool busy);
    bool isBusy() const { return _busy; }
    qreal scale() const { return _scale; }
    // Taps the button as a user would (press, then release over it).
    void click();

    QSize sizeHint() const override { return QSize(320, 52); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    virtual void paintContent(QPainter &painter, const QRectF &rect) = 0;
    void paintSpinner(QPainter &painter, const QPointF &centre, const QColor &color);

private:
    void animateTo(qreal target, std::function<void()> then);
    qreal _pressedScale;
    int _durationMs;
    qreal _scale = 1.0;
    bool _busy = false;
    int _spinTimer = 0;
    int _spinAngle = 0;
    std::function<void()> _action;
    QVariantAnimation *_press = nullptr;
};

// The form's gradient button ("Log In", "Create Account"): a white arrow after the label, a
// white spinner in its place while busy.
class AuthPrimaryButton final : public AuthPressButton {
    Q_OBJECT
public:
    explicit AuthPrimaryButton(QString label, QWidget *parent = nullptr);
    QString label() const { return _label; }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;

private:
    QString _label;
};

// The outlined provider button ("Continue with Google").
class SocialButton final : public AuthPressButton {
    Q_OBJECT
public:
    SocialButton(QString iconAsset, QString label, std::function<void()> onPressed = {}, QWidget *parent = nullptr);
    QString label() const { return _label; }
    QString iconAsset() const { return _iconAsset; }
    void setLoading(bool loading) { setBusy(loading); }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;

private:
    QString _iconAsset;
    QString _label;
};

// A one-line filled field with a leading icon; in password mode with the eye toggle.
class PremiumField final : public QFrame {
    Q_OBJECT
public:
    PremiumField(QString hint, AppIcon icon, bool password = false, QWidget *parent = nullptr);
    QLineEdit *edit() const { return _edit; }
    QString text() const;
    void setText(const QString &text);
    bool isHidden() const { return _hidden; }
    void setHiddenText(bool hidden);
    void toggleHidden() { setHiddenText(!_hidden); }
    QWidget *eyeButton() const { return _eyeButton; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateFocusLook(bool focused);
    QLineEdit *_edit = nullptr;
    QWidget *_eyeButton = nullptr;
    IconView *_eyeIcon = nullptr;
    bool _password = false;
    bool _hidden = true;
};

// A field under its label, as one block of the form.
QWidget *labelledField(const QString &label, QWidget *field, QWidget *trailing = nullptr);

// The wordmark: "Vantrel" in white, "AI" in the secondary colour and the script "studio".
class LogoMark final : public QWidget {
    Q_OBJECT
public:
    explicit LogoMark(qreal studioOpacity = 1.0, QWidget *parent = nullptr);
};

// The inline error of a form: red icon and text on a faint red box.
class ErrorStrip final : public QFrame {
    Q_OBJECT
public:
    explicit ErrorStrip(QWidget *parent = nullptr);
    // An empty text hides the strip; a newly shown strip fades in.
    void setMessage(const QString &message);
    QString message() const;

private:
    QLabel *_text = nullptr;
};

// The "OR" divider between the form card and the provider button.
QWidget *orDivider();

// The backdrop of both screens: window colour, two orbs, the moving aurora and the grain.
class AuthBackdrop final : public QWidget {
    Q_OBJECT
public:
    enum class Screen { SignIn, SignUp };
    explicit AuthBackdrop(Screen screen, QWidget *parent = nullptr);
    void setWide(bool wide);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Screen _screen;
    bool _wide = false;
    QWidget *_aurora = nullptr;
    QWidget *_grain = nullptr;
};

// The fixed grain positions (fractions of width and height): 120 per-index seeds on the
// sign-in screen, 250 from one seed on the sign-up screen; computed once per process.
const QList<QPointF> &grainDots(AuthBackdrop::Screen screen);

// Fades a widget in after a delay, rising from a fraction of its height; at once under
// reduced motion.
void fadeInLater(QWidget *widget, int delayMs, int durationMs);

class QVBoxLayout;
class QLabel;

// Pieces of both forms.
namespace auth_form {
// The title (display style) and subtitle block, added to the column; gives the title label.
QLabel *makeHeading(const QString &title, const QString &subtitle, QVBoxLayout *column);
// A centred line: the lead-in, then the link word in the secondary colour, bold.
QLabel *makeLink(const QString &lead, const QString &word, std::function<void()> onTap);
// A small link that acts only while `enabled` says so.
QLabel *makeSmallLink(const QString &text, std::function<void()> onTap, std::function<bool()> enabled);
// The rounded form card.
QFrame *makeCard();
// Enter in any of the fields taps the button, as a click on it would.
void submitOnEnter(AuthPressButton *button, const QList<QLineEdit *> &fields);

// The top of a form: the narrow-layout wordmark (object name "narrowWordmark"), the heading
// and the card, whose column the caller fills.
struct FormTop {
    QVBoxLayout *column = nullptr;
    QFrame *card = nullptr;
    QVBoxLayout *cardColumn = nullptr;
};
FormTop beginForm(QWidget *form, qreal logoScale, const QString &title, const QString &subtitle, int cardSpacing);
// Below the card: the "or" divider and "Continue with Google", faded in after the card.
SocialButton *addGoogleSection(QVBoxLayout *column, std::function<void()> onTap);
} // namespace auth_form
