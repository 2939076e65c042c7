/*
 * Declares the quickstart page and the chip it uses for single-choice rows. The chip only draws a
 * selection it is told about; the page owns the chosen value and pushes it to the chips through
 * sync(). The read-only accessors expose the page's state, while changes go through the step
 * actions and the private setters.
 */
#pragma once

#include <QAbstractButton>
#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>

#include <optional>

class GradientButton;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QVariantAnimation;
class VField;
class QJsonObject;

// A pill that selects one tone or platform of the quickstart.
class QuickstartChip final : public QAbstractButton {
    Q_OBJECT
public:
    QuickstartChip(const QString &label, QWidget *parent = nullptr);
    // A click doesn't select the chip by itself; the page calls this for each chip of the row
    // after the chosen value has changed.
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _selected = false;
    qreal _mix = 0.0;   // 0 unselected .. 1 selected, animated
    QVariantAnimation *_animation = nullptr;
};

// The guided first run: a first workspace from a few answers, a first AI-written post, and
// that post saved as a draft of the workspace. Every way out opens the shell on Home.
class QuickstartPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBaseWidth = 620;
    static constexpr int kStepFadeMs = 350;
    // The order matters: sync() matches these values to _toneChips by index.
    static inline const QStringList kTones = {QStringLiteral("Professional"), QStringLiteral("Casual"),
                                              QStringLiteral("Witty"), QStringLiteral("Educational"),
                                              QStringLiteral("Inspirational")};

    explicit QuickstartPage(QWidget *parent = nullptr);

    int step() const { return _step; }
    bool isBusy() const { return _busy; }
    std::optional<QString> error() const { return _error; }
    std::optional<QString> workspaceId() const { return _workspaceId; }
    QString postText() const { return _postText; }
    bool isSaved() const { return _saved; }
    QString tone() const { return _tone; }
    QString platform() const { return _platform; }

    // The post of a generation answer: "text", else "content", trimmed.
    static QString postTextOf(const QJsonObject &answer);

    // These actions take their input from the page's fields and state. They don't test _busy, so a
    // caller must do that first, as the page's own buttons do.
    QCoro::Task<> _createWorkspaceAndContinue();
    QCoro::Task<> _generateFirstPost();
    QCoro::Task<> _saveDraft();
    void _tryAnotherTopic();
    void _finish();

private:
    QWidget *_brandStep();
    QWidget *_topicStep();
    QWidget *_resultStep();
    GradientButton *_primaryButton(const QString &label, std::function<void()> action);
    VField *_field(const QString &hint, int lines = 1);
    QLabel *_label(const QString &text);
    QWidget *chipRow(const QStringList &labels, const QStringList &values, QList<QuickstartChip *> &chips,
                     QString QuickstartPage::*target);
    // This and the next two store a value and call sync(), so other fields that belong to the same
    // change should be set beforehand.
    void setStep(int step);
    void setError(std::optional<QString> error);
    void setBusy(bool busy);
    void sync();

    VField *_brandName = nullptr;
    VField *_niche = nullptr;
    VField *_audience = nullptr;
    VField *_topic = nullptr;
    // The starting tone and platform must each equal one of the offered values, or no chip of that
    // row starts out selected.
    QString _tone = QStringLiteral("Professional");
    QString _platform = QStringLiteral("linkedin");
    int _step = 0;
    bool _busy = false;
    // No value means no error, and the strip is hidden.
    std::optional<QString> _error;
    // Empty until the service has created the workspace; a failed attempt leaves it empty.
    std::optional<QString> _workspaceId;
    QString _postText;
    bool _saved = false;

    QWidget *_stepBar = nullptr;
    QLabel *_errorStrip = nullptr;
    QStackedWidget *_steps = nullptr;
    QPushButton *_skip = nullptr;
    // Filled by chipRow(); the chips themselves belong to their row widget through Qt's parent
    // tree.
    QList<QuickstartChip *> _toneChips;
    QList<QuickstartChip *> _platformChips;
    GradientButton *_continue = nullptr;
    GradientButton *_write = nullptr;
    GradientButton *_save = nullptr;
    QLabel *_savedLine = nullptr;
    QLabel *_post = nullptr;
    QPushButton *_another = nullptr;
    QPushButton *_leave = nullptr;
};
